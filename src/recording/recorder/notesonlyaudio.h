#pragma once

#include "base/result.h"
#include "recording/mixer/m4awriter.h"
#include "recording/mixer/mixerror.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <span>

namespace quillora {

// The silent sound a session is saved with when only its notes are kept: AAC at
// 16 kHz, one channel, 16 kbit/s, in an M4A file named "<prefix> — <date> (notes
// only).m4a" in the recordings folder. A duration that is not a finite number, or
// whose frame count passes 62 bits, is `nothingRecorded` before any file is opened;
// one of 0 or less makes a file without sound. Blocking: it belongs on a worker
// thread, since two hours take some seconds to encode. A failed write removes its file.
Result<QString, AudioMixer::MixFailure> writeNotesOnlyAudio(const QString &prefix, double seconds,
                                                            const QDateTime &now);

// Hands `frameCount` frames of silence to `write` from one reused buffer of 160000
// zero frames (10 s at 16 kHz), so a long duration costs one buffer.
Result<void, M4aWriteError> writeSilentFrames(
    std::int64_t frameCount, const std::function<Result<void, M4aWriteError>(std::span<const float>)> &write);

} // namespace quillora
