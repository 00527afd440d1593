/*
 * Reads the audio of a local media file through FFmpeg and hands it to a sink as runs of 16 kHz
 * mono floats. Packets go from the demuxer to the decoder, decoded frames to MonoResampler, and
 * its output to the sink. At the end of the file the decoder is drained first and the resampler
 * after it, as both can hold samples back. A sink that returns false sets a `stopped` flag shared
 * by all these steps, which ends the work early as a success, not an error.
 */
#include "transcription/mediadecoder.h"

#include "transcription/ffmpeghandles.h"

#include <QFileInfo>

extern "C" {
#include <libavutil/opt.h>
}

#include <cmath>

namespace quillora {
namespace {

using namespace ffmpeg;

Failure<MediaError> fail(MediaError::Kind kind, const QString &path, QString detail)
{
    return Failure{MediaError{kind, path, std::move(detail)}};
}

// Opens `path` as a local file only. The "file:" prefix keeps a path that looks like
// a URL ("http:…", "concat:…") from choosing another protocol, and the whitelist
// keeps playlist-like formats inside the file from reaching out to the network.
Result<FormatContextPtr, MediaError> openInput(const QString &path)
{
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext *raw = nullptr;
    const QByteArray url = "file:" + QFile::encodeName(path);
    const int opened = avformat_open_input(&raw, url.constData(), nullptr, &options);
    // FFmpeg leaves the options it did not use in the dictionary, so it is freed on success and
    // failure alike. A failed open has already released the context, so `raw` needs no cleanup.
    av_dict_free(&options);
    if (opened < 0)
        return fail(MediaError::Kind::Open, path, errorText(opened));
    FormatContextPtr format(raw);
    // Some containers do not describe their streams in a header; this reads ahead to fill in the
    // codec parameters that the stream choice and the decoder depend on.
    if (const int found = avformat_find_stream_info(format.get(), nullptr); found < 0)
        return fail(MediaError::Kind::Open, path, errorText(found));
    return format;
}

// Converts decoded frames of whatever rate, layout and sample format into 16 kHz mono
// floats. It is set up from the first frame and set up afresh if a stream changes its
// format part-way (some broadcast recordings do).
class MonoResampler {
public:
    MonoResampler() = default;
    // A channel layout can own heap memory that the destructor releases, so a member-wise copy
    // would release it twice.
    MonoResampler(const MonoResampler &) = delete;
    MonoResampler &operator=(const MonoResampler &) = delete;
    ~MonoResampler()
    {
        av_channel_layout_uninit(&m_frameLayout);
        av_channel_layout_uninit(&m_inputLayout);
    }

    // When the format changes, say from 48000 to 44100 Hz, the old resampler is drained first so
    // that its last samples reach the sink ahead of the new ones. If the sink stops during that
    // drain, the new frame is dropped. For the first frame there is no context yet, and flush does
    // nothing.
    Result<void, MediaError> push(const AVFrame &frame, const QString &path, const MediaDecoder::SampleSink &sink,
                                  bool &stopped)
    {
        if (!matches(frame)) {
            if (auto flushed = flush(path, sink, stopped); !flushed || stopped)
                return flushed;
            if (auto configured = configure(frame, path); !configured)
                return configured;
        }
        return convert(frame.extended_data, frame.nb_samples, path, sink, stopped);
    }

    // Drains the samples the resampler still holds back for its filter.
    Result<void, MediaError> flush(const QString &path, const MediaDecoder::SampleSink &sink, bool &stopped)
    {
        if (!m_context)
            return {};
        return convert(nullptr, 0, path, sink, stopped);
    }

private:
    bool matches(const AVFrame &frame) const
    {
        // The comparison uses the layout the decoder reported, not the one given to the resampler.
        // Where an unspecified layout was replaced by a default, the latter would differ on every
        // frame and force a new setup each time.
        return m_context && frame.sample_rate == m_inputRate && frame.format == m_inputFormat
            && av_channel_layout_compare(&frame.ch_layout, &m_frameLayout) == 0;
    }

    Result<void, MediaError> configure(const AVFrame &frame, const QString &path)
    {
        av_channel_layout_uninit(&m_frameLayout);
        av_channel_layout_uninit(&m_inputLayout);
        if (const int copied = av_channel_layout_copy(&m_frameLayout, &frame.ch_layout); copied < 0)
            return fail(MediaError::Kind::Convert, path, errorText(copied));
        // A stream that names only its channel count (plain WAV) gets the usual layout
        // for that count, so the mix to mono weighs the channels as FFmpeg's tool does.
        if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&m_inputLayout, frame.ch_layout.nb_channels);
        else if (const int copied = av_channel_layout_copy(&m_inputLayout, &frame.ch_layout); copied < 0)
            return fail(MediaError::Kind::Convert, path, errorText(copied));

        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        SwrContext *raw = nullptr;
        int result = swr_alloc_set_opts2(&raw, &mono, AV_SAMPLE_FMT_FLT, MediaDecoder::sampleRateHz, &m_inputLayout,
                                         static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
        // Ownership is taken before any check, so every return below frees the context.
        ResamplerPtr context(raw);
        // Scales the mix so it cannot leave [-1, 1]: stereo becomes the mean of its
        // two channels rather than their sum times √½.
        if (result >= 0)
            result = av_opt_set_double(context.get(), "rematrix_maxval", 1.0, 0);
        // The option above must be set before this call, which builds the mixing matrix from it.
        if (result >= 0)
            result = swr_init(context.get());
        if (result < 0)
            return fail(MediaError::Kind::Convert, path, errorText(result));
        // The previous resampler is replaced only once the new one has been initialised.
        m_context = std::move(context);
        m_inputRate = frame.sample_rate;
        m_inputFormat = frame.format;
        return {};
    }

    Result<void, MediaError> convert(const uint8_t *const *input, int inputCount, const QString &path,
                                     const MediaDecoder::SampleSink &sink, bool &stopped)
    {
        // An upper bound that counts both the new input and what the resampler still holds: 1024
        // samples at 48 kHz make about 341 at 16 kHz, plus the held part.
        const int capacity = swr_get_out_samples(m_context.get(), inputCount);
        if (capacity < 0)
            return fail(MediaError::Kind::Convert, path, errorText(capacity));
        // The extra element keeps the buffer from being empty, so data() points at real storage
        // even when the bound is 0.
        m_buffer.resize(static_cast<size_t>(capacity) + 1);
        auto *output = reinterpret_cast<uint8_t *>(m_buffer.data());
        // A null input with a count of 0, as flush passes, tells the resampler to give out its
        // remaining samples. Mono output has a single plane, so one output pointer is enough.
        const int written = swr_convert(m_context.get(), &output, static_cast<int>(m_buffer.size()),
                                        const_cast<const uint8_t **>(input), inputCount);
        if (written < 0)
            return fail(MediaError::Kind::Convert, path, errorText(written));
        // The sink is not called for an empty run. Its span points into m_buffer, which the next
        // conversion overwrites, so a sink must copy what it wants to keep.
        if (written > 0 && !sink(std::span<const float>(m_buffer.data(), static_cast<size_t>(written))))
            stopped = true;
        return {};
    }

    ResamplerPtr m_context;
    AVChannelLayout m_frameLayout{}; // as the decoder reports it
    AVChannelLayout m_inputLayout{}; // as the resampler was told
    // Rate and sample format of the frame last configured for; together with m_frameLayout they
    // decide whether the next frame fits the current context.
    int m_inputRate = 0;
    int m_inputFormat = -1;
    std::vector<float> m_buffer;
};

} // namespace

QString MediaError::description() const
{
    // Only the file name is shown, without its folders. The two-argument arg() fills both places
    // in one pass, so a “%2” inside a file name is left as it is.
    const QString name = QFileInfo(path).fileName();
    switch (kind) {
    case Kind::Open:
        return QStringLiteral("“%1” could not be opened as audio or video (%2).").arg(name, detail);
    case Kind::NoAudio:
        return QStringLiteral("“%1” has no audio track.").arg(name);
    case Kind::Codec:
        return QStringLiteral("The audio of “%1” uses a codec that cannot be decoded here (%2).").arg(name, detail);
    case Kind::Decode:
        return QStringLiteral("The audio of “%1” could not be decoded (%2).").arg(name, detail);
    case Kind::Convert:
        return QStringLiteral("The audio of “%1” could not be converted to 16 kHz mono (%2).").arg(name, detail);
    }
    return detail;
}

Result<void, MediaError> MediaDecoder::decode(const QString &path, const SampleSink &sink)
{
    auto opened = openInput(path);
    if (!opened)
        return Failure{opened.error()};
    FormatContextPtr format = std::move(opened).value();

    const AVCodec *codec = nullptr;
    const int streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    // This code is negative too, so it is tested before the general case: the file has audio, but
    // no decoder for it, which is a different message from having no audio track.
    if (streamIndex == AVERROR_DECODER_NOT_FOUND)
        return fail(MediaError::Kind::Codec, path, errorText(streamIndex));
    if (streamIndex < 0)
        return fail(MediaError::Kind::NoAudio, path, errorText(streamIndex));

    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder)
        return fail(MediaError::Kind::Codec, path, errorText(AVERROR(ENOMEM)));
    // The container's parameters, such as sample rate and codec setup data, must be in the context
    // before it is opened, as many decoders cannot start without them.
    if (const int copied = avcodec_parameters_to_context(decoder.get(), format->streams[streamIndex]->codecpar);
        copied < 0)
        return fail(MediaError::Kind::Codec, path, errorText(copied));
    if (const int codecOpened = avcodec_open2(decoder.get(), codec, nullptr); codecOpened < 0)
        return fail(MediaError::Kind::Codec, path, errorText(codecOpened));

    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!packet || !frame)
        return fail(MediaError::Kind::Decode, path, errorText(AVERROR(ENOMEM)));

    MonoResampler resampler;
    bool stopped = false;

    // Hands every frame the decoder has ready to the resampler.
    const auto drainFrames = [&]() -> Result<void, MediaError> {
        while (!stopped) {
            const int received = avcodec_receive_frame(decoder.get(), frame.get());
            // Both codes are normal ends: the decoder wants another packet, or it has been fully
            // drained.
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return {};
            if (received < 0)
                return fail(MediaError::Kind::Decode, path, errorText(received));
            auto pushed = resampler.push(*frame, path, sink, stopped);
            av_frame_unref(frame.get());
            if (!pushed)
                return pushed;
        }
        return {};
    };

    while (!stopped) {
        const int read = av_read_frame(format.get(), packet.get());
        if (read == AVERROR_EOF)
            break;
        if (read < 0)
            return fail(MediaError::Kind::Decode, path, errorText(read));
        int sent = 0;
        // Packets of other streams, such as video, are read and dropped; `sent` then stays 0.
        if (packet->stream_index == streamIndex)
            sent = avcodec_send_packet(decoder.get(), packet.get());
        // Each packet read must be released before the next read, whichever stream it belongs to.
        // The decoder keeps its own reference to any data it still needs.
        av_packet_unref(packet.get());
        // A packet rejected as invalid data is skipped and reading goes on, so one damaged spot
        // does not end the decode here; other send errors do.
        if (sent < 0 && sent != AVERROR_INVALIDDATA)
            return fail(MediaError::Kind::Decode, path, errorText(sent));
        if (auto drained = drainFrames(); !drained)
            return drained;
    }
    if (stopped)
        return {};

    // A null packet puts the decoder into drain mode, so that it releases the frames it was
    // holding back.
    if (const int flushed = avcodec_send_packet(decoder.get(), nullptr); flushed < 0 && flushed != AVERROR_EOF)
        return fail(MediaError::Kind::Decode, path, errorText(flushed));
    if (auto drained = drainFrames(); !drained)
        return drained;
    if (stopped)
        return {};
    // The resampler comes last because the frames drained above still pass through it.
    return resampler.flush(path, sink, stopped);
}

// Collects the whole file in memory: an hour is 57.6 million floats, about 230 MB. After an error
// the samples gathered so far are discarded.
Result<std::vector<float>, MediaError> MediaDecoder::decodeAll(const QString &path)
{
    std::vector<float> samples;
    auto decoded = decode(path, [&samples](std::span<const float> run) {
        samples.insert(samples.end(), run.begin(), run.end());
        return true;
    });
    if (!decoded)
        return Failure{decoded.error()};
    return samples;
}

Result<double, MediaError> MediaDecoder::readDurationSeconds(const QString &path)
{
    auto opened = openInput(path);
    if (!opened)
        return Failure{opened.error()};
    const AVFormatContext &format = *opened.value();
    // An unknown or negative duration is reported as 0, not as an error, so callers must not take
    // 0 to mean an empty file.
    if (format.duration == AV_NOPTS_VALUE || format.duration < 0)
        return 0.0;
    // FFmpeg gives the container's duration in microseconds: 90500000 becomes 90.5.
    const double seconds = static_cast<double>(format.duration) / AV_TIME_BASE;
    return std::isfinite(seconds) ? seconds : 0.0;
}

} // namespace quillora
