#pragma once

#include <cstdint>

struct xcb_connection_t;

namespace quillora::test {

// Sends XTEST's FakeInput on `connection`: X treats the event as the user's own, so it
// takes the server's input path (grabs, the window under the pointer, focus) as a
// real key or mouse does, which a synthetic Qt or DOM event never does. `type` is the
// core event code (2 KeyPress … 6 MotionNotify), `detail` the key code, the button,
// or for a motion 0 (absolute: the pointer goes to rootX, rootY on `root`).
void sendFakeInput(xcb_connection_t *connection, std::uint8_t type, std::uint8_t detail, std::uint32_t root = 0,
                   std::int16_t rootX = 0, std::int16_t rootY = 0);

// Whether the server has XTEST, and so whether sendFakeInput can work.
bool hasXTest(xcb_connection_t *connection);

// Waits until the server has handled every request sent before it.
void syncWithServer(xcb_connection_t *connection);

} // namespace quillora::test
