#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QStringList>

namespace quillora::test {

// Frames drawn in DejaVu Sans for the recogniser to read, each the way a
// lecture video shows it.

struct SlideLook {
    int textPixelSize = 34;
    QColor text = Qt::black;
    QColor ground = Qt::white;
};

// `lines` left-aligned one under another, as on a slide.
QImage drawSlide(QSize size, const QStringList &lines, const SlideLook &look = {});

// `frame` turned by `degrees`, blurred and with grey noise added, as a camera
// filming a screen or a board gives it.
QImage degradeFrame(const QImage &frame, double degrees, double noiseSigma);

// A frame with no text: a gradient with a few shapes.
QImage drawShapesFrame(QSize size);
// A frame with no text: a face drawn in strokes and shading.
QImage drawFaceFrame(QSize size);
// A frame with no text: a textured outdoor scene (sky, hills, trees, noise).
QImage drawSceneFrame(QSize size);

// The lines of the example answer the vision prompt gives.
QStringList visionExampleLines();
// About a dozen lines of a typical lecture slide.
QStringList lectureSlideLines();

// Edit distance between two strings, counted in UTF-16 units.
int editDistance(const QString &a, const QString &b);

} // namespace quillora::test
