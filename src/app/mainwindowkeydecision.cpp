/*
 * Turns one key press and a snapshot of window and player state into the action to run, changing
 * neither. The press is mapped to a keyboard position, then tested in a fixed order: Ctrl
 * combinations, Return in the note field, text focus, and last the plain keys. A default
 * `KeyAction` means the press passes on.
 */
#include "app/mainwindowkeydecision.h"

#include "player/controlsbarpresenter.h"

namespace quillora {
namespace {

enum class PhysicalKey { Other, S, C, T, M, E, Space, Left, Right, Return, KeypadEnter };

struct KeyPosition {
    PhysicalKey key;
    quint32 scanCode;
    int qtKey;
};

// The X11 key codes of the positions, and the key a synthetic event names instead.
constexpr KeyPosition kPositions[] = {
    {PhysicalKey::S, 39, Qt::Key_S},
    {PhysicalKey::C, 54, Qt::Key_C},
    {PhysicalKey::T, 28, Qt::Key_T},
    {PhysicalKey::M, 58, Qt::Key_M},
    {PhysicalKey::E, 26, Qt::Key_E},
    {PhysicalKey::Space, 65, Qt::Key_Space},
    {PhysicalKey::Left, 113, Qt::Key_Left},
    {PhysicalKey::Right, 114, Qt::Key_Right},
    {PhysicalKey::Return, 36, Qt::Key_Return},
    {PhysicalKey::KeypadEnter, 104, Qt::Key_Enter},
};

// X11 state bits: Caps Lock. Num Lock (Mod2) is never looked at.
constexpr quint32 kLockMask = 0x02;

PhysicalKey physicalKey(const KeyPress &press)
{
    for (const KeyPosition &position : kPositions) {
        // A non-zero scan code decides alone, so code 54 is C even when the layout puts another
        // letter there; `key` counts only when the code is 0.
        if (press.scanCode != 0 ? press.scanCode == position.scanCode : press.key == position.qtKey)
            return position.key;
    }
    return PhysicalKey::Other;
}

bool isCaptureChord(const KeyPress &press, PhysicalKey key)
{
    // Shift and the keypad flag are examined so that either one breaks the match; Qt has no
    // modifier for Caps Lock, hence the native state.
    constexpr Qt::KeyboardModifiers examined =
        Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier | Qt::KeypadModifier;
    constexpr Qt::KeyboardModifiers chord = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    return key == PhysicalKey::S && (press.modifiers & examined) == chord && !(press.nativeModifiers & kLockMask);
}

} // namespace

KeyAction decideKeyAction(const KeyPress &press, const KeyContext &context)
{
    using Kind = KeyAction::Kind;
    if (!context.hasOpenVideo)
        return {};

    const PhysicalKey key = physicalKey(press);
    // Each Ctrl press is settled here, ahead of the text check, so both chords work while typing
    // and Ctrl+C never toggles captions.
    if (press.modifiers & Qt::ControlModifier) {
        if (isCaptureChord(press, key))
            return {Kind::CaptureFrame};
        const bool ctrlOnly = press.modifiers == Qt::ControlModifier;
        return ctrlOnly && key == PhysicalKey::E ? KeyAction{Kind::ExportMarkdown} : KeyAction{};
    }

    const bool shift = press.modifiers & Qt::ShiftModifier;
    // Has to come before the text check, which would otherwise pass on Return from a focused note
    // field.
    if (!shift && context.noteFieldFocused && (key == PhysicalKey::Return || key == PhysicalKey::KeypadEnter))
        return {Kind::SaveNote};
    if (context.textHasFocus)
        return {};

    // At 42 s, Left asks `skipTarget` for -5 from 42, Shift+Left for -1.
    const double step = shift ? 1.0 : 5.0;
    switch (key) {
    case PhysicalKey::C:
        return {Kind::ToggleCaptions};
    case PhysicalKey::T:
        return {Kind::ToggleTheaterMode};
    case PhysicalKey::M:
        return {Kind::ToggleMute};
    case PhysicalKey::Space:
        return {Kind::TogglePlayPause};
    case PhysicalKey::Left:
        return {Kind::Seek, ControlsBarPresenter::skipTarget(context.currentTime, -step, context.duration)};
    case PhysicalKey::Right:
        return {Kind::Seek, ControlsBarPresenter::skipTarget(context.currentTime, step, context.duration)};
    default:
        return {};
    }
}

} // namespace quillora
