/*
 * Writes captured float samples into a CAF container through FFmpeg's muxer. The opening function
 * checks the format, describes one PCM stream, opens the output and writes the header; only then
 * does it hand the format context and one reusable packet to the writer. Each write wraps the
 * caller's buffer in that packet and flushes it, and finishing writes the trailer and drops the
 * context. That context being null is the mark of a closed writer.
 */
#include "recording/capture/capturefilewriter.h"

#include "recording/privateoutput.h"
#include "transcription/ffmpeghandles.h"

namespace quillora {
namespace {

using namespace ffmpeg;

class CafWriter final : public CaptureFileWriter {
public:
    CafWriter(QString path, OutputFormatContextPtr format, PacketPtr packet, int channelCount)
        : m_path(std::move(path)), m_format(std::move(format)), m_packet(std::move(packet)), m_channelCount(channelCount)
    {
    }
    // Dropping an unfinished writer still completes its file; after an explicit finish this does
    // nothing.
    ~CafWriter() override { finish(); }

    Result<void, CaptureFileError> write(std::span<const float> interleaved) override
    {
        if (!m_format)
            return failure(AVERROR(EBADF));
        // Samples are counted per frame: 8192 floats of stereo are 4096 frames. Less than one
        // whole frame writes nothing and counts as success.
        const auto frames = std::int64_t(interleaved.size() / size_t(m_channelCount));
        if (frames == 0)
            return {};
        // The packet only points at the caller's samples; writing copies nothing.
        m_packet->data = reinterpret_cast<uint8_t *>(const_cast<float *>(interleaved.data()));
        // The size is in bytes: 4096 stereo frames take 4096 * 2 * 4 = 32768.
        m_packet->size = int(frames * m_channelCount * std::int64_t(sizeof(float)));
        m_packet->stream_index = 0;
        // Timestamps count frames from the start of the file, as the stream's time base is one
        // frame.
        m_packet->pts = m_packet->dts = m_nextFrame;
        m_packet->duration = frames;
        int result = av_write_frame(m_format.get(), m_packet.get());
        if (result >= 0) {
            // The muxer may only have filled FFmpeg's buffer, so a full disk can first show here,
            // in the I/O context's error after the flush.
            avio_flush(m_format->pb);
            result = m_format->pb->error;
        }
        if (result < 0)
            return failure(result);
        // The position moves on only after a successful write.
        m_nextFrame += frames;
        return {};
    }

    void finish() override
    {
        if (!m_format)
            return;
        // Writes the data chunk's size; a failure leaves the open size, which still reads.
        av_write_trailer(m_format.get());
        // With the context gone, a later write fails with EBADF and a second finish returns at
        // once.
        m_format.reset();
    }

private:
    Failure<CaptureFileError> failure(int code) const
    {
        return Failure{CaptureFileError{CaptureFileError::Kind::Write, m_path, errorText(code)}};
    }

    QString m_path;
    OutputFormatContextPtr m_format;
    PacketPtr m_packet;
    int m_channelCount;
    std::int64_t m_nextFrame = 0;
};

Failure<CaptureFileError> notCreated(const QString &path, QString reason)
{
    return Failure{CaptureFileError{CaptureFileError::Kind::Create, path, std::move(reason)}};
}

} // namespace

Result<std::unique_ptr<CaptureFileWriter>, CaptureFileError> openCafWriter(const QString &path, CaptureFormat format)
{
    if (format.sampleRateHz <= 0 || format.channelCount <= 0)
        return notCreated(path, errorText(AVERROR(EINVAL)));
    AVFormatContext *raw = nullptr;
    if (const int allocated = avformat_alloc_output_context2(&raw, nullptr, "caf", nullptr); allocated < 0)
        return notCreated(path, errorText(allocated));
    // The handle takes ownership straight away, so the early returns below release the context.
    OutputFormatContextPtr context(raw);

    AVStream *stream = avformat_new_stream(context.get(), nullptr);
    PacketPtr packet(av_packet_alloc());
    if (!stream || !packet)
        return notCreated(path, errorText(AVERROR(ENOMEM)));
    AVCodecParameters &parameters = *stream->codecpar;
    parameters.codec_type = AVMEDIA_TYPE_AUDIO;
    parameters.codec_id = AV_CODEC_ID_PCM_F32LE;
    parameters.sample_rate = format.sampleRateHz;
    av_channel_layout_default(&parameters.ch_layout, format.channelCount);
    parameters.bits_per_coded_sample = 32;
    parameters.block_align = format.channelCount * int(sizeof(float));
    // One tick lasts one frame, the unit in which the writer counts pts and duration.
    stream->time_base = AVRational{1, format.sampleRateHz};

    // A call's sound is the user's alone.
    if (const int opened = openPrivateOutput(&context->pb, path); opened < 0)
        return notCreated(path, errorText(opened));
    if (const int written = avformat_write_header(context.get(), nullptr); written < 0)
        return notCreated(path, errorText(written));
    // Sends the header to the system now, before the first buffer arrives.
    avio_flush(context->pb);
    return std::unique_ptr<CaptureFileWriter>(
        std::make_unique<CafWriter>(path, std::move(context), std::move(packet), format.channelCount));
}

} // namespace quillora
