#pragma once

#include "base/result.h"
#include "transcription/ffmpeghandles.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace quillora {

// Why an M4A file could not be made: its encoder or muxer could not be set up, or
// opening or writing the file failed (FFmpeg's own text).
struct M4aWriteError {
    enum class Kind { Create, Write };
    Kind kind = Kind::Write;
    QString reason;
};

// Writes AAC-LC in an M4A file from interleaved 32-bit floats, a block at a time:
// FFmpeg's native encoder, the "ipod" muxer. Made in two steps, so a caller can know
// the encoder is there before it touches the destination. Blocking; one thread.
class M4aWriter {
public:
    static Result<std::unique_ptr<M4aWriter>, M4aWriteError> create(int sampleRateHz, int channelCount,
                                                                    std::int64_t bitRate);
    ~M4aWriter();
    M4aWriter(const M4aWriter &) = delete;
    M4aWriter &operator=(const M4aWriter &) = delete;

    Result<void, M4aWriteError> open(const QString &path);
    // Appends whole frames of any number; the encoder gets them in its own frame size.
    Result<void, M4aWriteError> write(std::span<const float> interleaved);
    // Encodes what is left, writes the trailer and closes the file.
    Result<void, M4aWriteError> finish();

    int channelCount() const { return m_channelCount; }

private:
    M4aWriter() = default;
    Result<void, M4aWriteError> encodeFrame(AVFrame *frame);
    Result<void, M4aWriteError> sendPending();

    ffmpeg::CodecContextPtr m_encoder;
    ffmpeg::OutputFormatContextPtr m_muxer;
    ffmpeg::FramePtr m_frame;
    ffmpeg::PacketPtr m_packet;
    AVStream *m_stream = nullptr;
    int m_channelCount = 0;
    int m_pendingFrames = 0; // frames gathered in m_frame, not yet encoded
    std::int64_t m_nextPts = 0;
};

} // namespace quillora
