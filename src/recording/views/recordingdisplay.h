#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// How much of a level bar a peak level fills: min(√level × 1.2, 1), so quiet sound
// still shows (0.25 fills 60 %, about 0.694 and more the whole bar). A level that is
// not a number or not above 0 fills nothing.
float levelFill(float level);
// Whether a peak level is loud enough to be shown in red: above 0.9.
bool levelIsLoud(float level);

// What the recording views show of numbers, as the singleton `RecordingDisplay`.
class RecordingDisplay : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE float levelFill(float level) const { return quillora::levelFill(level); }
    Q_INVOKABLE bool levelIsLoud(float level) const { return quillora::levelIsLoud(level); }
    // The clock of a recording or session: "m:ss" under an hour, then "h:mm:ss".
    Q_INVOKABLE QString sessionTime(double seconds) const;
    // Whether there is a picture to show, and its height over its width (0 for none).
    Q_INVOKABLE bool hasPicture(const QImage &image) const { return !image.isNull(); }
    Q_INVOKABLE double imageAspect(const QImage &image) const;
};

} // namespace quillora
