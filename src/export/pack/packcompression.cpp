#include "export/pack/packcompression.h"

#include <zstd.h>

#include <memory>

namespace quillora::PackCompression {
namespace {

struct DStreamDeleter {
    void operator()(ZSTD_DStream *stream) const { ZSTD_freeDStream(stream); }
};

// Expands piece by piece, stopping as soon as the output passes the limit.
std::optional<QByteArray> decompressStreaming(const QByteArray &bytes, std::int64_t maxBytes)
{
    std::unique_ptr<ZSTD_DStream, DStreamDeleter> stream(ZSTD_createDStream());
    if (!stream)
        return std::nullopt;
    QByteArray out;
    QByteArray chunk(qsizetype(ZSTD_DStreamOutSize()), Qt::Uninitialized);
    ZSTD_inBuffer input{bytes.constData(), std::size_t(bytes.size()), 0};
    std::size_t pending = 1;
    while (input.pos < input.size || pending != 0) {
        ZSTD_outBuffer output{chunk.data(), std::size_t(chunk.size()), 0};
        pending = ZSTD_decompressStream(stream.get(), &output, &input);
        if (ZSTD_isError(pending))
            return std::nullopt;
        if (std::int64_t(out.size()) + std::int64_t(output.pos) > maxBytes)
            return std::nullopt;
        out.append(chunk.constData(), qsizetype(output.pos));
        // Input used up, a frame unfinished and no output this round: truncated.
        if (input.pos == input.size && pending != 0 && output.pos < output.size)
            return std::nullopt;
    }
    return out;
}

} // namespace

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

std::optional<QByteArray> tryDecompress(const QByteArray &bytes, std::int64_t maxBytes)
{
    const unsigned long long size = ZSTD_getFrameContentSize(bytes.constData(), std::size_t(bytes.size()));
    if (size == ZSTD_CONTENTSIZE_ERROR)
        return std::nullopt;
    // A header that claims too much is refused before anything is expanded. A
    // smaller claim is not trusted for an allocation either: the stream is expanded
    // piece by piece, so a lying header costs nothing.
    if (size != ZSTD_CONTENTSIZE_UNKNOWN && size > static_cast<unsigned long long>(maxBytes))
        return std::nullopt;
    return decompressStreaming(bytes, maxBytes);
}

} // namespace quillora::PackCompression
