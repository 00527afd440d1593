#pragma once

#include <QPoint>
#include <QRect>

class QWindow;

namespace quillora {

// Where a floating panel's frame begins so that its top-right corner sits 24 points
// in from the top-right corner of the screen's usable area.
QPoint floatingPanelFramePosition(const QRect &availableGeometry, int frameWidth);

// Asks the window manager to show `window` on every desktop (_NET_WM_DESKTOP
// 0xFFFFFFFF), before it is mapped, over Qt's own X connection. Other platforms
// have no such request; there it does nothing and answers false.
bool showOnAllDesktops(QWindow &window);

} // namespace quillora
