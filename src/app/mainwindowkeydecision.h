#pragma once

#include <QtGlobal>
#include <Qt>

namespace quillora {

// One key press as the main window's shortcuts read it. `scanCode` is the X11 key
// code, which names the key's position on the keyboard whatever its layout; 0 for a
// synthetic event, which is then read by `key`. `nativeModifiers` is the X11 state.
struct KeyPress {
    quint32 scanCode = 0;
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    quint32 nativeModifiers = 0;
};

// What the shortcuts need of the window and the player at that moment.
struct KeyContext {
    bool hasOpenVideo = false;
    bool noteFieldFocused = false;
    // The focused object edits text (answers the input-method query).
    bool textHasFocus = false;
    double currentTime = 0;
    double duration = 0;
};

struct KeyAction {
    enum class Kind {
        Pass,
        CaptureFrame,
        SaveNote,
        ToggleCaptions,
        ToggleTheaterMode,
        ToggleMute,
        TogglePlayPause,
        Seek,
        ExportMarkdown,
    };
    Kind kind = Kind::Pass;
    // Where a Seek goes, in seconds.
    double seekTo = 0;

    friend bool operator==(const KeyAction &, const KeyAction &) = default;
};

// The main window's single-key shortcuts: Space, the arrows, C, T, M, Return in the
// note field, Ctrl+Alt+Meta+S and Ctrl+E. Every other key, and every other Ctrl
// combination, passes on unchanged. Ctrl+E reaches here only when a text field
// took it for moving to the end of the line (the desktop's binding), so the export
// the menus advertise wins there too.
KeyAction decideKeyAction(const KeyPress &press, const KeyContext &context);

} // namespace quillora
