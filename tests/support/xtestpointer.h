#pragma once

#include <QPoint>

#include <cstdint>

struct xcb_connection_t;

namespace quillora::test {

// The mouse of the XTEST extension on the X server of DISPLAY: its moves, presses and
// wheel turns reach the window under the pointer as a person's do. Positions are
// global (the root window's). A connection of its own, apart from the application's.
class XTestPointer {
public:
    XTestPointer();
    ~XTestPointer();
    XTestPointer(const XTestPointer &) = delete;
    XTestPointer &operator=(const XTestPointer &) = delete;

    // False when there is no X server or it lacks XTEST.
    bool isUsable() const { return m_usable; }

    void moveTo(QPoint position);
    void press(std::uint8_t button = 1);
    void release(std::uint8_t button = 1);
    // Moves there, then presses and releases the left button.
    void click(QPoint position);
    // Presses at `from` and moves to `to` in `steps` moves before releasing, with the
    // event loop turning between moves as it does under a person's hand.
    void drag(QPoint from, QPoint to, int steps = 10);
    // Turns the wheel at `position`: `notches` away from the user zooms in, towards
    // the user (negative) zooms out, as X's buttons 4 and 5 do.
    void scroll(QPoint position, int notches);

private:
    void send(std::uint8_t type, std::uint8_t detail, QPoint position = {});

    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_root = 0;
    bool m_usable = false;
};

} // namespace quillora::test
