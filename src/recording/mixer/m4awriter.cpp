/*
 * Gathers interleaved floats in one reused planar frame, encodes it as AAC each time it is full,
 * and hands the packets to the muxer. The calls go in the order `create`, `open`, any number of
 * `write`, then `finish` once; `create` touches no file, and the file is complete only after
 * `finish` succeeds. `write` and `finish` share the count of gathered frames and the running
 * timestamp, which `sendPending` moves on.
 */
#include "recording/mixer/m4awriter.h"

#include "recording/privateoutput.h"

#include <QFile>

namespace quillora {
namespace {

using namespace ffmpeg;

Failure<M4aWriteError> createFailed(int code) { return Failure{M4aWriteError{M4aWriteError::Kind::Create, errorText(code)}}; }
Failure<M4aWriteError> writeFailed(int code) { return Failure{M4aWriteError{M4aWriteError::Kind::Write, errorText(code)}}; }

} // namespace

Result<std::unique_ptr<M4aWriter>, M4aWriteError> M4aWriter::create(int sampleRateHz, int channelCount,
                                                                    std::int64_t bitRate)
{
    // The constructor is private, out of reach of `make_unique`. The writer owns each FFmpeg
    // object from here on, so an early return releases what was made so far.
    std::unique_ptr<M4aWriter> writer(new M4aWriter());
    writer->m_channelCount = channelCount;

    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec)
        return createFailed(AVERROR_ENCODER_NOT_FOUND);
    writer->m_encoder.reset(avcodec_alloc_context3(codec));
    AVFormatContext *muxer = nullptr;
    if (const int allocated = avformat_alloc_output_context2(&muxer, nullptr, "ipod", nullptr); allocated < 0)
        return createFailed(allocated);
    writer->m_muxer.reset(muxer);
    writer->m_frame.reset(av_frame_alloc());
    writer->m_packet.reset(av_packet_alloc());
    if (!writer->m_encoder || !writer->m_frame || !writer->m_packet)
        return createFailed(AVERROR(ENOMEM));

    AVCodecContext &encoder = *writer->m_encoder;
    // Planar: one array for each channel, which is why `write` has to pull the interleaved samples
    // apart.
    encoder.sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder.sample_rate = sampleRateHz;
    av_channel_layout_default(&encoder.ch_layout, channelCount);
    encoder.bit_rate = bitRate;
    encoder.profile = FF_PROFILE_AAC_LOW;
    // One tick is one sample, so timestamps count frames: at 48000 Hz, 1024 stands for about 21.3
    // ms.
    encoder.time_base = AVRational{1, sampleRateHz};
    encoder.flags |= AV_CODEC_FLAG_GLOBAL_HEADER; // the M4A muxer keeps the codec setup in its header
    if (const int opened = avcodec_open2(&encoder, codec, nullptr); opened < 0)
        return createFailed(opened);

    writer->m_stream = avformat_new_stream(muxer, nullptr);
    if (!writer->m_stream)
        return createFailed(AVERROR(ENOMEM));
    // Has to follow `avcodec_open2`, which makes the codec setup the muxer's header needs.
    if (const int copied = avcodec_parameters_from_context(writer->m_stream->codecpar, &encoder); copied < 0)
        return createFailed(copied);
    writer->m_stream->time_base = encoder.time_base;

    AVFrame &frame = *writer->m_frame;
    frame.format = AV_SAMPLE_FMT_FLTP;
    frame.sample_rate = sampleRateHz;
    // The encoder's frame size is known only once it is open.
    frame.nb_samples = encoder.frame_size;
    if (const int copied = av_channel_layout_copy(&frame.ch_layout, &encoder.ch_layout); copied < 0)
        return createFailed(copied);
    if (const int allocated = av_frame_get_buffer(&frame, 0); allocated < 0)
        return createFailed(allocated);
    return writer;
}

M4aWriter::~M4aWriter() = default;

Result<void, M4aWriteError> M4aWriter::open(const QString &path)
{
    if (const int opened = openPrivateOutput(&m_muxer->pb, path); opened < 0)
        return writeFailed(opened);
    m_muxer->url = av_strdup(("file:" + QFile::encodeName(path)).constData()); // the muxer checks the name's extension
    if (const int written = avformat_write_header(m_muxer.get(), nullptr); written < 0)
        return writeFailed(written);
    return {};
}

Result<void, M4aWriteError> M4aWriter::write(std::span<const float> interleaved)
{
    const int frameSize = m_encoder->frame_size;
    // Rounds down to whole frames: 7 floats in stereo count as 3 frames.
    const size_t total = interleaved.size() / size_t(m_channelCount);
    for (size_t done = 0; done < total;) {
        // The encoder may still hold the buffer sent last; in that case this swaps in a copy,
        // keeping the samples gathered so far.
        if (const int writable = av_frame_make_writable(m_frame.get()); writable < 0)
            return writeFailed(writable);
        // With a frame size of 1024 and 1000 frames pending, a block of 3000 is taken as 24, 1024,
        // 1024 and 928, and the last 928 stay pending.
        const size_t count = std::min(total - done, size_t(frameSize - m_pendingFrames));
        for (int channel = 0; channel < m_channelCount; ++channel) {
            auto *plane = reinterpret_cast<float *>(m_frame->extended_data[channel]) + m_pendingFrames;
            // In stereo with `done` at 24, channel 1 starts at float 49.
            const float *source = interleaved.data() + done * size_t(m_channelCount) + size_t(channel);
            for (size_t i = 0; i < count; ++i)
                plane[i] = source[i * size_t(m_channelCount)];
        }
        m_pendingFrames += int(count);
        done += count;
        if (m_pendingFrames == frameSize) {
            if (auto sent = sendPending(); !sent)
                return sent;
        }
    }
    return {};
}

Result<void, M4aWriteError> M4aWriter::finish()
{
    // The encoder takes a shorter last frame, so the file ends where the sound does.
    if (m_pendingFrames > 0) {
        if (auto sent = sendPending(); !sent)
            return sent;
    }
    // A null frame tells the encoder to give up the packets it holds back; it takes no more sound
    // after that.
    if (auto flushed = encodeFrame(nullptr); !flushed)
        return flushed;
    if (const int written = av_write_trailer(m_muxer.get()); written < 0)
        return writeFailed(written);
    // Buffered output keeps its write errors here. Read before closing, which sets `pb` to null.
    if (m_muxer->pb->error < 0)
        return writeFailed(m_muxer->pb->error);
    if (const int closed = avio_closep(&m_muxer->pb); closed < 0)
        return writeFailed(closed);
    return {};
}

Result<void, M4aWriteError> M4aWriter::sendPending()
{
    m_frame->nb_samples = m_pendingFrames;
    // Stamped before the count moves on: full frames of 1024 get 0, 1024, 2048.
    m_frame->pts = m_nextPts;
    m_nextPts += m_pendingFrames;
    auto encoded = encodeFrame(m_frame.get());
    // Back to the size the buffer was allocated for, as `finish` may have sent a shorter frame.
    m_frame->nb_samples = m_encoder->frame_size;
    m_pendingFrames = 0;
    return encoded;
}

Result<void, M4aWriteError> M4aWriter::encodeFrame(AVFrame *frame)
{
    if (const int sent = avcodec_send_frame(m_encoder.get(), frame); sent < 0)
        return writeFailed(sent);
    // One frame may give no packet or several. EAGAIN means the encoder wants more input, EOF that
    // it is drained.
    while (true) {
        const int received = avcodec_receive_packet(m_encoder.get(), m_packet.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            break;
        if (received < 0)
            return writeFailed(received);
        m_packet->stream_index = 0;
        // Writing the header may have changed the stream's time base from the one asked for in
        // `create`.
        av_packet_rescale_ts(m_packet.get(), m_encoder->time_base, m_stream->time_base);
        // Takes over the packet's data and leaves it blank, ready for the next round.
        if (const int written = av_interleaved_write_frame(m_muxer.get(), m_packet.get()); written < 0)
            return writeFailed(written);
    }
    if (m_muxer->pb && m_muxer->pb->error < 0)
        return writeFailed(m_muxer->pb->error);
    return {};
}

} // namespace quillora
