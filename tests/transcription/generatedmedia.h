#pragma once

#include <QString>
#include <QStringList>

namespace quillora::test {

// Makes a media file at `path` with the ffmpeg tool, from its own lavfi sources, so
// no binary media has to be committed. Fails the calling test when ffmpeg fails.
void generateMedia(const QString &path, const QStringList &arguments);

// A silent 8 kHz mono WAV of `seconds`: cheap to write and to decode, with an exact
// container duration.
void generateSilentWav(const QString &path, int seconds);

} // namespace quillora::test
