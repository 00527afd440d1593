/*
 * Speaks the XTEST extension through libxcb's general request call, with the request laid out by
 * hand. A caller asks hasXTest first, sends events with sendFakeInput, then calls syncWithServer
 * to know they were handled.
 */
#include "support/xtestinput.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <sys/uio.h>

#include <cstdlib>
#include <cstring>

namespace quillora::test {
namespace {

// XTEST's FakeInput request (minor opcode 2), laid out as the protocol defines it.
struct FakeInputRequest {
    std::uint8_t majorOpcode;
    std::uint8_t minorOpcode;
    std::uint16_t length; // in 4-byte units
    std::uint8_t type;
    std::uint8_t detail;
    std::uint8_t pad0[2];
    std::uint32_t time; // 0: at once
    std::uint32_t root;
    std::uint8_t pad1[8];
    std::int16_t rootX;
    std::int16_t rootY;
    std::uint8_t pad2[7];
    std::uint8_t deviceId;
};
// The struct goes out byte for byte, so padding added by the compiler would break it.
static_assert(sizeof(FakeInputRequest) == 36);

xcb_extension_t xtestExtension = {"XTEST", 0};

} // namespace

void sendFakeInput(xcb_connection_t *connection, std::uint8_t type, std::uint8_t detail, std::uint32_t root,
                   std::int16_t rootX, std::int16_t rootY)
{
    FakeInputRequest request{};
    // 36 bytes make 9 units.
    request.length = sizeof(FakeInputRequest) / 4;
    request.type = type;
    request.detail = detail;
    request.root = root;
    request.rootX = rootX;
    request.rootY = rootY;
    // libxcb fills in the opcodes and wants two spare slots before the request's own.
    struct iovec parts[4];
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof(request);
    parts[3].iov_base = nullptr;
    // An empty last part: 36 is already a multiple of 4, so no padding is needed.
    parts[3].iov_len = 0;
    xcb_protocol_request_t protocol{2, &xtestExtension, 2, 1};
    // This may only queue the request; the wait in syncWithServer flushes it.
    xcb_send_request(connection, 0, parts + 2, &protocol);
}

bool hasXTest(xcb_connection_t *connection)
{
    const char name[] = "XTEST";
    xcb_query_extension_reply_t *extension =
        xcb_query_extension_reply(connection, xcb_query_extension(connection, std::strlen(name), name), nullptr);
    // The reply is null when the connection has failed.
    const bool present = extension && extension->present;
    std::free(extension);
    return present;
}

void syncWithServer(xcb_connection_t *connection)
{
    // The server handles a connection's requests in order, so this reply comes after all earlier
    // ones are done.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

} // namespace quillora::test
