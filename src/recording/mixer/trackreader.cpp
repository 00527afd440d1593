/*
 * Turns one media file into a stream of interleaved stereo floats that the caller pulls. `open`
 * sets up the demuxer and decoder; `read` copies out of m_pending and calls `decodeMore` each time
 * that runs dry. `decodeMore` moves packets into the decoder and frames out of it until `convert`
 * has left samples in m_pending. The end comes in two stages: m_inputEnded once the packets are
 * used up, then m_drained once the decoder is empty and the resampler has been flushed.
 */
#include "recording/mixer/trackreader.h"

#include "recording/mixer/mediainput.h"

#include <algorithm>
#include <cstring>

namespace quillora {
namespace {

using namespace ffmpeg;

Failure<MediaError> failed(MediaError::Kind kind, const QString &path, int code)
{
    return Failure{MediaError{kind, path, errorText(code)}};
}

} // namespace

TrackReader::TrackReader(TrackReader &&) noexcept = default;
TrackReader &TrackReader::operator=(TrackReader &&) noexcept = default;
TrackReader::~TrackReader() = default;

Result<std::optional<TrackReader>, MediaError> TrackReader::open(const QString &path)
{
    auto opened = openMediaInput(path);
    if (!opened)
        return Failure{opened.error()};
    TrackReader reader;
    reader.m_path = path;
    reader.m_format = std::move(opened).value();

    const AVCodec *codec = nullptr;
    reader.m_streamIndex = av_find_best_stream(reader.m_format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    // Having no audio stream is a normal outcome and gives an empty optional; other negative
    // codes, such as a missing decoder, are errors.
    if (reader.m_streamIndex == AVERROR_STREAM_NOT_FOUND)
        return std::optional<TrackReader>();
    if (reader.m_streamIndex < 0)
        return failed(MediaError::Kind::Codec, path, reader.m_streamIndex);
    if (containerSeconds(*reader.m_format) <= 0)
        return std::optional<TrackReader>();

    reader.m_decoder.reset(avcodec_alloc_context3(codec));
    reader.m_packet.reset(av_packet_alloc());
    reader.m_frame.reset(av_frame_alloc());
    if (!reader.m_decoder || !reader.m_packet || !reader.m_frame)
        return failed(MediaError::Kind::Decode, path, AVERROR(ENOMEM));
    const AVStream &stream = *reader.m_format->streams[reader.m_streamIndex];
    // The decoder takes its sample rate, layout and codec setup data from the stream, so this must
    // come before avcodec_open2.
    if (const int copied = avcodec_parameters_to_context(reader.m_decoder.get(), stream.codecpar); copied < 0)
        return failed(MediaError::Kind::Codec, path, copied);
    if (const int codecOpened = avcodec_open2(reader.m_decoder.get(), codec, nullptr); codecOpened < 0)
        return failed(MediaError::Kind::Codec, path, codecOpened);
    return std::optional<TrackReader>(std::move(reader));
}

Result<long, MediaError> TrackReader::read(float *out, long frames)
{
    long done = 0;
    while (done < frames) {
        // Counted in frames, while m_pendingRead counts samples: 2048 floats pending with 512 read
        // leave 768 frames.
        const size_t available = (m_pending.size() - m_pendingRead) / channelCount;
        if (available > 0) {
            const size_t count = std::min(available, size_t(frames - done));
            std::memcpy(out + done * channelCount, m_pending.data() + m_pendingRead, count * channelCount * sizeof(float));
            m_pendingRead += count * channelCount;
            done += long(count);
            continue;
        }
        // Tested only after m_pending is used up, because the last flush sets m_drained and may
        // also leave samples to hand out.
        if (m_drained)
            break;
        // `decodeMore` returns at once unless m_pending is empty, so the spent samples have to go
        // first.
        m_pending.clear();
        m_pendingRead = 0;
        if (auto decoded = decodeMore(); !decoded)
            return Failure{decoded.error()};
    }
    return done;
}

// Decodes until some converted frames are pending, or the file has ended and the
// resampler has given back what it held.
Result<void, MediaError> TrackReader::decodeMore()
{
    // One frame may not be enough: the resampler can hold back its input and give no output yet,
    // so this goes round until something is pending.
    while (m_pending.empty() && !m_drained) {
        const int received = avcodec_receive_frame(m_decoder.get(), m_frame.get());
        if (received >= 0) {
            auto converted = convert(m_frame.get());
            av_frame_unref(m_frame.get());
            // The frame is released before the result is looked at, so a failed conversion does
            // not keep its buffers.
            if (!converted)
                return converted;
            continue;
        }
        if (received == AVERROR_EOF) {
            // Set before the flush so the loop ends even if the resampler gives nothing back.
            // Without a resampler no frame was ever decoded, and there is nothing to flush.
            m_drained = true;
            return m_resampler ? convert(nullptr) : Result<void, MediaError>();
        }
        if (received != AVERROR(EAGAIN))
            return failed(MediaError::Kind::Decode, m_path, received);
        if (m_inputEnded)
            continue;

        const int read = av_read_frame(m_format.get(), m_packet.get());
        if (read == AVERROR_EOF) {
            m_inputEnded = true;
            // A null packet makes the decoder give up the frames it still holds; later rounds
            // receive them until it reports AVERROR_EOF. That same code here means it was flushed
            // already.
            if (const int flushed = avcodec_send_packet(m_decoder.get(), nullptr); flushed < 0 && flushed != AVERROR_EOF)
                return failed(MediaError::Kind::Decode, m_path, flushed);
            continue;
        }
        if (read < 0)
            return failed(MediaError::Kind::Decode, m_path, read);
        int sent = 0;
        // Packets of other streams are read and dropped. The result is kept in `sent` so the
        // packet is unreferenced before any return.
        if (m_packet->stream_index == m_streamIndex)
            sent = avcodec_send_packet(m_decoder.get(), m_packet.get());
        av_packet_unref(m_packet.get());
        // Packets the decoder calls invalid are skipped, as FFmpeg's own tool does.
        if (sent < 0 && sent != AVERROR_INVALIDDATA)
            return failed(MediaError::Kind::Decode, m_path, sent);
    }
    return {};
}

Result<void, MediaError> TrackReader::configureResampler(const AVFrame &frame)
{
    AVChannelLayout input{};
    // A stream that names only its channel count gets the usual layout for it.
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&input, frame.ch_layout.nb_channels);
    else if (const int copied = av_channel_layout_copy(&input, &frame.ch_layout); copied < 0)
        return failed(MediaError::Kind::Decode, m_path, copied);
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext *raw = nullptr;
    int result = swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_FLT, sampleRateHz, &input,
                                     static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
    // Owned before `result` is checked, so each return below frees the context.
    ResamplerPtr resampler(raw);
    // A microphone heard in mono goes to both channels as loud as it was, where the
    // usual up-mix would lower it by 3 dB.
    if (result >= 0 && input.nb_channels == 1) {
        // One row for each output channel and one column for the single input, hence a stride of
        // 1. A custom matrix has to be set before swr_init.
        const double bothChannels[2] = {1.0, 1.0};
        result = swr_set_matrix(resampler.get(), bothChannels, 1);
    }
    // The resampler holds its own copy of the layout by now, so this one is released whether or
    // not the setup worked.
    av_channel_layout_uninit(&input);
    if (result >= 0)
        result = swr_init(resampler.get());
    if (result < 0)
        return failed(MediaError::Kind::Decode, m_path, result);
    // Stored only once initialised: a non-null m_resampler is what tells `convert` and
    // `decodeMore` that it is ready.
    m_resampler = std::move(resampler);
    return {};
}

Result<void, MediaError> TrackReader::convert(const AVFrame *frame)
{
    // Capture files keep one format throughout; the resampler is set up from the first frame.
    if (!m_resampler) {
        if (!frame)
            return {};
        if (auto configured = configureResampler(*frame); !configured)
            return configured;
    }
    // A null frame with a count of 0 asks the resampler for the samples it still holds.
    const int inputCount = frame ? frame->nb_samples : 0;
    const int capacity = swr_get_out_samples(m_resampler.get(), inputCount);
    if (capacity < 0)
        return failed(MediaError::Kind::Decode, m_path, capacity);
    // The capacity is an upper bound that includes samples held from earlier calls: 1024 frames at
    // 44.1 kHz become about 1115 at 48 kHz. The extra frame keeps the buffer from being empty when
    // the bound is 0. One output pointer is enough because the format is interleaved.
    m_pending.resize(size_t(capacity + 1) * channelCount);
    auto *output = reinterpret_cast<uint8_t *>(m_pending.data());
    const int written = swr_convert(m_resampler.get(), &output, capacity + 1,
                                    frame ? const_cast<const uint8_t **>(frame->extended_data) : nullptr, inputCount);
    if (written < 0)
        return failed(MediaError::Kind::Decode, m_path, written);
    // Cut to what was really written; a count of 0 leaves m_pending empty, which sends
    // `decodeMore` round again.
    m_pending.resize(size_t(written) * channelCount);
    return {};
}

} // namespace quillora
