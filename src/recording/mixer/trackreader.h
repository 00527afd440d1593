#pragma once

#include "base/result.h"
#include "transcription/ffmpeghandles.h"
#include "transcription/mediadecoder.h"

#include <QString>

#include <optional>
#include <vector>

namespace quillora {

// One capture file's first audio stream, decoded and converted to 48 kHz stereo
// 32-bit floats, handed out a block at a time so no track is ever held whole. A mono
// file goes to both channels at its own level; more channels are mixed down.
// Blocking; one thread.
class TrackReader {
public:
    static constexpr int sampleRateHz = 48000;
    static constexpr int channelCount = 2;

    // Opens `path`. None when the file holds no audio or says its length is not
    // positive (the mixer skips it); an error when it cannot be read as media.
    static Result<std::optional<TrackReader>, MediaError> open(const QString &path);

    TrackReader(TrackReader &&) noexcept;
    TrackReader &operator=(TrackReader &&) noexcept;
    ~TrackReader();

    // Fills `out` with up to `frames` interleaved stereo frames and says how many;
    // fewer only at the end of the file.
    Result<long, MediaError> read(float *out, long frames);

private:
    TrackReader() = default;
    Result<void, MediaError> decodeMore();
    Result<void, MediaError> convert(const AVFrame *frame);
    Result<void, MediaError> configureResampler(const AVFrame &frame);

    QString m_path;
    ffmpeg::FormatContextPtr m_format;
    ffmpeg::CodecContextPtr m_decoder;
    ffmpeg::ResamplerPtr m_resampler;
    ffmpeg::PacketPtr m_packet;
    ffmpeg::FramePtr m_frame;
    int m_streamIndex = -1;
    bool m_inputEnded = false;   // every packet read and the decoder flushed
    bool m_drained = false;      // the resampler's last samples handed out too
    std::vector<float> m_pending; // converted frames not yet handed out
    size_t m_pendingRead = 0;     // samples of m_pending already handed out
};

} // namespace quillora
