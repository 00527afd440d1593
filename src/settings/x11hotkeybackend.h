#pragma once

#include "settings/globalhotkeyservice.h"

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace quillora {

// Global hot keys on an X server: each combination is a passive grab of its key on
// the root window, on the application's own connection, so X hands the press to us
// whichever window has the focus, ours included. The application's event filter
// turns a grabbed press into its id. GUI thread only; every grab goes with it.
class X11HotkeyBackend final : public HotkeyBackend, public QAbstractNativeEventFilter {
public:
    // X's modifier bits.
    static constexpr std::uint16_t shiftMask = 0x01;
    static constexpr std::uint16_t lockMask = 0x02; // Caps Lock
    static constexpr std::uint16_t controlMask = 0x04;
    static constexpr std::uint16_t mod1Mask = 0x08; // Alt
    static constexpr std::uint16_t mod2Mask = 0x10; // Num Lock
    static constexpr std::uint16_t mod4Mask = 0x40; // Super

    X11HotkeyBackend(xcb_connection_t *connection, std::uint32_t rootWindow);
    ~X11HotkeyBackend() override;

    // The X key code of the key at the position `keyCode` names (45, N, is 57): the
    // letters and digits, on the evdev key codes every current X server uses.
    static std::optional<std::uint8_t> xKeyCode(std::uint32_t keyCode);
    // Command is Ctrl, Option is Alt, Control is Super, Shift is Shift; a mask with
    // any other bit has no X form.
    static std::optional<std::uint16_t> xModifiers(std::uint32_t modifiers);

    bool registerHotkey(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t id) override;
    void releaseAll() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Grab {
        std::uint8_t keyCode;
        std::uint16_t modifiers;
        std::uint32_t id;
    };

    bool grab(std::uint8_t keyCode, std::uint16_t modifiers);
    void ungrab(std::uint8_t keyCode, std::uint16_t modifiers);

    xcb_connection_t *m_connection;
    std::uint32_t m_root;
    std::vector<Grab> m_grabs;
    // Presses are reported from the event loop; one still queued goes with the backend.
    QObject m_pressContext;
};

// The backend of the platform the application runs on: X11 on an X server (the
// xcb platform), else one that refuses every combination (Wayland, offscreen).
std::unique_ptr<HotkeyBackend> makePlatformHotkeyBackend();

} // namespace quillora
