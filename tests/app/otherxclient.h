#pragma once

#include <cstdint>
#include <initializer_list>

struct xcb_connection_t;

namespace quillora::test {

// Another program on the test X server: a connection of its own with a window that
// takes the keyboard focus, and the keyboard of the XTEST extension, whose key events
// X treats as typed by the user (passive grabs see them, as they do not see sent
// events).
class OtherXClient {
public:
    // X key codes of the standard keyboard.
    static constexpr std::uint8_t controlKey = 37;
    static constexpr std::uint8_t altKey = 64;
    static constexpr std::uint8_t superKey = 133;
    static constexpr std::uint8_t capsLockKey = 66;
    static constexpr std::uint8_t numLockKey = 77;
    static constexpr std::uint8_t nKey = 57;
    static constexpr std::uint8_t sKey = 39;

    OtherXClient();
    ~OtherXClient();
    OtherXClient(const OtherXClient &) = delete;
    OtherXClient &operator=(const OtherXClient &) = delete;

    // False when there is no X server or it lacks the XTEST extension.
    bool isUsable() const { return m_hasXTest; }

    // Maps the window and gives it the focus; true once X reports the focus there.
    bool takeFocus();
    bool hasFocus();
    // Presses the keys in order and releases them in reverse, as a person does.
    void type(std::initializer_list<std::uint8_t> keys);
    // Whether a lock key's light is on.
    bool isLockOn(std::uint16_t lockMask);

private:
    void fakeKey(bool press, std::uint8_t keyCode);
    void sync();

    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint32_t m_window = 0;
    bool m_hasXTest = false;
};

} // namespace quillora::test
