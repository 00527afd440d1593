#pragma once

#include <QImage>

#include <cstdint>

namespace quillora {

// Near-duplicate frames of a visual timeline: a 64-bit fingerprint of the picture's
// brightness and the rule that compares two of them.

// The whole image scaled into an 8 × 8 grey thumbnail; bit i (from the least
// significant) is set when byte i of the thumbnail, row after row, is above the
// thumbnail's mean rounded down. 0 for an image that cannot be drawn, and for a
// uniform one.
std::uint64_t frameHash(const QImage &image);

// At most this many differing bits make a frame a repeat of the last one kept.
constexpr int duplicateBitThreshold = 10;

// Whether a frame with `hash` repeats the last kept frame `reference`; a reference of
// 0 means none is kept yet, so nothing repeats it.
bool isDuplicateFrame(std::uint64_t reference, std::uint64_t hash);

} // namespace quillora
