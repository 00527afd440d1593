/*
 * Shrinks a frame to a longest edge and encodes it as Base64 within a size limit. Lossless PNG is
 * tried first, then JPEG at falling quality; a null frame or one that never fits gives no image.
 */
#include "capture/visionimage.h"

#include "capture/pngencoding.h"

#include <QBuffer>
#include <QImageWriter>

namespace quillora {
namespace {

std::optional<QByteArray> encodeJpeg(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    // JPEG has no alpha channel, so the pixels are converted to an opaque format first.
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32)))
        return std::nullopt;
    return bytes;
}

// Base64 makes four bytes of every three.
qsizetype base64Size(qsizetype bytes) { return (bytes + 2) / 3 * 4; }

} // namespace

std::optional<VisionImage> prepareVisionImage(const QImage &frame, int longestEdge, qsizetype maxBase64Bytes)
{
    if (frame.isNull())
        return std::nullopt;
    // With a limit of 1500, 3000 × 2000 becomes 1500 × 1000; smaller frames are not enlarged.
    const QImage scaled = std::max(frame.width(), frame.height()) > longestEdge
                              ? frame.scaled(longestEdge, longestEdge, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                              : frame;
    if (const std::optional<QByteArray> png = encodePng(scaled); png && base64Size(png->size()) <= maxBase64Bytes)
        return VisionImage{png->toBase64(), QByteArrayLiteral("image/png")};
    // Up to eight attempts, 90 down to 20, so the first that fits has the highest quality.
    for (int quality = 90; quality >= 20; quality -= 10) {
        const std::optional<QByteArray> jpeg = encodeJpeg(scaled, quality);
        if (jpeg && base64Size(jpeg->size()) <= maxBase64Bytes)
            return VisionImage{jpeg->toBase64(), QByteArrayLiteral("image/jpeg")};
    }
    return std::nullopt;
}

} // namespace quillora
