#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

// The compression of a version 1 pack: the manifest's JSON text as one zstd frame
// that records its content size, with no framing of our own.
namespace quillora::PackCompression {

// The most manifest text a pack may expand to. The manifest is held in memory
// whole, so this bounds what a hostile file can make us allocate.
inline constexpr std::int64_t maxManifestBytes = std::int64_t(4) << 30;

// One zstd frame holding `bytes`; nothing only when the compressor fails.
std::optional<QByteArray> compress(const QByteArray &bytes);

// The bytes of a zstd stream, or nothing when `bytes` is not one, is damaged or
// truncated, or would expand beyond `maxBytes`.
std::optional<QByteArray> tryDecompress(const QByteArray &bytes, std::int64_t maxBytes = maxManifestBytes);

} // namespace quillora::PackCompression
