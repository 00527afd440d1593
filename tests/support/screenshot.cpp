/*
 * Saves window grabs or ready images as PNG files in the configured folder, creating it when
 * needed.
 */
#include "support/screenshot.h"

#include <QDir>
#include <QImage>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace quillora::test {

QString saveScreenshot(QQuickWindow &window, const QString &name) { return saveScreenshot(window.grabWindow(), name); }

QString saveScreenshot(const QImage &image, const QString &name)
{
    const QString folder = QStringLiteral(QUILLORA_SCREENSHOTS_DIR);
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name + QStringLiteral(".png");
    // A null image, such as a failed grab, skips the write and fails the expectation below.
    const bool saved = !image.isNull() && image.save(path);
    EXPECT_TRUE(saved) << "could not save the screenshot " << path.toStdString();
    return saved ? path : QString();
}

} // namespace quillora::test
