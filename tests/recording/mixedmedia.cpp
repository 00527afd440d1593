/*
 * Makes small media files with the ffmpeg tool and reads files back through the FFmpeg libraries,
 * so that tests can compare what went in with what came out. The writers put a measurable mark
 * into the media, a tone of known pitch or a brightness that counts frames, and the readers
 * recover it from decoded samples and pictures or look at the packets undecoded. The readers open
 * the file anew on each call and give an empty result when it can't be opened or lacks the stream
 * asked for.
 */
#include "mixedmedia.h"

#include "mediareading.h"
#include "transcription/ffmpeghandles.h"
#include "transcription/generatedmedia.h"

extern "C" {
#include <libavutil/display.h>
}

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace quillora::test {

using namespace ffmpeg;

void writeToneCaf(const QString &path, double frequencyHz, double amplitude, double seconds, int channels,
                  int sampleRateHz)
{
    // aevalsrc takes one expression per channel, separated by bars: 440 Hz at 0.25 in stereo
    // becomes 0.25*sin(2*PI*440*t)|0.25*sin(2*PI*440*t).
    const QString wave = QStringLiteral("%1*sin(2*PI*%2*t)").arg(amplitude).arg(frequencyHz);
    QStringList perChannel;
    for (int i = 0; i < channels; ++i)
        perChannel << wave;
    generateMedia(path, {"-f", "lavfi", "-i",
                         QStringLiteral("aevalsrc=%1:s=%2:d=%3").arg(perChannel.join(u'|')).arg(sampleRateHz).arg(seconds),
                         "-c:a", "pcm_f32le", "-f", "caf"});
}

void writeEmptyCaf(const QString &path)
{
    generateMedia(path, {"-f", "lavfi", "-i", "anullsrc=r=48000:cl=mono", "-t", "0", "-c:a", "pcm_f32le", "-f", "caf"});
}

void writeNumberedMovie(const QString &path, double seconds, int rotationDegrees)
{
    // Frame 5 gets luma 16 + 3 × 5 = 31, and -qp 0 codes without loss, so the number survives.
    // Frame 79 gets 253 and is the last whose value fits a byte, which limits numbered movies to 8
    // s. Without scene-cut key frames, the key frames fall at 0, 25, 50 and so on.
    const QStringList encode{"-f", "lavfi", "-i",
                             QStringLiteral("color=c=black:s=64x64:r=10:d=%1,format=yuv420p,geq=lum='16+3*N':cb=128:cr=128").arg(seconds),
                             "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "25", "-keyint_min", "25",
                             "-sc_threshold", "0", "-qp", "0", "-f", "mov"};
    if (rotationDegrees == 0) {
        generateMedia(path, encode);
        return;
    }
    // FFmpeg's tool sets a display matrix only when it copies a stream.
    QTemporaryDir folder;
    // The upright movie lives in the temporary folder, which is removed on return, after the copy
    // has been made.
    const QString upright = folder.filePath(QStringLiteral("upright.mov"));
    generateMedia(upright, encode);
    generateMedia(path, {"-i", upright, "-c", "copy", "-metadata:s:v:0",
                         QStringLiteral("rotate=%1").arg(rotationDegrees), "-f", "mov"});
}

void writeToneM4a(const QString &path, double seconds)
{
    generateMedia(path, {"-f", "lavfi", "-i", QStringLiteral("aevalsrc=0.25*sin(2*PI*440*t):s=48000:d=%1").arg(seconds),
                         "-c:a", "aac", "-b:a", "128k", "-f", "ipod"});
}

long DecodedAudio::firstLoudFrame(float threshold) const
{
    for (size_t i = 0; i < samples.size(); ++i) {
        // Samples are interleaved, so the index is divided down to a frame: sample 7 of a stereo
        // file lies in frame 3.
        if (std::fabs(samples[i]) > threshold)
            return long(i) / channelCount;
    }
    return -1;
}

float DecodedAudio::peak(int channel, double fromSeconds, double toSeconds) const
{
    // Times outside the file are cut to its ends, and an empty span gives 0. At 48000 Hz, 0.5 to 1
    // s covers frames 24000 to 47999.
    const long first = std::max(0L, long(fromSeconds * sampleRateHz));
    const long last = std::min(frameCount(), long(toSeconds * sampleRateHz));
    float largest = 0;
    for (long frame = first; frame < last; ++frame)
        largest = std::max(largest, std::fabs(samples[size_t(frame * channelCount + channel)]));
    return largest;
}

double DecodedAudio::toneFrequencyHz(int channel, double fromSeconds, double toSeconds) const
{
    // Starts at frame 1 at the earliest, since each step looks back one frame.
    const long first = std::max(1L, long(fromSeconds * sampleRateHz));
    const long last = std::min(frameCount(), long(toSeconds * sampleRateHz));
    long crossings = 0;
    for (long frame = first; frame < last; ++frame) {
        const float before = samples[size_t((frame - 1) * channelCount + channel)];
        const float now = samples[size_t(frame * channelCount + channel)];
        // Zero counts as not negative, so passing from below through an exact 0 is one crossing,
        // and digital silence has none.
        crossings += (before < 0) != (now < 0);
    }
    // A tone crosses zero twice a period: 500 crossings in 0.5 s are 500 / 2 / 0.5 = 500 Hz.
    return last > first ? crossings / 2.0 / (double(last - first) / sampleRateHz) : 0;
}

std::optional<DecodedAudio> decodeAudio(const QString &path)
{
    FormatContextPtr format = openInput(path);
    if (!format)
        return std::nullopt;
    const int index = firstStreamOf(*format, AVMEDIA_TYPE_AUDIO);
    if (index < 0)
        return std::nullopt;
    const AVCodecParameters &parameters = *format->streams[index]->codecpar;
    DecodedAudio audio;
    audio.codecName = QString::fromLatin1(avcodec_get_name(parameters.codec_id));
    audio.profile = parameters.profile;
    audio.sampleRateHz = parameters.sample_rate;
    audio.channelCount = parameters.ch_layout.nb_channels;
    audio.bitRate = parameters.bit_rate;
    CodecContextPtr decoder = openDecoder(*format->streams[index]);
    if (!decoder)
        return std::nullopt;
    decodeFrames(*format, index, *decoder, [&audio](const AVFrame &frame) {
        for (int i = 0; i < frame.nb_samples; ++i) {
            for (int channel = 0; channel < audio.channelCount; ++channel) {
                // Planar frames hold one plane per channel, packed ones a single interleaved
                // plane, where sample 3 of channel 1 in stereo is element 7. Both end up
                // interleaved in `samples`. The data is read as float, so the decoder must deliver
                // a float format.
                const bool planar = av_sample_fmt_is_planar(AVSampleFormat(frame.format));
                const auto *data = reinterpret_cast<const float *>(frame.extended_data[planar ? channel : 0]);
                audio.samples.push_back(planar ? data[i] : data[i * audio.channelCount + channel]);
            }
        }
        return true;
    });
    return audio;
}

std::optional<FirstPicture> firstShownPicture(const QString &path)
{
    FormatContextPtr format = openInput(path);
    if (!format)
        return std::nullopt;
    const int index = firstStreamOf(*format, AVMEDIA_TYPE_VIDEO);
    if (index < 0)
        return std::nullopt;
    const AVStream &stream = *format->streams[index];
    CodecContextPtr decoder = openDecoder(stream);
    if (!decoder)
        return std::nullopt;
    std::optional<FirstPicture> picture;
    decodeFrames(*format, index, *decoder, [&](const AVFrame &frame) {
        double luma = 0;
        for (int y = 0; y < frame.height; ++y) {
            // Rows are linesize bytes apart, which can be more than the width because of padding.
            for (int x = 0; x < frame.width; ++x)
                luma += frame.data[0][y * frame.linesize[0] + x];
        }
        luma /= double(frame.width) * frame.height;
        const std::int64_t pts = frame.best_effort_timestamp;
        // Undoes the writer's 16 + 3 × n: an average of 31 gives (31 - 16) / 3 = 5. Rounding
        // absorbs an error of less than 1.5 in brightness.
        picture = FirstPicture{double(pts) * av_q2d(stream.time_base), int(std::lround((luma - 16) / 3))};
        // Ends the decoding; decoders hand out frames in display order, so one is enough.
        return false;
    });
    return picture;
}

std::optional<double> firstPacketSeconds(const QString &path, bool video)
{
    FormatContextPtr format = openInput(path);
    if (!format)
        return std::nullopt;
    const int index = firstStreamOf(*format, video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO);
    PacketPtr packet(av_packet_alloc());
    while (index >= 0 && av_read_frame(format.get(), packet.get()) >= 0) {
        // Packets marked for discarding, such as those an edit list cuts off, are not presented,
        // so they don't count as the start.
        if (packet->stream_index == index && !(packet->flags & AV_PKT_FLAG_DISCARD))
            return double(packet->pts) * av_q2d(format->streams[index]->time_base);
        av_packet_unref(packet.get());
    }
    return std::nullopt;
}

QList<QByteArray> packetPayloads(const QString &path, bool video)
{
    QList<QByteArray> payloads;
    FormatContextPtr format = openInput(path);
    if (!format)
        return payloads;
    const int index = firstStreamOf(*format, video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO);
    PacketPtr packet(av_packet_alloc());
    while (index >= 0 && av_read_frame(format.get(), packet.get()) >= 0) {
        // The bytes are copied, since the unref below gives up the packet's buffer. Unlike
        // firstPacketSeconds, this keeps packets marked for discarding.
        if (packet->stream_index == index)
            payloads.append(QByteArray(reinterpret_cast<const char *>(packet->data), packet->size));
        av_packet_unref(packet.get());
    }
    return payloads;
}

std::optional<double> displayRotation(const QString &path)
{
    FormatContextPtr format = openInput(path);
    if (!format)
        return std::nullopt;
    const int index = firstStreamOf(*format, AVMEDIA_TYPE_VIDEO);
    if (index < 0)
        return std::nullopt;
    size_t size = 0;
    const uint8_t *matrix = av_stream_get_side_data(format->streams[index], AV_PKT_DATA_DISPLAYMATRIX, &size);
    // The matrix is 3 × 3 of 32-bit integers, 36 bytes; shorter data would be read past its end.
    if (!matrix || size < 9 * sizeof(int32_t))
        return std::nullopt;
    // The angle is in degrees counterclockwise.
    return av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
}

} // namespace quillora::test
