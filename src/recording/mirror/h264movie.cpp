#include "recording/mirror/h264movie.h"

#include "recording/privateoutput.h"
#include "recording/recordingtexts.h"

#include <QFile>

namespace quillora {
namespace {

using namespace ffmpeg;

constexpr std::int64_t bitRate = 1'200'000;
constexpr int mirrorFramesPerSecond = 15;
// 4 s at the mirror's 15 frames a second. The rate may drop, so `write` also forces key
// frames by the frames' times.
constexpr int keyFrameGroup = 4 * mirrorFramesPerSecond;
constexpr std::int64_t keyFrameInterval = 4 * H264Movie::timeBase.den;

} // namespace

H264Movie::H264Movie(int width, int height) : m_converter(width, height) {}

H264Movie::~H264Movie() = default;

Result<std::unique_ptr<H264Movie>, QString> H264Movie::prepare(int width, int height)
{
    const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        return Failure{RecordingTexts::videoEncoderMissing()};
    std::unique_ptr<H264Movie> movie(new H264Movie(width, height));
    movie->m_input.reset(avcodec_alloc_context3(codec));
    AVFormatContext *writer = nullptr;
    if (const int allocated = avformat_alloc_output_context2(&writer, nullptr, "mov", nullptr); allocated < 0)
        return Failure{RecordingTexts::movieWriterNotMade(errorText(allocated))};
    movie->m_writer.reset(writer);
    movie->m_packet.reset(av_packet_alloc());
    movie->m_held.reset(av_packet_alloc());
    if (!movie->m_input || !movie->m_packet || !movie->m_held)
        return Failure{RecordingTexts::movieWriterNotMade(errorText(AVERROR(ENOMEM)))};

    AVCodecContext &input = *movie->m_input;
    input.width = width;
    input.height = height;
    input.pix_fmt = AV_PIX_FMT_YUV420P;
    input.time_base = timeBase;
    // What the rate control plans its bits per frame for; the movie's own times vary.
    input.framerate = AVRational{mirrorFramesPerSecond, 1};
    input.bit_rate = bitRate;
    input.gop_size = keyFrameGroup;
    input.flags |= AV_CODEC_FLAG_GLOBAL_HEADER; // the QuickTime header keeps the codec's setup
    AVDictionary *options = nullptr;
    // Each frame is encoded as it comes, with nothing held back for later frames.
    av_dict_set(&options, "preset", "veryfast", 0);
    av_dict_set(&options, "tune", "zerolatency", 0);
    av_dict_set(&options, "profile", "high", 0);
    av_dict_set(&options, "forced-idr", "1", 0);
    const int opened = avcodec_open2(&input, codec, &options);
    av_dict_free(&options); // what the encoder did not take
    if (opened < 0)
        return Failure{RecordingTexts::videoSizeRefused(width, height, errorText(opened))};

    movie->m_stream = avformat_new_stream(writer, nullptr);
    if (!movie->m_stream)
        return Failure{RecordingTexts::movieWriterNotMade(errorText(AVERROR(ENOMEM)))};
    if (const int copied = avcodec_parameters_from_context(movie->m_stream->codecpar, &input); copied < 0)
        return Failure{RecordingTexts::movieWriterNotMade(errorText(copied))};
    movie->m_stream->time_base = timeBase;
    return movie;
}

Result<void, QString> H264Movie::open(const QString &path, HostTime firstHostTime)
{
    // A call's picture is the user's alone.
    if (const int opened = openPrivateOutput(&m_writer->pb, path); opened < 0)
        return fail(errorText(opened));
    m_openedFile = true;
    m_writer->url = av_strdup(("file:" + QFile::encodeName(path)).constData());
    av_dict_set(&m_writer->metadata, firstHostTimeTag, QByteArray::number(firstHostTime).constData(), 0);
    // Each fragment goes to the file as it is made, not held in the writer's buffer.
    m_writer->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    AVDictionary *options = nullptr;
    // The header has no samples; a fragment of samples follows from each key frame.
    // Its own tags (the first frame's time) are written as they are named.
    av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof+use_metadata_tags", 0);
    const int written = avformat_write_header(m_writer.get(), &options);
    av_dict_free(&options);
    if (written < 0)
        return fail(errorText(written));
    m_status = Status::writing;
    return {};
}

Result<void, QString> H264Movie::write(const QImage &picture, std::int64_t pts)
{
    auto converted = m_converter.convert(picture);
    if (!converted)
        return fail(converted.error());
    AVFrame *frame = *converted;
    frame->pts = pts;
    // Due when the next frame, as far from this one as this is from the last, would
    // come more than 4 s after the last key frame: so gaps stay within 4 s also while
    // frames come seldom.
    const bool keyFrameDue = m_lastKeyFramePts && m_lastPts
        && (pts - *m_lastKeyFramePts) + (pts - *m_lastPts) > keyFrameInterval;
    frame->pict_type = keyFrameDue ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    if (m_lastPts)
        m_lastSpacing = pts - *m_lastPts;
    m_lastPts = pts;
    return encode(frame);
}

Result<void, QString> H264Movie::finish()
{
    if (auto flushed = encode(nullptr); !flushed)
        return flushed;
    if (m_held->data) {
        // The last frame lasts as long as the one before it did.
        m_held->duration = m_lastSpacing.value_or(timeBase.den / mirrorFramesPerSecond);
        if (auto written = writeHeld(); !written)
            return written;
    }
    if (const int written = av_write_trailer(m_writer.get()); written < 0)
        return fail(errorText(written));
    if (m_writer->pb->error < 0)
        return fail(errorText(m_writer->pb->error));
    if (const int closed = avio_closep(&m_writer->pb); closed < 0)
        return fail(errorText(closed));
    return {};
}

Result<void, QString> H264Movie::encode(AVFrame *frame)
{
    if (const int sent = avcodec_send_frame(m_input.get(), frame); sent < 0)
        return fail(errorText(sent));
    while (true) {
        const int received = avcodec_receive_packet(m_input.get(), m_packet.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            break;
        if (received < 0)
            return fail(errorText(received));
        if (m_packet->flags & AV_PKT_FLAG_KEY)
            m_lastKeyFramePts = m_packet->pts;
        // A frame lasts until the next one; without that the movie would end at its
        // last frame's start and never show it.
        if (m_held->data) {
            m_held->duration = m_packet->pts - m_held->pts;
            if (auto written = writeHeld(); !written)
                return written;
        }
        av_packet_move_ref(m_held.get(), m_packet.get());
    }
    if (m_writer->pb && m_writer->pb->error < 0)
        return fail(errorText(m_writer->pb->error));
    return {};
}

Result<void, QString> H264Movie::writeHeld()
{
    m_held->stream_index = m_stream->index;
    av_packet_rescale_ts(m_held.get(), m_input->time_base, m_stream->time_base);
    // The muxer takes the packet's data and leaves it empty.
    if (const int written = av_interleaved_write_frame(m_writer.get(), m_held.get()); written < 0)
        return fail(errorText(written));
    return {};
}

Result<void, QString> H264Movie::fail(const QString &reason)
{
    m_status = Status::failed;
    return Failure{reason};
}

} // namespace quillora
