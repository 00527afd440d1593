#include "recording/mixer/trackmix.h"

#include "recording/mixer/m4awriter.h"
#include "recording/mixer/trackreader.h"
#include "recording/mixer/wholefile.h"
#include "recording/recordinglogging.h"
#include "recording/recordingtexts.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillora::AudioMixer {
namespace {

constexpr std::int64_t bitRate = 128'000;
// Frames mixed at a time: a few encoder frames' worth.
constexpr long blockFrames = 4096;
constexpr int channels = TrackReader::channelCount;

struct PlacedTrack {
    TrackReader reader;
    long long offset = 0;                 // where it starts in the mix, in samples
    std::optional<long long> end;          // where it ended, once it has
};

Failure<MixFailure> exportFailed(const M4aWriteError &error)
{
    qCWarning(lcRecording) << "Mixing the recording failed:" << error.reason;
    if (error.kind == M4aWriteError::Kind::Create)
        return Failure{MixFailure(MixError::exportFailed(RecordingTexts::audioExporterNotCreated()))};
    const QString reason = RecordingTexts::exportFailedBecause(error.reason);
    return Failure{MixFailure(MixError::exportFailed(reason.isEmpty() ? RecordingTexts::audioExportFailed() : reason))};
}

Failure<MixFailure> unreadable(const MediaError &error)
{
    qCWarning(lcRecording) << "A capture file could not be mixed:" << error.description();
    return Failure{MixFailure(error)};
}

// Writes the placed tracks block by block until the last of them has ended.
Result<void, MixFailure> writeMix(std::vector<PlacedTrack> &tracks, M4aWriter &writer)
{
    std::vector<float> mixed(size_t(blockFrames) * channels);
    std::vector<float> decoded(size_t(blockFrames) * channels);
    for (long long position = 0;; position += blockFrames) {
        std::fill(mixed.begin(), mixed.end(), 0.0f);
        const long long blockEnd = position + blockFrames;
        for (PlacedTrack &track : tracks) {
            if (track.end || track.offset >= blockEnd)
                continue;
            const long long from = std::max(position, track.offset);
            const long wanted = long(blockEnd - from);
            auto read = track.reader.read(decoded.data(), wanted);
            if (!read)
                return unreadable(read.error());
            float *into = mixed.data() + (from - position) * channels;
            for (long i = 0; i < *read * channels; ++i)
                into[i] += decoded[size_t(i)];
            if (*read < wanted)
                track.end = from + *read;
        }
        // A track that has not begun yet, or has not ended, keeps the mix going.
        long long extent = 0;
        for (const PlacedTrack &track : tracks)
            extent = std::max(extent, track.end ? *track.end : blockEnd);
        const long frames = long(std::clamp<long long>(extent - position, 0, blockFrames));
        if (frames == 0)
            return {};
        for (long i = 0; i < frames * channels; ++i)
            mixed[size_t(i)] = std::clamp(mixed[size_t(i)], -1.0f, 1.0f);
        if (auto written = writer.write(std::span(mixed.data(), size_t(frames) * channels)); !written)
            return exportFailed(written.error());
        if (frames < blockFrames)
            return {};
    }
}

} // namespace

long long mixOffsetSamples(HostTime start, HostTime reference)
{
    return std::llround(secondsForHostTime(start - reference) * mixSampleRateHz);
}

Result<void, MixFailure> mixTracks(const QList<Track> &tracks, const QString &destination)
{
    if (tracks.isEmpty())
        return Failure{MixFailure(MixError::nothingRecorded())};
    // Taken before any file is opened: a track skipped below still sets the start.
    const HostTime reference =
        std::min_element(tracks.begin(), tracks.end(), [](const Track &a, const Track &b) {
            return a.startHostTime < b.startHostTime;
        })->startHostTime;

    std::vector<PlacedTrack> placed;
    for (const Track &track : tracks) {
        auto opened = TrackReader::open(track.path);
        if (!opened)
            return unreadable(opened.error());
        if (!*opened) {
            qCInfo(lcRecording) << "A capture file without sound was left out of the mix:" << track.path;
            continue;
        }
        placed.push_back(PlacedTrack{std::move(**opened), mixOffsetSamples(track.startHostTime, reference), {}});
    }
    if (placed.empty())
        return Failure{MixFailure(MixError::nothingRecorded())};

    auto created = M4aWriter::create(mixSampleRateHz, channels, bitRate);
    if (!created)
        return exportFailed(created.error());
    M4aWriter &writer = **created;

    // A failed removal shows when the file is put in place. The mix is written under
    // another name, so a crash part way leaves nothing under the destination's.
    QFile::remove(destination);
    WholeFile file(destination);
    if (auto opened = writer.open(file.writingPath()); !opened)
        return exportFailed(opened.error());
    if (auto mixed = writeMix(placed, writer); !mixed)
        return mixed;
    if (auto finished = writer.finish(); !finished)
        return exportFailed(finished.error());
    if (auto committed = file.commit(); !committed)
        return Failure{MixFailure(MixError::exportFailed(RecordingTexts::exportFailedBecause(committed.error())))};
    return {};
}

} // namespace quillora::AudioMixer
