#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// Where a window of `preferred` size opens on a screen whose free area is
// `available`: as large as asked but never past the free area, less room for the
// frame the window manager adds, never under `minimum`, and centred there.
QRect fittedWindowGeometry(const QRect &available, QSize preferred, QSize minimum);

// Places windows so they fit on the screen they open on. QML reaches it as the
// singleton `WindowPlacement`.
class WindowPlacement : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Sizes and centres `window` on the screen of `near` (its own when null) before
    // it is shown.
    Q_INVOKABLE void fitOnScreen(QWindow *window, QWindow *near, QSize preferred) const;
};

} // namespace quillora
