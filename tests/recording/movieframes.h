#pragma once

#include "recording/mirror/mirrorframe.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <optional>

namespace quillora::test {

// Pictures as a mirrored window gives them, and what the tests read back of the
// movies made from them.

// A picture of moving grain, the kind an encoder has to spend its bits on, with
// `number` drawn in its top row as twelve black or white squares (lowest bit left),
// large enough to survive compression.
QImage numberedPicture(int number, QSize size);
MirrorFrame numberedFrame(int number, QSize size, HostTime captureTime);
// The number drawn by numberedPicture; -1 when the squares can't be read.
int pictureNumber(const QImage &picture);

struct MovieFacts {
    QString codecName;
    int profile = -1;
    QSize size;
    double durationSeconds = 0;
    std::int64_t videoBytes = 0;
    QList<double> keyFrameSeconds; // when each key frame is shown
    QList<double> frameSeconds;    // when each frame is shown, in order

    double bitRate() const { return durationSeconds > 0 ? double(videoBytes) * 8 / durationSeconds : 0; }
};
// The facts of the first video stream of a movie; none when it has none or can't be read.
std::optional<MovieFacts> readMovie(const QString &path);
// Every frame of the first video stream, decoded to RGB32, in order.
QList<QImage> decodeMovieFrames(const QString &path);

// The bytes of a window's movie as a killed run leaves it: `seconds` of numbered
// frames of `size` at 15 a second from `firstFrame` on the host clock, recorded by
// the movie writer in `scratch` and never finished.
QByteArray unfinishedMovie(const QString &scratch, HostTime firstFrame, double seconds, QSize size);

} // namespace quillora::test
