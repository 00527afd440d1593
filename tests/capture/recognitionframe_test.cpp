/*
 * Tests the two steps around preparing an image for text recognition: the check that refuses an
 * image, and the preparation that scales it down, turns it grey and makes dark frames light.
 */
#include "capture/recognitionframe.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

TEST(RecognitionFrame, RefusesImagesWithoutPixelsOrTooLargeToAddress)
{
    struct Case {
        const char *name;
        QImage image;
        // Empty means that the image is accepted.
        std::optional<TextRecognitionError::Kind> expected;
    };
    // The limit itself is still allowed and one more is refused, in either direction. The long
    // images are one pixel thick, which keeps their memory small.
    const Case cases[] = {
        {"null", QImage(), TextRecognitionError::Kind::EmptyImage},
        {"zero height", QImage(10, 0, QImage::Format_RGB32), TextRecognitionError::Kind::EmptyImage},
        {"one pixel", QImage(1, 1, QImage::Format_RGB32), std::nullopt},
        {"widest addressable", QImage(maxRecognizableSide, 1, QImage::Format_Grayscale8), std::nullopt},
        {"one wider", QImage(maxRecognizableSide + 1, 1, QImage::Format_Grayscale8),
         TextRecognitionError::Kind::ImageTooLarge},
        {"one taller", QImage(1, maxRecognizableSide + 1, QImage::Format_Grayscale8),
         TextRecognitionError::Kind::ImageTooLarge},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = unreadableImageError(c.image);
        // Asserted first, so that both optionals are known to hold a value when they are
        // dereferenced below.
        ASSERT_EQ(error.has_value(), c.expected.has_value());
        if (error) {
            EXPECT_EQ(error->kind, *c.expected);
        }
    }
}

TEST(RecognitionFrame, ScalesOnlyFramesLongerThanTheLimitKeepingTheirShape)
{
    struct Case {
        QSize input;
        QSize expected;
    };
    // The longer side is brought to 2560: 3840 × 2160 shrinks by 2/3 to 2560 × 1440, and the
    // upright frame likewise. A side of exactly 2560 is left alone.
    const Case cases[] = {
        {{3840, 2160}, {2560, 1440}},
        {{2160, 3840}, {1440, 2560}},
        {{2560, 1600}, {2560, 1600}},
        {{1920, 1080}, {1920, 1080}},
    };
    for (const Case &c : cases) {
        QImage frame(c.input, QImage::Format_RGB32);
        frame.fill(Qt::white);
        const QImage prepared = prepareRecognitionFrame(frame);
        EXPECT_EQ(prepared.size(), c.expected) << c.input.width() << "x" << c.input.height();
        // The grey format is expected for unscaled frames too.
        EXPECT_EQ(prepared.format(), QImage::Format_Grayscale8);
    }
}

TEST(RecognitionFrame, TurnsDarkFramesIntoDarkTextOnLight)
{
    // GIVEN a dark ground with a light mark, and a light ground with a dark mark
    QImage board(40, 20, QImage::Format_RGB32);
    // The ground has a grey value of 25 and the mark 250; plain inversion gives 230 and 5, within
    // the bounds below. At 40 × 20 nothing is scaled, so the mark stays at (5, 5).
    board.fill(QColor(20, 30, 20));
    board.setPixelColor(5, 5, QColor(250, 250, 250));
    QImage slide(40, 20, QImage::Format_RGB32);
    slide.fill(QColor(250, 250, 250));
    slide.setPixelColor(5, 5, QColor(10, 10, 10));

    // WHEN both are prepared THEN both show a dark mark on a light ground
    for (const QImage &frame : {board, slide}) {
        const QImage prepared = prepareRecognitionFrame(frame);
        EXPECT_GT(qGray(prepared.pixel(0, 0)), 200);
        EXPECT_LT(qGray(prepared.pixel(5, 5)), 50);
    }
}

} // namespace
} // namespace quillora
