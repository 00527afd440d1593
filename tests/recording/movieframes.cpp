/*
 * Makes numbered test pictures and reads movies back, so that a test can tell which picture each
 * decoded frame shows. numberedPicture lays shifted grain and then writes the number over it as
 * squares, which pictureNumber samples again after compression. readMovie collects packet facts
 * without decoding, while decodeMovieFrames turns the same stream into images. unfinishedMovie
 * feeds numbered frames to a VideoWriter and copies its file before the writer ends.
 */
#include "movieframes.h"

#include "mediareading.h"
#include "recording/mirror/videowriter.h"

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace quillora::test {
namespace {

using namespace ffmpeg;

// Twelve bits tell 0 to 4095 apart; 4096 would read back as 0. The squares cover 12/16 of the
// width, so they fit beside each other.
constexpr int numberBits = 12;

// The squares of the number: 1/16 of the width each, along the top.
int squareSide(QSize size) { return size.width() / 16; }

// A fixed field of grain, twice as wide as the picture, so each frame can show it
// moved by a few pixels without the cost of new noise.
const QImage &grain(QSize size)
{
    // Kept between calls for one size at a time: a call with another size replaces the image
    // behind the reference returned earlier.
    static QImage field;
    if (field.size() != QSize(size.width() * 2, size.height())) {
        field = QImage(size.width() * 2, size.height(), QImage::Format_RGB32);
        std::uint32_t state = 12345;
        for (int y = 0; y < field.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(field.scanLine(y));
            for (int x = 0; x < field.width(); ++x) {
                state = state * 1664525u + 1013904223u;
                const int level = 64 + int(state >> 25); // 64 … 191, away from the squares' black and white
                line[x] = qRgb(level, (level + x) & 0xff, (level + y) & 0xff);
            }
        }
    }
    return field;
}

} // namespace

QImage numberedPicture(int number, QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    const QImage &field = grain(size);
    // The shift stays below the width for numbers from zero up, so a row copied from there ends
    // inside the double-wide field. At width 640, number 5 starts at pixel 35 and number 92 at 644
    // % 640 = 4.
    const int shift = (number * 7) % size.width();
    for (int y = 0; y < size.height(); ++y)
        std::memcpy(picture.scanLine(y), field.constScanLine(y) + shift * 4, size_t(size.width()) * 4);
    const int side = squareSide(size);
    for (int bit = 0; bit < numberBits; ++bit) {
        const QRgb colour = (number >> bit) & 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        for (int y = 0; y < side; ++y) {
            auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
            std::fill(line + bit * side, line + (bit + 1) * side, colour);
        }
    }
    return picture;
}

MirrorFrame numberedFrame(int number, QSize size, HostTime captureTime)
{
    return MirrorFrame{numberedPicture(number, size), captureTime};
}

int pictureNumber(const QImage &picture)
{
    const int side = squareSide(picture.size());
    int number = 0;
    for (int bit = 0; bit < numberBits; ++bit) {
        // Samples the middle of a square, away from edges that compression blurs. At width 640 a
        // side is 40, so bit 2 is read at (100, 20). A grey from 41 to 214 is neither colour and
        // makes the whole number unreadable.
        const int grey = qGray(picture.pixel(bit * side + side / 2, side / 2));
        if (grey > 40 && grey < 215)
            return -1;
        if (grey >= 215)
            number |= 1 << bit;
    }
    return number;
}

std::optional<MovieFacts> readMovie(const QString &path)
{
    FormatContextPtr format = openInput(path);
    if (!format)
        return std::nullopt;
    const int index = firstStreamOf(*format, AVMEDIA_TYPE_VIDEO);
    if (index < 0)
        return std::nullopt;
    const AVStream &stream = *format->streams[index];
    MovieFacts facts;
    facts.codecName = QString::fromUtf8(avcodec_get_name(stream.codecpar->codec_id));
    facts.profile = stream.codecpar->profile;
    facts.size = QSize(stream.codecpar->width, stream.codecpar->height);
    PacketPtr packet(av_packet_alloc());
    std::int64_t end = 0;
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index == index) {
            const double seconds = double(packet->pts) * av_q2d(stream.time_base);
            facts.videoBytes += packet->size;
            facts.frameSeconds.append(seconds);
            if (packet->flags & AV_PKT_FLAG_KEY)
                facts.keyFrameSeconds.append(seconds);
            // Packets come in decoding order, so the last one read need not be shown last. The
            // largest end gives the duration, and the frame times are sorted after the loop for
            // the same reason.
            end = std::max(end, packet->pts + packet->duration);
        }
        av_packet_unref(packet.get());
    }
    std::sort(facts.frameSeconds.begin(), facts.frameSeconds.end());
    facts.durationSeconds = double(end) * av_q2d(stream.time_base);
    return facts;
}

QList<QImage> decodeMovieFrames(const QString &path)
{
    QList<QImage> frames;
    FormatContextPtr format = openInput(path);
    if (!format)
        return frames;
    const int index = firstStreamOf(*format, AVMEDIA_TYPE_VIDEO);
    if (index < 0)
        return frames;
    CodecContextPtr decoder = openDecoder(*format->streams[index]);
    if (!decoder)
        return frames;
    ScalerPtr scaler;
    decodeFrames(*format, index, *decoder, [&](const AVFrame &frame) {
        QImage image(frame.width, frame.height, QImage::Format_RGB32);
        // sws_getCachedContext either returns the context it is given or frees it and makes
        // another, so the ScalerPtr must let go of it first and then own the result.
        scaler.reset(sws_getCachedContext(scaler.release(), frame.width, frame.height, AVPixelFormat(frame.format),
                                          frame.width, frame.height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
                                          nullptr, nullptr));
        uint8_t *target[] = {image.bits()};
        const int stride[] = {int(image.bytesPerLine())};
        sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, target, stride);
        frames.append(image);
        return true;
    });
    return frames;
}

QByteArray unfinishedMovie(const QString &scratch, HostTime firstFrame, double seconds, QSize size)
{
    const QString path = scratch + QStringLiteral("/writing.mov");
    VideoWriter writer;
    if (!writer.startRecording(path, size.width(), size.height()).ok())
        return {};
    int number = 0;
    // Adding 1/15 repeatedly can land just under `seconds`; the small margin keeps one second at
    // 15 frames instead of 16.
    for (double at = 0; at < seconds - 1e-9; at += 1.0 / 15)
        writer.append(numberedFrame(number++, size, firstFrame + hostTimeForSeconds(at)));
    // Read while `writer` is still alive, because its end removes the file.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
} // the writer ends unfinished, and takes its file with it

} // namespace quillora::test
