#pragma once

#include <cstdint>

// What reading a pack may cost, bounded by what a real library produces and never
// by what the file says about itself: a few kilobytes of zstd expand to gigabytes.
// docs/pack-format.md states each limit; the writer keeps to them too.
namespace quillora::PackLimits {

// The manifest's JSON text once expanded. A version 2 manifest holds rows only;
// a version 1 manifest that would pass this with its images is written as version 2.
inline constexpr std::int64_t maxManifestBytes = std::int64_t(512) << 20;
// One string, number or literal of the manifest; a capture image in Base64 is the
// longest a library makes.
inline constexpr std::int64_t maxTokenBytes = std::int64_t(16) << 20;
// The elements of one array (the rows of one table) or the members of one object.
inline constexpr std::int64_t maxElements = 2'000'000;
// Every value of the manifest together: about rows times columns.
inline constexpr std::int64_t maxValues = 16'000'000;
// Objects and arrays inside one another; a manifest needs five.
inline constexpr int maxDepth = 16;
// The entries of a version 2 archive: a capture image or a recording each.
inline constexpr std::int64_t maxArchiveEntries = 1'000'000;
// One capture image of a version 2 archive, and one recording: far more than a frame
// of 8K video as PNG, and than a day of a mirrored window's H.264.
inline constexpr std::int64_t maxCaptureBytes = std::int64_t(256) << 20;
inline constexpr std::int64_t maxRecordingBytes = std::int64_t(64) << 30;
// Captures and recordings are compressed already (PNG, AAC, H.264), so zstd gains
// little on them. An archive's files may expand beyond twenty times their share of
// the compressed stream by 64 MiB in all: room for hours of silence or of a still
// window, and for an image that repeats another within zstd's window.
inline constexpr std::int64_t maxExpansionRatio = 20;
inline constexpr std::int64_t maxBytesBeyondRatio = std::int64_t(64) << 20;
// zstd's window: 8 MiB, what levels 1 to 19 use. A frame asking for more is refused
// rather than given the memory.
inline constexpr int maxWindowLog = 23;

} // namespace quillora::PackLimits
