#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace quillora {

// A frame as it is sent to a model that reads images: Base64 of its encoded bytes
// and their media type.
struct VisionImage {
    QByteArray base64;
    QByteArray mediaType; // "image/png" or "image/jpeg"
};

// The limits every provider that reads frames keeps: Anthropic advises a long edge of
// at most 1568 pixels (a larger image is scaled down on its side anyway) and refuses
// an image over 5 MB; OpenAI's and Gemini's limits lie above both.
inline constexpr int kVisionLongestEdge = 1568;
inline constexpr qsizetype kVisionMaxBase64Bytes = 5 * 1024 * 1024;

// `frame` scaled down so its long edge is at most `longestEdge`, as PNG (sharp for
// text and formulas) when its Base64 stays within `maxBase64Bytes`, else as JPEG at
// the best quality that does. None for a null frame. Costs up to a second: call it
// off the GUI thread. The stored capture keeps its full size; only what is sent shrinks.
std::optional<VisionImage> prepareVisionImage(const QImage &frame, int longestEdge = kVisionLongestEdge,
                                              qsizetype maxBase64Bytes = kVisionMaxBase64Bytes);

} // namespace quillora
