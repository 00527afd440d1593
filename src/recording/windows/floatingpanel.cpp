/*
 * Computes a panel's position from the screen's usable area, and separately pins a window to all
 * desktops by writing an X11 property over Qt's connection.
 */
#include "recording/windows/floatingpanel.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace quillora {
namespace {

constexpr int screenInset = 24;
// _NET_WM_DESKTOP's value for "every desktop".
constexpr std::uint32_t allDesktops = 0xFFFFFFFF;

// Waits for the X server's answer. The 0 lets the server create a missing atom, so XCB_ATOM_NONE
// here means that the request failed.
xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, std::uint16_t(qstrlen(name)), name);
    // xcb allocates replies with malloc, so they are released with free.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

QPoint floatingPanelFramePosition(const QRect &availableGeometry, int frameWidth)
{
    // A usable area at (0, 30), 1920 wide, and a frame 300 wide give (1596, 54).
    return {availableGeometry.x() + availableGeometry.width() - frameWidth - screenInset,
            availableGeometry.y() + screenInset};
}

bool showOnAllDesktops(QWindow &window)
{
    auto *application = qGuiApp;
    // Null when Qt runs on another platform than X11.
    auto *x11 = application ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const xcb_atom_t desktop = internAtom(connection, "_NET_WM_DESKTOP");
    if (desktop == XCB_ATOM_NONE)
        return false;
    // An unmapped window states its desktop as a property; the window manager reads it
    // when the window is mapped.
    const auto id = static_cast<xcb_window_t>(window.winId());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    // xcb buffers its requests; this sends the property without waiting for later traffic.
    xcb_flush(connection);
    // Says that the request was sent, not that the window manager honours it.
    return true;
}

} // namespace quillora
