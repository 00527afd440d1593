#pragma once

#include <QColor>

class QWindow;

namespace quillora {

// How a window is drawn under a theme. `opaque` false gives a transparent window
// colour (the window asked for an alpha buffer before it was made). A transparent
// title bar is drawn by the window manager here, not by us, so it is only recorded
// on the window, under kTransparentTitleBarProperty, for the views that lay out
// under it.
struct WindowStyle {
    bool opaque = true;
    QColor background;
    bool transparentTitleBar = false;

    friend bool operator==(const WindowStyle &, const WindowStyle &) = default;
};

inline constexpr char kTransparentTitleBarProperty[] = "transparentTitleBar";

// Gives `window` the style: its clear colour for a Qt Quick window, the recorded
// title-bar flag for every window.
void applyWindowStyle(QWindow &window, const WindowStyle &style);
// The style a window shows now: its clear colour and the recorded flag.
WindowStyle windowStyleOf(const QWindow &window);

} // namespace quillora
