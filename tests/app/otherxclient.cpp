#include "otherxclient.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <sys/uio.h>

#include <QTest>

#include <cstdlib>
#include <cstring>

namespace quillora::test {
namespace {

// XTEST's FakeInput request (minor opcode 2), laid out as the protocol defines it.
struct FakeInputRequest {
    std::uint8_t majorOpcode;
    std::uint8_t minorOpcode;
    std::uint16_t length; // in 4-byte units
    std::uint8_t type;    // 2 KeyPress, 3 KeyRelease
    std::uint8_t detail;  // the key code
    std::uint8_t pad0[2];
    std::uint32_t time; // 0: at once
    std::uint32_t root;
    std::uint8_t pad1[8];
    std::int16_t rootX;
    std::int16_t rootY;
    std::uint8_t pad2[7];
    std::uint8_t deviceId;
};
static_assert(sizeof(FakeInputRequest) == 36);

xcb_extension_t xtestExtension = {"XTEST", 0};

} // namespace

OtherXClient::OtherXClient()
{
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection))
        return;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_root = screen->root;
    m_window = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, 200, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);

    const char name[] = "XTEST";
    xcb_query_extension_reply_t *extension = xcb_query_extension_reply(
        m_connection, xcb_query_extension(m_connection, std::strlen(name), name), nullptr);
    if (extension && extension->present)
        m_xtestOpcode = extension->major_opcode;
    std::free(extension);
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
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, m_window, XCB_CURRENT_TIME);
        return hasFocus();
    });
}

bool OtherXClient::hasFocus()
{
    xcb_get_input_focus_reply_t *focus =
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
    const bool ours = focus && focus->focus == m_window;
    std::free(focus);
    return ours;
}

void OtherXClient::type(std::initializer_list<std::uint8_t> keys)
{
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
    FakeInputRequest request{};
    request.length = sizeof(FakeInputRequest) / 4;
    request.type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
    request.detail = keyCode;
    // libxcb fills in the opcodes and wants two spare slots before the request's own.
    struct iovec parts[4];
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof(request);
    parts[3].iov_base = nullptr;
    parts[3].iov_len = 0;
    xcb_protocol_request_t protocol{2, &xtestExtension, 2, 1};
    xcb_send_request(m_connection, 0, parts + 2, &protocol);
}

void OtherXClient::sync()
{
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

} // namespace quillora::test
