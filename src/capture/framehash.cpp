/*
 * Reduces a picture to 64 bits, one per thumbnail cell, so that two frames compare with one XOR
 * and a bit count.
 */
#include "capture/framehash.h"

#include <bit>

namespace quillora {

std::uint64_t frameHash(const QImage &image)
{
    if (image.isNull())
        return 0;
    // Scaled in colour: Qt's smooth scaling works on RGB, and grey follows from it.
    const QImage thumbnail = image.convertToFormat(QImage::Format_RGB32)
                                 .scaled(8, 8, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_Grayscale8);
    if (thumbnail.width() != 8 || thumbnail.height() != 8 || thumbnail.format() != QImage::Format_Grayscale8)
        return 0;
    unsigned sum = 0;
    for (int y = 0; y < 8; ++y) {
        const uchar *row = thumbnail.constScanLine(y);
        for (int x = 0; x < 8; ++x)
            sum += row[x];
    }
    // Integer division rounds down: 63 cells of 10 and one of 11 sum to 641, giving a mean of 10
    // and one set bit.
    const unsigned mean = sum / 64;
    std::uint64_t hash = 0;
    for (int y = 0; y < 8; ++y) {
        const uchar *row = thumbnail.constScanLine(y);
        for (int x = 0; x < 8; ++x) {
            // Row 2, column 3 sets bit 19. The 64-bit one is needed because shifts reach 63.
            if (row[x] > mean)
                hash |= std::uint64_t{1} << (y * 8 + x);
        }
    }
    return hash;
}

bool isDuplicateFrame(std::uint64_t reference, std::uint64_t hash)
{
    // Ten differing bits still repeat the reference; eleven do not.
    return reference != 0 && std::popcount(reference ^ hash) <= duplicateBitThreshold;
}

} // namespace quillora
