#include "recording/mixer/moviecombine.h"

#include "recording/mixer/mediainput.h"
#include "recording/mixer/wholefile.h"
#include "recording/privateoutput.h"
#include "recording/recordinglogging.h"
#include "recording/recordingtexts.h"
#include "transcription/ffmpeghandles.h"

#include <QFile>

#include <cmath>
#include <cstring>

namespace quillora::AudioMixer {
namespace {

using namespace ffmpeg;

// The unit the picture's shift is rounded to.
constexpr AVRational shiftUnit{1, 600};

Failure<MixFailure> failed(const QString &message, const QString &detail = {})
{
    qCWarning(lcRecording).noquote() << "Combining the movie failed:" << message << detail;
    return Failure{MixFailure(MixError::exportFailed(message))};
}

Failure<MixFailure> writeFailed(int code)
{
    const QString reason = RecordingTexts::exportFailedBecause(errorText(code));
    return failed(reason.isEmpty() ? RecordingTexts::videoExportFailed() : reason, errorText(code));
}

const AVStream *firstStream(const AVFormatContext &format, AVMediaType type)
{
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        if (format.streams[i]->codecpar->codec_type == type)
            return format.streams[i];
    }
    return nullptr;
}

// One input stream copied to one output stream, its timestamps moved by `shift`.
struct CopiedStream {
    AVFormatContext *input = nullptr;
    const AVStream *source = nullptr;
    AVStream *output = nullptr;
    std::int64_t shift = 0; // in the source's time base
    PacketPtr pending;      // the next packet to write, or none at the end
};

// Reads the stream's next packet into `pending`; empty at the end.
Result<void, int> readNext(CopiedStream &stream)
{
    while (true) {
        const int read = av_read_frame(stream.input, stream.pending.get());
        if (read == AVERROR_EOF) {
            stream.pending.reset();
            return {};
        }
        if (read < 0)
            return Failure{read};
        if (stream.pending->stream_index == stream.source->index)
            return {};
        av_packet_unref(stream.pending.get());
    }
}

// When the stream's pending packet comes in the combined movie, in its source's time base.
std::int64_t placedTime(const CopiedStream &stream)
{
    const AVPacket &packet = *stream.pending;
    return (packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts) + stream.shift;
}

// Writes the packets of both streams in the order of their times, so the muxer never
// has to hold one stream back while the other is read.
Result<void, int> copyInterleaved(AVFormatContext &output, CopiedStream &video, CopiedStream &audio)
{
    for (CopiedStream *stream : {&video, &audio}) {
        if (auto read = readNext(*stream); !read)
            return read;
    }
    while (video.pending || audio.pending) {
        CopiedStream *next = &video;
        if (!video.pending
            || (audio.pending
                && av_compare_ts(placedTime(audio), audio.source->time_base, placedTime(video),
                                 video.source->time_base)
                    < 0))
            next = &audio;
        AVPacket &packet = *next->pending;
        if (packet.pts != AV_NOPTS_VALUE)
            packet.pts += next->shift;
        if (packet.dts != AV_NOPTS_VALUE)
            packet.dts += next->shift;
        av_packet_rescale_ts(&packet, next->source->time_base, next->output->time_base);
        packet.stream_index = next->output->index;
        packet.pos = -1;
        if (const int written = av_interleaved_write_frame(&output, &packet); written < 0)
            return Failure{written};
        if (auto read = readNext(*next); !read)
            return read;
    }
    if (const int flushed = av_interleaved_write_frame(&output, nullptr); flushed < 0)
        return Failure{flushed};
    return {};
}

Result<AVStream *, int> addCopyOf(AVFormatContext &output, const AVStream &source)
{
    AVStream *stream = avformat_new_stream(&output, nullptr);
    if (!stream)
        return Failure{AVERROR(ENOMEM)};
    if (const int copied = avcodec_parameters_copy(stream->codecpar, source.codecpar); copied < 0)
        return Failure{copied};
    stream->codecpar->codec_tag = 0; // the muxer picks its own tag for the codec
    stream->time_base = source.time_base;
    // The recorded window's orientation.
    size_t size = 0;
    if (const uint8_t *matrix = av_stream_get_side_data(&source, AV_PKT_DATA_DISPLAYMATRIX, &size)) {
        uint8_t *copy = av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, size);
        if (!copy)
            return Failure{AVERROR(ENOMEM)};
        std::memcpy(copy, matrix, size);
    }
    return stream;
}

} // namespace

Result<void, MixFailure> combineMovie(const QString &video, HostTime videoStartHostTime, const QString &audio,
                                      HostTime audioStartHostTime, const QString &destination)
{
    auto movie = openMediaInput(video);
    if (!movie)
        return Failure{MixFailure(movie.error())};
    auto sound = openMediaInput(audio);
    if (!sound)
        return Failure{MixFailure(sound.error())};
    const AVStream *picture = firstStream(**movie, AVMEDIA_TYPE_VIDEO);
    const AVStream *soundtrack = firstStream(**sound, AVMEDIA_TYPE_AUDIO);
    if (!picture || !soundtrack)
        return failed(RecordingTexts::videoOrAudioTrackMissing());

    // The picture's start less the sound's, taken larger minus smaller so it never wraps.
    const double offsetSeconds = videoStartHostTime >= audioStartHostTime
        ? secondsForHostTime(videoStartHostTime - audioStartHostTime)
        : -secondsForHostTime(audioStartHostTime - videoStartHostTime);
    const auto offsetUnits = std::int64_t(std::llround(offsetSeconds * shiftUnit.den));
    const std::int64_t pictureShift = av_rescale_q(offsetUnits, shiftUnit, picture->time_base);
    if (offsetUnits < 0) {
        const std::int64_t lead = -offsetUnits;
        const auto movieUnits = std::int64_t(std::llround(containerSeconds(**movie) * shiftUnit.den));
        if (lead >= movieUnits)
            return failed(RecordingTexts::videoEndedBeforeAudio());
        // From the last key frame at or before the lead; what comes before 0 is hidden.
        const std::int64_t leadInStream = av_rescale_q(lead, shiftUnit, picture->time_base);
        if (const int sought = av_seek_frame(movie->get(), picture->index, leadInStream, AVSEEK_FLAG_BACKWARD);
            sought < 0)
            return failed(RecordingTexts::videoExportFailed(), errorText(sought));
    }

    AVFormatContext *raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, "mov", nullptr) < 0)
        return failed(RecordingTexts::videoExporterNotCreated());
    OutputFormatContextPtr output(raw);
    auto videoOut = addCopyOf(*output, *picture);
    auto audioOut = addCopyOf(*output, *soundtrack);
    if (!videoOut || !audioOut)
        return failed(RecordingTexts::videoExporterNotCreated());

    CopiedStream videoCopy{movie->get(), picture, *videoOut, pictureShift, PacketPtr(av_packet_alloc())};
    CopiedStream audioCopy{sound->get(), soundtrack, *audioOut, 0, PacketPtr(av_packet_alloc())};
    if (!videoCopy.pending || !audioCopy.pending)
        return failed(RecordingTexts::videoExporterNotCreated());

    // A failed removal shows when the file is put in place. The movie is written under
    // another name, so a crash part way leaves nothing under the destination's.
    QFile::remove(destination);
    WholeFile file(destination);
    const auto written = [&]() -> Result<void, MixFailure> {
        if (const int opened = openPrivateOutput(&output->pb, file.writingPath()); opened < 0)
            return writeFailed(opened);
        if (const int header = avformat_write_header(output.get(), nullptr); header < 0)
            return writeFailed(header);
        if (auto copied = copyInterleaved(*output, videoCopy, audioCopy); !copied)
            return writeFailed(copied.error());
        if (const int trailer = av_write_trailer(output.get()); trailer < 0)
            return writeFailed(trailer);
        if (const int closed = avio_closep(&output->pb); closed < 0)
            return writeFailed(closed);
        if (auto committed = file.commit(); !committed)
            return failed(RecordingTexts::videoExportFailed(), committed.error());
        return {};
    }();
    return written;
}

} // namespace quillora::AudioMixer
