/*
 * Checks the plain calculations behind the recorder's display, without any window: how far a level
 * fills its bar, when it counts as loud, how a time is written and where the panel's frame goes.
 */
#include "recording/views/recordingdisplay.h"
#include "recording/windows/floatingpanel.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillora {
namespace {

TEST(LevelFillTest, QuietSoundShowsAndLoudSoundFillsTheBar)
{
    // The fill is 1.2 times the square root of the level, held between 0 and 1. It reaches 1 at
    // 1/1.44, about 0.694, so 0.69 stays just short and 0.695 is full.
    const struct {
        const char *name;
        float level;
        float fill;
    } cases[] = {
        {"silence", 0.0f, 0.0f},
        {"a quarter fills 60 %", 0.25f, 0.6f},
        {"just under the full bar", 0.69f, 0.99679f},
        {"the full bar from about 0.694", 0.695f, 1.0f},
        {"full scale", 1.0f, 1.0f},
        {"below zero", -0.5f, 0.0f},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(levelFill(c.level), c.fill, 1e-5);
        // The comparison above tolerates 1e-5, so a fill slightly over 1 would pass it; this line
        // rules that out.
        EXPECT_LE(levelFill(c.level), 1.0f);
    }
}

TEST(LevelFillTest, OnlyLevelsAboveNineTenthsAreLoud)
{
    EXPECT_FALSE(levelIsLoud(0.0f));
    EXPECT_FALSE(levelIsLoud(0.9f));
    EXPECT_TRUE(levelIsLoud(0.91f));
    EXPECT_TRUE(levelIsLoud(1.0f));
}

TEST(SessionTimeTest, MinutesUnderAnHourThenHours)
{
    const RecordingDisplay display;
    EXPECT_EQ(display.sessionTime(0), QStringLiteral("0:00"));
    EXPECT_EQ(display.sessionTime(7.9), QStringLiteral("0:07"));
    EXPECT_EQ(display.sessionTime(3599.9), QStringLiteral("59:59"));
    EXPECT_EQ(display.sessionTime(3600), QStringLiteral("1:00:00"));
    // 7509 is 2 × 3600 + 5 × 60 + 9; minutes get a leading zero once there are hours.
    EXPECT_EQ(display.sessionTime(7509), QStringLiteral("2:05:09"));
}

TEST(FloatingPanelTest, ItsTopRightCornerSits24InFromTheUsableArea)
{
    // A screen of 1920 × 1080 with a 32-pixel top bar and a dock of 48 on the right.
    const QRect available(0, 32, 1872, 1048);
    // Across, 1872 − 340 − 24 = 1508; down, 32 + 24 = 56, counted from below the top bar.
    EXPECT_EQ(floatingPanelFramePosition(available, 340), QPoint(1872 - 340 - 24, 56));
    // The second of two screens side by side.
    EXPECT_EQ(floatingPanelFramePosition(QRect(1920, 0, 1280, 1024), 342), QPoint(1920 + 1280 - 342 - 24, 24));
}

} // namespace
} // namespace quillora
