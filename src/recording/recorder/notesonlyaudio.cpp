/*
 * Writes a silent M4A as long as the session. The duration becomes a frame count, a free name is
 * chosen, and the encoder writes under a temporary name that is committed only after it has
 * finished. Failures along the way are turned into a MixFailure with a text for the user, and
 * encoder errors are logged as well.
 */
#include "recording/recorder/notesonlyaudio.h"

#include "recording/mixer/wholefile.h"
#include "recording/recorder/recordingfiles.h"
#include "recording/recordinglogging.h"
#include "recording/recordingtexts.h"

#include <cmath>
#include <vector>

namespace quillora {
namespace {

constexpr int sampleRateHz = 16000;
constexpr std::int64_t bitRate = 16000;
constexpr std::int64_t bufferFrames = 160000;

using AudioMixer::MixError;
using AudioMixer::MixFailure;

Failure<MixFailure> exportFailed(const M4aWriteError &error)
{
    qCWarning(lcRecording) << "The notes-only audio could not be written:" << error.reason;
    // A failed creation has its own text; other kinds quote the reason, with a general text when
    // the quoting yields nothing.
    if (error.kind == M4aWriteError::Kind::Create)
        return Failure{MixFailure(MixError::exportFailed(RecordingTexts::audioExporterNotCreated()))};
    const QString reason = RecordingTexts::exportFailedBecause(error.reason);
    return Failure{MixFailure(MixError::exportFailed(reason.isEmpty() ? RecordingTexts::audioExportFailed() : reason))};
}

} // namespace

Result<void, M4aWriteError> writeSilentFrames(
    std::int64_t frameCount, const std::function<Result<void, M4aWriteError>(std::span<const float>)> &write)
{
    const std::vector<float> silence(size_t(bufferFrames), 0.0f);
    // 400000 frames go out as blocks of 160000, 160000 and 80000. A count of 0 or less never calls
    // `write`, and the first failed write ends the loop.
    for (std::int64_t remaining = frameCount; remaining > 0;) {
        const std::int64_t length = std::min(remaining, bufferFrames);
        if (auto written = write(std::span(silence.data(), size_t(length))); !written)
            return written;
        remaining -= length;
    }
    return {};
}

Result<QString, MixFailure> writeNotesOnlyAudio(const QString &prefix, double seconds, const QDateTime &now)
{
    // Part of a frame is dropped: 1.99999 s is 31999.84 frames and becomes 31999.
    const double frames = std::trunc(seconds * sampleRateHz);
    // Has to come before the cast below, since converting NaN, infinity or a number too large for
    // 64 bits is undefined. Negative counts pass here and become 0 there.
    if (!std::isfinite(frames) || frames >= double(std::int64_t(1) << 62))
        return Failure{MixFailure(MixError::nothingRecorded())};
    const std::int64_t frameCount = frames > 0 ? std::int64_t(frames) : 0;

    auto destination = RecordingFiles::makeNotesOnlyURL(prefix, now);
    if (!destination)
        return Failure{MixFailure(MixError::exportFailed(destination.error()))};
    auto created = M4aWriter::create(sampleRateHz, 1, bitRate);
    if (!created)
        return exportFailed(created.error());
    M4aWriter &writer = **created;
    // Under another name until whole, so a crash part way leaves nothing under this one.
    WholeFile file(*destination);
    // The lambda gives open, write and finish one exit, so the first error skips the remaining
    // steps and the commit below.
    auto written = [&]() -> Result<void, M4aWriteError> {
        if (auto opened = writer.open(file.writingPath()); !opened)
            return opened;
        auto silence = writeSilentFrames(frameCount, [&writer](std::span<const float> block) { return writer.write(block); });
        if (!silence)
            return silence;
        return writer.finish();
    }();
    if (!written)
        return exportFailed(written.error());
    // Only after finish() has succeeded, so the final name never stands for an M4A without its
    // ending.
    if (auto committed = file.commit(); !committed)
        return Failure{MixFailure(MixError::exportFailed(RecordingTexts::exportFailedBecause(committed.error())))};
    return *destination;
}

} // namespace quillora
