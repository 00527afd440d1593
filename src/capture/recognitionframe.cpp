/*
 * Checks whether an image can be read at all, and turns a readable one into the grey frame for the
 * engine. The check belongs first: the preparation has no guard of its own, and an image without
 * pixels would leave the mean dividing by zero.
 */
#include "capture/recognitionframe.h"

#include <cstdint>

namespace quillora {
namespace {

double meanGrey(const QImage &grey)
{
    std::uint64_t sum = 0;
    for (int y = 0; y < grey.height(); ++y) {
        // Rows can end in padding bytes, so each is read from its own start and only up to the
        // width.
        const uchar *row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            sum += row[x];
    }
    return double(sum) / (double(grey.width()) * double(grey.height()));
}

} // namespace

std::optional<TextRecognitionError> unreadableImageError(const QImage &image)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return TextRecognitionError::emptyImage();
    if (image.width() > maxRecognizableSide || image.height() > maxRecognizableSide)
        return TextRecognitionError::imageTooLarge(image.width(), image.height());
    return std::nullopt;
}

QImage prepareRecognitionFrame(const QImage &image)
{
    QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // A 3840 × 2160 frame becomes 2560 × 1440; a smaller one is not enlarged.
    if (std::max(grey.width(), grey.height()) > recognitionLongSide)
        grey = grey.scaled(recognitionLongSide, recognitionLongSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The LSTM engine reads dark text on a light ground; blackboards and dark
    // slide themes are the other way round.
    if (meanGrey(grey) < 127.5)
        grey.invertPixels();
    return grey;
}

} // namespace quillora
