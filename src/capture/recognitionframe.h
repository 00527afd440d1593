#pragma once

#include "capture/textrecognitionerror.h"

#include <QImage>

#include <optional>

namespace quillora {

// Tesseract keeps coordinates in 16 bits, so a longer side cannot be addressed.
constexpr int maxRecognizableSide = 32767;
// Frames are read at most this long on their longer side: recognition time grows
// with pixels, and slide text in a 4K frame is still large at this size.
constexpr int recognitionLongSide = 2560;

// Why the image cannot be read at all, or nothing when it can.
std::optional<TextRecognitionError> unreadableImageError(const QImage &image);

// The frame as the engine reads it best: 8-bit grey, no longer than
// recognitionLongSide, dark text on a light ground (a dark frame is inverted).
QImage prepareRecognitionFrame(const QImage &image);

} // namespace quillora
