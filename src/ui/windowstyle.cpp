/*
 * Writes a WindowStyle to a window and reads it back, using the Qt Quick clear colour and a
 * dynamic property.
 */
#include "ui/windowstyle.h"

#include <QQuickWindow>
#include <QVariant>

namespace quillora {

void applyWindowStyle(QWindow &window, const WindowStyle &style)
{
    if (auto *quick = qobject_cast<QQuickWindow *>(&window)) {
        QColor color = style.background;
        // Forces full alpha, so windowStyleOf() reads the window back as opaque.
        if (style.opaque)
            color.setAlpha(255);
        quick->setColor(color);
    }
    window.setProperty(kTransparentTitleBarProperty, style.transparentTitleBar);
}

WindowStyle windowStyleOf(const QWindow &window)
{
    WindowStyle style;
    if (const auto *quick = qobject_cast<const QQuickWindow *>(&window)) {
        style.background = quick->color();
        style.opaque = quick->color().alpha() == 255;
    }
    // A window never styled has no such property, which reads as false.
    style.transparentTitleBar = window.property(kTransparentTitleBarProperty).toBool();
    return style;
}

} // namespace quillora
