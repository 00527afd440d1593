#include "ui/windowplacement.h"

#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace quillora {
namespace {

// The title bar and borders the window manager draws round a window, which its
// size leaves out: a generous guess, since they are known only once it is shown.
constexpr int titleBarHeight = 40;
constexpr int borderWidth = 8;

} // namespace

QRect fittedWindowGeometry(const QRect &available, QSize preferred, QSize minimum)
{
    const QSize frame(2 * borderWidth, titleBarHeight + borderWidth);
    const int width = std::max(minimum.width(), std::min(preferred.width(), available.width() - frame.width()));
    const int height = std::max(minimum.height(), std::min(preferred.height(), available.height() - frame.height()));
    // The frame, not the window inside it, is centred; it never starts above or left of the free area.
    const int frameLeft = available.x() + std::max(0, (available.width() - width - frame.width()) / 2);
    const int frameTop = available.y() + std::max(0, (available.height() - height - frame.height()) / 2);
    return {frameLeft + borderWidth, frameTop + titleBarHeight, width, height};
}

void WindowPlacement::fitOnScreen(QWindow *window, QWindow *near, QSize preferred) const
{
    if (!window)
        return;
    QScreen *screen = near && near->screen() ? near->screen() : window->screen();
    if (!screen)
        return;
    if (near && near->screen() != window->screen())
        window->setScreen(screen);
    window->setGeometry(fittedWindowGeometry(screen->availableGeometry(), preferred, window->minimumSize()));
}

} // namespace quillora
