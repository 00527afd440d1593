/*
 * Acts as another X client, with a connection and a window of its own, that can take the input
 * focus and send fake key events. The window is created unmapped and comes on screen in
 * takeFocus().
 */
#include "otherxclient.h"

#include "support/waitceiling.h"
#include "support/xtestinput.h"

#include <xcb/xcb.h>

#include <QTest>

#include <cstdlib>

namespace quillora::test {

OtherXClient::OtherXClient()
{
    m_connection = xcb_connect(nullptr, nullptr);
    // xcb_connect() returns an object even on failure, so the error is asked for separately, and
    // the destructor disconnects in either case.
    if (xcb_connection_has_error(m_connection))
        return;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_root = screen->root;
    m_window = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, 200, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);

    m_hasXTest = hasXTest(m_connection);
}

OtherXClient::~OtherXClient()
{
    xcb_disconnect(m_connection);
}

bool OtherXClient::takeFocus()
{
    xcb_map_window(m_connection, m_window);
    sync();
    // Without a window manager the window is viewable as soon as X has mapped it.
    return QTest::qWaitFor([this] {
        // Asked again on every round, because X refuses the focus to a window that is not yet
        // viewable.
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, m_window, XCB_CURRENT_TIME);
        return hasFocus();
    }, test::waitCeiling());
}

bool OtherXClient::hasFocus()
{
    xcb_get_input_focus_reply_t *focus =
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
    const bool ours = focus && focus->focus == m_window;
    // The caller owns an xcb reply. It is null on failure, which free() accepts.
    std::free(focus);
    return ours;
}

void OtherXClient::type(std::initializer_list<std::uint8_t> keys)
{
    // Keys go down in the given order and up in reverse, so a modifier listed first stays held
    // around the rest: Ctrl down, F down, F up, Ctrl up.
    for (std::uint8_t key : keys)
        fakeKey(true, key);
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
        fakeKey(false, *key);
    sync();
}

bool OtherXClient::isLockOn(std::uint16_t lockMask)
{
    xcb_query_pointer_reply_t *pointer =
        xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr);
    const bool on = pointer && (pointer->mask & lockMask);
    std::free(pointer);
    return on;
}

void OtherXClient::fakeKey(bool press, std::uint8_t keyCode)
{
    sendFakeInput(m_connection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keyCode);
}

void OtherXClient::sync()
{
    syncWithServer(m_connection);
}

} // namespace quillora::test
