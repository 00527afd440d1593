#include "settings/x11hotkeybackend.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <set>
#include <utility>

namespace quillora {
namespace {

struct KeyPosition {
    std::uint32_t keyCode; // the ANSI layout's position code
    std::uint8_t xKeyCode; // evdev code + 8
};

// The letters and digits by position.
constexpr KeyPosition kPositions[] = {
    {0, 38},  {1, 39},  {2, 40},  {3, 41},  {4, 43},  {5, 42},  {6, 52},  {7, 53},  {8, 54},
    {9, 55},  {11, 56}, {12, 24}, {13, 25}, {14, 26}, {15, 27}, {16, 29}, {17, 28}, {18, 10},
    {19, 11}, {20, 12}, {21, 13}, {22, 15}, {23, 14}, {25, 18}, {26, 16}, {28, 17}, {29, 19},
    {31, 32}, {32, 30}, {34, 31}, {35, 33}, {37, 46}, {38, 44}, {40, 45}, {45, 57}, {46, 58},
};

struct ModifierBit {
    std::uint32_t mask;
    std::uint16_t xMask;
};

constexpr ModifierBit kModifiers[] = {
    {0x0100, X11HotkeyBackend::controlMask}, // Command
    {0x0200, X11HotkeyBackend::shiftMask},   // Shift
    {0x0800, X11HotkeyBackend::mod1Mask},    // Option
    {0x1000, X11HotkeyBackend::mod4Mask},    // Control
};

// X counts the lock keys as modifiers: a grab without them misses a press made while
// Caps Lock or Num Lock is on, so each combination is grabbed with all four states.
constexpr std::uint16_t kLockStates[] = {
    0,
    X11HotkeyBackend::lockMask,
    X11HotkeyBackend::mod2Mask,
    X11HotkeyBackend::lockMask | X11HotkeyBackend::mod2Mask,
};
constexpr std::uint16_t kLockMasks = X11HotkeyBackend::lockMask | X11HotkeyBackend::mod2Mask;
// Shift, Lock, Control and Mod1 to Mod5; the rest of a key event's state is buttons.
constexpr std::uint16_t kModifierBits = 0xff;

// NOTE: X lets a client grab a combination it already holds, and both of this
// process's backends would then see the press; so a combination held by any backend
// of the process counts as taken, as one held by another client does.
std::set<std::pair<std::uint8_t, std::uint16_t>> &heldInProcess()
{
    static std::set<std::pair<std::uint8_t, std::uint16_t>> held;
    return held;
}

} // namespace

X11HotkeyBackend::X11HotkeyBackend(xcb_connection_t *connection, std::uint32_t rootWindow)
    : m_connection(connection), m_root(rootWindow)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotkeyBackend::~X11HotkeyBackend()
{
    releaseAll();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

std::optional<std::uint8_t> X11HotkeyBackend::xKeyCode(std::uint32_t keyCode)
{
    for (const KeyPosition &position : kPositions) {
        if (position.keyCode == keyCode)
            return position.xKeyCode;
    }
    return std::nullopt;
}

std::optional<std::uint16_t> X11HotkeyBackend::xModifiers(std::uint32_t modifiers)
{
    std::uint16_t xMask = 0;
    for (const ModifierBit &bit : kModifiers) {
        if (modifiers & bit.mask) {
            xMask |= bit.xMask;
            modifiers &= ~bit.mask;
        }
    }
    if (modifiers != 0)
        return std::nullopt;
    return xMask;
}

bool X11HotkeyBackend::registerHotkey(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t id)
{
    const std::optional<std::uint8_t> xKey = xKeyCode(keyCode);
    const std::optional<std::uint16_t> xMask = xModifiers(modifiers);
    if (!xKey || !xMask || heldInProcess().contains({*xKey, *xMask}))
        return false;
    if (!grab(*xKey, *xMask))
        return false;
    heldInProcess().insert({*xKey, *xMask});
    m_grabs.push_back({*xKey, *xMask, id});
    return true;
}

bool X11HotkeyBackend::grab(std::uint8_t keyCode, std::uint16_t modifiers)
{
    xcb_void_cookie_t cookies[std::size(kLockStates)];
    for (std::size_t i = 0; i < std::size(kLockStates); ++i) {
        cookies[i] = xcb_grab_key_checked(m_connection, 0, m_root, modifiers | kLockStates[i], keyCode,
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    // Another client holding the combination answers BadAccess.
    bool granted = true;
    for (const xcb_void_cookie_t &cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            std::free(error);
            granted = false;
        }
    }
    if (!granted)
        ungrab(keyCode, modifiers);
    return granted;
}

void X11HotkeyBackend::ungrab(std::uint8_t keyCode, std::uint16_t modifiers)
{
    // Releases only this client's grabs; the states another client holds stay its own.
    for (std::uint16_t lockState : kLockStates)
        xcb_ungrab_key(m_connection, keyCode, m_root, modifiers | lockState);
    xcb_flush(m_connection);
}

void X11HotkeyBackend::releaseAll()
{
    for (const Grab &held : m_grabs) {
        ungrab(held.keyCode, held.modifiers);
        heldInProcess().erase({held.keyCode, held.modifiers});
    }
    m_grabs.clear();
}

bool X11HotkeyBackend::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const std::uint8_t type = event->response_type;
    // A grab hands over real key events only; a sent one (high bit set) is not a press.
    if (type != XCB_KEY_PRESS)
        return false;
    const auto *key = static_cast<const xcb_key_press_event_t *>(message);
    if (key->event != m_root)
        return false;
    const std::uint16_t modifiers = key->state & kModifierBits & ~kLockMasks;
    for (const Grab &held : m_grabs) {
        if (held.keyCode == key->detail && held.modifiers == modifiers) {
            // The handler runs once Qt has seen the press and taken its time as the user's
            // latest: a window it activates asks for the focus with that time, and X (or the
            // window manager) refuses one older than the other program's last focus change.
            // No window of ours is the root, so Qt makes nothing else of the press.
            const std::uint32_t id = held.id;
            QMetaObject::invokeMethod(&m_pressContext, [this, id] { reportPress(id); }, Qt::QueuedConnection);
            break;
        }
    }
    return false;
}

std::unique_ptr<HotkeyBackend> makePlatformHotkeyBackend()
{
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    auto *x11 = application ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return std::make_unique<RefusingHotkeyBackend>();
    // Qt's X connection serves one screen, the default one.
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return std::make_unique<RefusingHotkeyBackend>();
    return std::make_unique<X11HotkeyBackend>(connection, screen->root);
}

} // namespace quillora
