/*
 * Checks the initial window geometry for several screens. Each case passes the available area with
 * a preferred and a minimum size, then adds the frame back to see that the whole window lies on
 * the screen and is centred sideways.
 */
#include "ui/windowplacement.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

// The window with the frame the placement leaves room for: a 40-pixel title bar and 8-pixel borders.
QRect framed(const QRect &window) { return window.adjusted(-8, -40, 8, 8); }

TEST(WindowPlacementTest, AWindowOpensAsTallAsTheScreenAllowsAndWithinIt)
{
    struct Case {
        const char *name;
        QRect available;
        QSize expected;
    };
    const QSize preferred(800, 900);
    const QSize minimum(520, 500);
    // The frame takes 16 pixels of width and 48 of height: 900 - 48 = 852 on the laptop, 760 - 16
    // = 744 on the narrow screen.
    const Case cases[] = {
        {"a laptop screen", {0, 0, 1440, 900}, {800, 852}},
        {"below a top panel", {0, 32, 1440, 868}, {800, 820}},
        {"a tall screen", {0, 0, 1920, 1200}, {800, 900}},
        {"the second of two screens", {1440, 0, 1280, 800}, {800, 752}},
        {"a narrow screen", {0, 0, 760, 700}, {744, 652}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRect placed = fittedWindowGeometry(c.available, preferred, minimum);
        EXPECT_EQ(placed.size(), c.expected);
        EXPECT_TRUE(c.available.contains(framed(placed))) << "frame " << framed(placed).y() << "…"
                                                         << framed(placed).bottom();
        // One pixel of slack covers the integer rounding of QRect::center().
        EXPECT_LE(std::abs(c.available.center().x() - framed(placed).center().x()), 1) << "centred";
    }
}

TEST(WindowPlacementTest, AScreenSmallerThanTheWindowsMinimumShowsItsTopLeft)
{
    // Only 480 - 48 = 432 pixels of height are free, so the minimum of 500 wins and the bottom
    // runs off the screen.
    const QRect placed = fittedWindowGeometry({0, 0, 640, 480}, {800, 900}, {520, 500});
    EXPECT_EQ(placed.size(), QSize(624, 500));
    EXPECT_EQ(framed(placed).topLeft(), QPoint(0, 0)) << "the title bar stays on the screen";
}

} // namespace
} // namespace quillora
