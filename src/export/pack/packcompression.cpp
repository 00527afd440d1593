/*
 * Packs bytes into a single zstd frame and expands zstd streams of one or more frames read from a
 * QIODevice. The Decompressor keeps its context, input buffer and position between calls, so each
 * read goes on where the last one stopped. A failure sticks: once read has returned -1, later
 * calls return -1 as well.
 */
#include "export/pack/packcompression.h"

#include "export/pack/packlimits.h"

#include <QtEndian>

#include <zstd.h>

namespace quillora::PackCompression {

std::optional<QByteArray> compress(const QByteArray &bytes)
{
    // The one-shot compressor writes the content size into the frame header.
    QByteArray out(qsizetype(ZSTD_compressBound(std::size_t(bytes.size()))), Qt::Uninitialized);
    const std::size_t written = ZSTD_compress(out.data(), std::size_t(out.size()), bytes.constData(),
                                              std::size_t(bytes.size()), ZSTD_CLEVEL_DEFAULT);
    if (ZSTD_isError(written))
        return std::nullopt;
    out.truncate(qsizetype(written));
    return out;
}

bool isCompressedStart(const QByteArray &head)
{
    if (head.size() < 4)
        return false;
    const quint32 magic = qFromLittleEndian<quint32>(head.constData());
    // A stream may also open with a skippable frame, whose sixteen magic numbers differ only in
    // the low four bits that the mask clears.
    return magic == ZSTD_MAGICNUMBER || (magic & ZSTD_MAGIC_SKIPPABLE_MASK) == ZSTD_MAGIC_SKIPPABLE_START;
}

void Decompressor::Deleter::operator()(ZSTD_DCtx_s *context) const { ZSTD_freeDCtx(context); }

Decompressor::Decompressor(QIODevice &input)
    : m_input(input), m_context(ZSTD_createDCtx()), m_buffer(qsizetype(ZSTD_DStreamInSize()), Qt::Uninitialized)
{
    // A constructor has no result to return, so a missing context or a refused window limit shows
    // up as -1 from the first read.
    if (!m_context || ZSTD_isError(ZSTD_DCtx_setParameter(m_context.get(), ZSTD_d_windowLogMax, PackLimits::maxWindowLog)))
        m_failed = true;
}

Decompressor::~Decompressor() = default;

qint64 Decompressor::read(char *out, qint64 size)
{
    if (m_failed)
        return -1;
    ZSTD_outBuffer output{out, std::size_t(size), 0};
    for (;;) {
        bool inputEnded = false;
        // The device is asked for more only once zstd has taken the whole buffer; what is left may
        // be the rest of this frame or the start of the next.
        if (m_bufferPos == m_bufferEnd) {
            const qint64 got = m_input.read(m_buffer.data(), m_buffer.size());
            if (got < 0) {
                m_failed = true;
                return -1;
            }
            inputEnded = got == 0;
            m_inputBytes += got;
            m_bufferPos = 0;
            m_bufferEnd = got;
            // Nothing more to read between two frames: the end of the stream.
            if (inputEnded && !m_frameOpen)
                return 0;
        }
        ZSTD_inBuffer input{m_buffer.constData(), std::size_t(m_bufferEnd), std::size_t(m_bufferPos)};
        const std::size_t hint = ZSTD_decompressStream(m_context.get(), &output, &input);
        m_bufferPos = qint64(input.pos);
        if (ZSTD_isError(hint)) {
            m_failed = true;
            return -1;
        }
        // Zero means the frame is decoded and flushed, so the input may end here.
        m_frameOpen = hint != 0;
        if (output.pos > 0)
            return qint64(output.pos);
        // A frame still open, nothing more coming out and nothing more going in: cut short.
        if (inputEnded) {
            m_failed = true;
            return -1;
        }
    }
}

} // namespace quillora::PackCompression
