/*
 * Turns an image into PNG bytes in memory, giving up at the first step that fails.
 */
#include "capture/pngencoding.h"

#include <QBuffer>
#include <QImageWriter>

namespace quillora {

std::optional<QByteArray> encodePng(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    // Writes straight into `bytes`, which has to outlive it.
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return std::nullopt;
    return bytes;
}

} // namespace quillora
