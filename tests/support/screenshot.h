#pragma once

#include <QImage>
#include <QString>

class QQuickWindow;

namespace quillora::test {

// Renders `window` as it is now and saves it as screenshots/<name>.png in the build
// folder, for a person to look at; returns the file's path, empty (with a failed
// expectation) when it could not be written.
QString saveScreenshot(QQuickWindow &window, const QString &name);
// The same for a picture already taken.
QString saveScreenshot(const QImage &image, const QString &name);

} // namespace quillora::test
