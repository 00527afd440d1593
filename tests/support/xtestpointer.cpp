#include "support/xtestpointer.h"

#include "support/xtestinput.h"

#include <xcb/xcb.h>

#include <QTest>

#include <cstdlib>

namespace quillora::test {

XTestPointer::XTestPointer()
{
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection))
        return;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    m_usable = hasXTest(m_connection);
}

XTestPointer::~XTestPointer()
{
    // The test servers do not start over between tests: the pointer goes back to the
    // middle of the screen, where a fresh server has it, for the next test there.
    if (m_usable) {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        sendFakeInput(m_connection, XCB_MOTION_NOTIFY, 0, m_root, std::int16_t(screen->width_in_pixels / 2),
                      std::int16_t(screen->height_in_pixels / 2));
        syncWithServer(m_connection);
    }
    xcb_disconnect(m_connection);
}

void XTestPointer::send(std::uint8_t type, std::uint8_t detail, QPoint position)
{
    sendFakeInput(m_connection, type, detail, m_root, std::int16_t(position.x()), std::int16_t(position.y()));
    syncWithServer(m_connection);
    // The application reads its events from its own connection; give it a turn.
    QTest::qWait(20);
}

void XTestPointer::moveTo(QPoint position)
{
    send(XCB_MOTION_NOTIFY, 0, position);
}

void XTestPointer::press(std::uint8_t button)
{
    send(XCB_BUTTON_PRESS, button);
}

void XTestPointer::release(std::uint8_t button)
{
    send(XCB_BUTTON_RELEASE, button);
}

void XTestPointer::click(QPoint position)
{
    moveTo(position);
    press();
    release();
}

void XTestPointer::drag(QPoint from, QPoint to, int steps)
{
    moveTo(from);
    press();
    for (int step = 1; step <= steps; ++step)
        moveTo(from + (to - from) * step / steps);
    release();
}

void XTestPointer::scroll(QPoint position, int notches)
{
    moveTo(position);
    const std::uint8_t button = notches > 0 ? 4 : 5;
    for (int notch = 0; notch < std::abs(notches); ++notch) {
        press(button);
        release(button);
    }
}

} // namespace quillora::test
