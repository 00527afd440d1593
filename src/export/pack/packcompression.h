#pragma once

#include <QByteArray>
#include <QIODevice>

#include <memory>
#include <optional>

struct ZSTD_DCtx_s;

// The compression of packs: zstd. A version 1 pack is the manifest's JSON text as
// one zstd frame that records its content size, with no framing of our own; a
// version 2 pack is a tar archive in one zstd stream.
namespace quillora::PackCompression {

// One zstd frame holding `bytes`; nothing only when the compressor fails.
std::optional<QByteArray> compress(const QByteArray &bytes);

// Whether `head`, the first bytes of a file, begin a zstd stream.
bool isCompressedStart(const QByteArray &head);

// Expands a zstd stream read from `input` piece by piece, so nothing of it is held
// whole; frames whose window passes PackLimits::maxWindowLog are refused.
class Decompressor {
public:
    explicit Decompressor(QIODevice &input);
    ~Decompressor();
    Decompressor(const Decompressor &) = delete;
    Decompressor &operator=(const Decompressor &) = delete;

    // Up to `size` expanded bytes into `out`: their count, 0 at the end of the
    // stream, -1 when it is not zstd, is damaged or truncated, or wants too large a window.
    qint64 read(char *out, qint64 size);
    // The compressed bytes expanded so far: read from the input and taken by zstd.
    qint64 consumedBytes() const { return m_inputBytes - (m_bufferEnd - m_bufferPos); }

private:
    struct Deleter {
        void operator()(ZSTD_DCtx_s *context) const;
    };

    QIODevice &m_input;
    std::unique_ptr<ZSTD_DCtx_s, Deleter> m_context;
    QByteArray m_buffer;
    qint64 m_bufferPos = 0;
    qint64 m_bufferEnd = 0;
    qint64 m_inputBytes = 0; // read from the input in all
    bool m_frameOpen = false; // a frame has begun and not yet ended
    bool m_failed = false;
};

} // namespace quillora::PackCompression
