#include "capture/framehash.h"

#include <QImage>

#include <gtest/gtest.h>

#include <bit>
#include <functional>

namespace quillora {
namespace {

// An 8 × 8 grey image, so the thumbnail is the image itself and each hash can be
// worked out by hand.
QImage greyImage(const std::function<int(int x, int y)> &value)
{
    QImage image(8, 8, QImage::Format_Grayscale8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.scanLine(y)[x] = uchar(value(x, y));
    return image;
}

TEST(FrameHashTest, BitsAreTheBytesAboveTheirMeanRoundedDown)
{
    struct Case {
        const char *name;
        QImage image;
        std::uint64_t hash;
    };
    const Case cases[] = {
        // Every byte equals the mean.
        {"uniform", greyImage([](int, int) { return 128; }), 0},
        // Mean 150: columns 0–3 of every row, bits 0–3 of each byte of the hash.
        {"bright left half", greyImage([](int x, int) { return x < 4 ? 200 : 100; }), 0x0F0F0F0F0F0F0F0FULL},
        // Sum 255, mean 3: only byte 0.
        {"one bright pixel", greyImage([](int x, int y) { return x == 0 && y == 0 ? 255 : 0; }), 1},
        // Sum 256, mean 4: the 62 bytes equal to it give 0, only byte 63 (the 8) gives 1.
        {"bytes equal to the mean",
         greyImage([](int x, int y) { return y == 7 && x == 7 ? 8 : (y == 0 && x == 0 ? 0 : 4); }),
         std::uint64_t{1} << 63},
        // Sum 378, mean 5.9 rounded down to 5: the 63 bytes of 6 are above it
        // (rounding to 6 would set none).
        {"mean rounded down", greyImage([](int x, int y) { return x == 2 && y == 1 ? 0 : 6; }),
         ~(std::uint64_t{1} << 10)},
        {"null image", QImage(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frameHash(c.image), c.hash);
    }
}

TEST(FrameHashTest, AnImageIsScaledWholeIntoTheThumbnail)
{
    // 64 × 48, white in its top quarter: rows 0 and 1 of the thumbnail are bright.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::black);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, qRgb(255, 255, 255));
    EXPECT_EQ(frameHash(image), 0xFFFFULL);
}

TEST(FrameHashTest, AFrameRepeatsTheReferenceUpToTenDifferingBits)
{
    const std::uint64_t reference = 0x0F0F0F0F0F0F0F0FULL;
    const auto flipped = [&](int bits) { return reference ^ ((std::uint64_t{1} << bits) - 1); };
    ASSERT_EQ(std::popcount(reference ^ flipped(10)), 10);
    EXPECT_TRUE(isDuplicateFrame(reference, reference));
    EXPECT_TRUE(isDuplicateFrame(reference, flipped(10)));
    EXPECT_FALSE(isDuplicateFrame(reference, flipped(11)));
    // No frame kept yet: even a hash of 0 is not a repeat.
    EXPECT_FALSE(isDuplicateFrame(0, 0));
    EXPECT_FALSE(isDuplicateFrame(0, 5));
}

} // namespace
} // namespace quillora
