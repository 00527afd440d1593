/*
 * Reads a recorded capture file back into plain samples and measures them, so tests can check what
 * was really written. The samples from readCaptureFile go to loudSpan, which finds where the sound
 * lies, and that span goes to toneFrequencyHz, which estimates its pitch. Two further helpers
 * count this process's threads and open descriptors through /proc/self.
 */
#include "capturefile.h"

#include "transcription/ffmpeghandles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>

namespace quillora::test {

// Any failure is reported to the running test as well as returned as nullopt, so callers need not
// explain it again.
std::optional<CaptureFileContents> readCaptureFile(const QString &path)
{
    using namespace ffmpeg;
    AVFormatContext *raw = nullptr;
    // The explicit protocol keeps FFmpeg from taking a colon in the path for a protocol name.
    const QByteArray url = "file:" + QFile::encodeName(path);
    if (const int opened = avformat_open_input(&raw, url.constData(), nullptr, nullptr); opened < 0) {
        ADD_FAILURE() << path.toStdString() << ": " << errorText(opened).toStdString();
        return std::nullopt;
    }
    FormatContextPtr format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0 || format->nb_streams != 1) {
        ADD_FAILURE() << path.toStdString() << " does not hold one stream";
        return std::nullopt;
    }
    const AVCodecParameters &parameters = *format->streams[0]->codecpar;
    CaptureFileContents contents;
    contents.containerName = QString::fromLatin1(format->iformat->name);
    contents.codecName = QString::fromLatin1(avcodec_get_name(parameters.codec_id));
    contents.sampleRateHz = parameters.sample_rate;
    contents.channelCount = parameters.ch_layout.nb_channels;
    // The loop below copies packet bytes as floats without a decoder, which holds only for 32-bit
    // little-endian float PCM.
    if (parameters.codec_id != AV_CODEC_ID_PCM_F32LE) {
        ADD_FAILURE() << path.toStdString() << " holds " << contents.codecName.toStdString();
        return std::nullopt;
    }
    PacketPtr packet(av_packet_alloc());
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        const auto *samples = reinterpret_cast<const float *>(packet->data);
        // Sizes are in bytes: a 4096-byte packet adds 1024 interleaved samples, or 512 frames in
        // stereo.
        contents.samples.insert(contents.samples.end(), samples, samples + packet->size / int(sizeof(float)));
        av_packet_unref(packet.get());
    }
    return contents;
}

// Measures the first channel in 10 ms windows, 480 frames at 48 kHz; a shorter remainder at the
// end is ignored. The threshold is compared with each window's RMS, not its peak: a sine of
// amplitude 0.25 has an RMS of about 0.18.
std::optional<LoudSpan> loudSpan(const CaptureFileContents &contents, float threshold)
{
    const long window = contents.sampleRateHz / 100;
    std::optional<LoudSpan> span;
    for (long first = 0; first + window <= contents.frameCount(); first += window) {
        double energy = 0;
        for (long frame = first; frame < first + window; ++frame) {
            const float sample = contents.samples[size_t(frame * contents.channelCount)];
            energy += double(sample) * sample;
        }
        if (std::sqrt(energy / double(window)) < threshold)
            continue;
        const double start = double(first) / contents.sampleRateHz;
        const double end = double(first + window) / contents.sampleRateHz;
        if (!span)
            span = LoudSpan{start, end};
        // Quiet gaps stay inside the span: loud windows at 0.50 s and 0.90 s alone give 0.50 to
        // 0.91.
        span->endSeconds = end;
    }
    return span;
}

// A tone changes sign twice per period, so 880 crossings in one second give 440 Hz. Only the first
// channel is read, and a span without length gives 0.
double toneFrequencyHz(const CaptureFileContents &contents, const LoudSpan &span)
{
    const long first = long(span.startSeconds * contents.sampleRateHz);
    const long last = std::min(contents.frameCount(), long(span.endSeconds * contents.sampleRateHz));
    long crossings = 0;
    for (long frame = first + 1; frame < last; ++frame) {
        const float before = contents.samples[size_t((frame - 1) * contents.channelCount)];
        const float now = contents.samples[size_t(frame * contents.channelCount)];
        // Zero counts as positive, so a sample of exactly 0 between two signs makes one crossing,
        // not two.
        crossings += (before < 0) != (now < 0);
    }
    const double seconds = double(last - first) / contents.sampleRateHz;
    return seconds > 0 ? crossings / 2.0 / seconds : 0;
}

// Linux keeps at most 15 characters of a thread's name, so a longer prefix matches nothing.
int threadsNamed(const QString &prefix)
{
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).trimmed().startsWith(prefix))
            ++count;
    }
    return count;
}

int openDescriptorsOf(const QString &path)
{
    int count = 0;
    // The links in /proc/self/fd hold resolved paths, so the path is resolved too. It must still
    // exist, or this is empty.
    const QString wanted = QFileInfo(path).canonicalFilePath();
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString &descriptor : descriptors.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        if (QFileInfo(descriptors.filePath(descriptor)).symLinkTarget() == wanted)
            ++count;
    }
    return count;
}

} // namespace quillora::test
