#pragma once

#include "base/result.h"

#include <QString>

#include <functional>
#include <span>
#include <vector>

namespace quillora {

// Why a media file's audio or length could not be read.
struct MediaError {
    enum class Kind {
        Open,    // not a media file FFmpeg can open (missing, unreadable, unknown format)
        NoAudio, // a media file without an audio stream
        Codec,   // the audio codec is not available in this FFmpeg
        Decode,  // decoding stopped on an error part-way through
        Convert, // resampling to 16 kHz mono failed
    };

    Kind kind = Kind::Open;
    QString path;
    QString detail; // FFmpeg's own message

    QString description() const;
};

// The one FFmpeg audio decoder of the application: any media file's best audio stream
// as 16 kHz mono 32-bit floats in [-1, 1], the form Whisper takes. All calls block and
// belong off the GUI thread; separate calls may run at the same time.
class MediaDecoder {
public:
    static constexpr int sampleRateHz = 16000;

    // Receives consecutive runs of samples; answers false to stop decoding early.
    using SampleSink = std::function<bool(std::span<const float> samples)>;

    // Streams the decoded audio to `sink`, so a long file never has to be held whole.
    // Packets FFmpeg reports as invalid are skipped, as its command-line tool does.
    static Result<void, MediaError> decode(const QString &path, const SampleSink &sink);
    // The whole decoded audio at once.
    static Result<std::vector<float>, MediaError> decodeAll(const QString &path);

    // The container's duration in seconds; 0 when the container does not say.
    static Result<double, MediaError> readDurationSeconds(const QString &path);
};

} // namespace quillora
