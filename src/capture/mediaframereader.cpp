#include "capture/mediaframereader.h"

#include "transcription/ffmpeghandles.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
}

#include <QTransform>

#include <cmath>

namespace quillora {

struct MediaFrameReader::Handles {
    ffmpeg::FormatContextPtr format;
    ffmpeg::CodecContextPtr codec;
    ffmpeg::ScalerPtr scaler;
    ffmpeg::FramePtr frame = ffmpeg::FramePtr(av_frame_alloc());
    ffmpeg::PacketPtr packet = ffmpeg::PacketPtr(av_packet_alloc());
    int streamIndex = -1;
    AVRational timeBase{0, 1};
    // The stream's first time stamp: the player's position 0.
    std::int64_t startPts = 0;
    // Degrees clockwise that make the picture upright (0, 90, 180 or 270).
    int rotation = 0;
};

namespace {

// Clockwise degrees the display matrix asks for, rounded to a quarter turn.
int uprightRotation(const AVStream &stream)
{
    const auto *matrix = reinterpret_cast<const int32_t *>(
        av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (!matrix)
        return 0;
    // The matrix gives its angle counter-clockwise; NaN for a degenerate matrix.
    const double counterClockwise = av_display_rotation_get(matrix);
    if (!std::isfinite(counterClockwise))
        return 0;
    const int quarterTurns = int(std::lround(-counterClockwise / 90.0));
    return ((quarterTurns % 4) + 4) % 4 * 90;
}

QString openError(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot read the pictures of \"%1\": %2").arg(path, reason);
}

} // namespace

MediaFrameReader::MediaFrameReader(std::unique_ptr<Handles> handles) : m_handles(std::move(handles)) {}

MediaFrameReader::~MediaFrameReader() = default;

Result<std::unique_ptr<MediaFrameReader>, QString> MediaFrameReader::open(const QString &path)
{
    auto handles = std::make_unique<Handles>();
    AVFormatContext *format = nullptr;
    const QByteArray encodedPath = path.toUtf8();
    if (const int code = avformat_open_input(&format, encodedPath.constData(), nullptr, nullptr); code < 0)
        return Failure{openError(path, ffmpeg::errorText(code))};
    handles->format.reset(format);
    if (const int code = avformat_find_stream_info(format, nullptr); code < 0)
        return Failure{openError(path, ffmpeg::errorText(code))};

    const AVCodec *decoder = nullptr;
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (index < 0 || !decoder)
        return Failure{openError(path, QStringLiteral("it has no video stream"))};
    const AVStream &stream = *format->streams[index];
    handles->codec.reset(avcodec_alloc_context3(decoder));
    if (!handles->codec || !handles->frame || !handles->packet)
        return Failure{openError(path, QStringLiteral("out of memory"))};
    if (const int code = avcodec_parameters_to_context(handles->codec.get(), stream.codecpar); code < 0)
        return Failure{openError(path, ffmpeg::errorText(code))};
    if (const int code = avcodec_open2(handles->codec.get(), decoder, nullptr); code < 0)
        return Failure{openError(path, ffmpeg::errorText(code))};

    handles->streamIndex = index;
    handles->timeBase = stream.time_base;
    handles->startPts = stream.start_time == AV_NOPTS_VALUE ? 0 : stream.start_time;
    handles->rotation = uprightRotation(stream);
    return std::unique_ptr<MediaFrameReader>(new MediaFrameReader(std::move(handles)));
}

namespace {

// The decoded frame as an RGB image, turned upright.
QImage uprightImage(const AVFrame &frame, ffmpeg::ScalerPtr &scaler, int rotation)
{
    if (frame.width <= 0 || frame.height <= 0)
        return {};
    QImage image(frame.width, frame.height, QImage::Format_RGBX8888);
    if (image.isNull())
        return {};
    scaler.reset(sws_getCachedContext(scaler.release(), frame.width, frame.height, AVPixelFormat(frame.format),
                                      frame.width, frame.height, AV_PIX_FMT_RGB0, SWS_BICUBIC, nullptr, nullptr,
                                      nullptr));
    if (!scaler)
        return {};
    uint8_t *planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, planes, strides) <= 0)
        return {};
    if (rotation == 0)
        return image;
    return image.transformed(QTransform().rotate(rotation));
}

} // namespace

QImage MediaFrameReader::frameAt(double seconds, double toleranceSeconds)
{
    Handles &h = *m_handles;
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    const double tolerance = std::isfinite(toleranceSeconds) && toleranceSeconds > 0 ? toleranceSeconds : 0;
    const double secondsPerTick = av_q2d(h.timeBase);
    if (secondsPerTick <= 0)
        return {};
    // A hair of slack, so a frame stamped exactly at the time counts as at it.
    const double target = seconds + 1e-9;
    const auto targetPts = h.startPts + std::int64_t(std::floor(seconds / secondsPerTick));
    // From the key frame at or before the time; a file that cannot seek decodes from where it is.
    if (av_seek_frame(h.format.get(), h.streamIndex, targetPts, AVSEEK_FLAG_BACKWARD) >= 0)
        avcodec_flush_buffers(h.codec.get());

    ffmpeg::FramePtr kept(av_frame_alloc());
    bool haveKept = false;
    // Answers whether the search is over, keeping the frame to return in `kept`.
    const auto consider = [&](AVFrame &frame) {
        const std::int64_t pts = frame.best_effort_timestamp == AV_NOPTS_VALUE ? frame.pts : frame.best_effort_timestamp;
        const double time = pts == AV_NOPTS_VALUE ? 0 : double(pts - h.startPts) * secondsPerTick;
        if (time > target && haveKept)
            return true;
        av_frame_unref(kept.get());
        av_frame_move_ref(kept.get(), &frame);
        haveKept = true;
        // Past the time with nothing before it: the first frame is the one shown.
        if (time > target)
            return true;
        return tolerance > 0 && time >= seconds - tolerance;
    };

    bool done = false;
    bool draining = false;
    while (!done) {
        if (!draining) {
            const int read = av_read_frame(h.format.get(), h.packet.get());
            if (read < 0) {
                draining = true;
                avcodec_send_packet(h.codec.get(), nullptr);
            } else if (h.packet->stream_index != h.streamIndex) {
                av_packet_unref(h.packet.get());
                continue;
            } else {
                const int sent = avcodec_send_packet(h.codec.get(), h.packet.get());
                av_packet_unref(h.packet.get());
                // A broken packet is skipped, as FFmpeg's own tool does.
                if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA)
                    break;
            }
        }
        while (!done) {
            const int received = avcodec_receive_frame(h.codec.get(), h.frame.get());
            if (received == AVERROR(EAGAIN))
                break;
            if (received < 0) {
                // The end of the stream, or a decoder that gave up: the last frame kept stands.
                done = true;
                break;
            }
            done = consider(*h.frame);
            av_frame_unref(h.frame.get());
        }
    }
    return haveKept ? uprightImage(*kept, h.scaler, h.rotation) : QImage();
}

} // namespace quillora
