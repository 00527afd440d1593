/*
 * Checks how seconds become a clock label and how a position becomes a share of the length,
 * including values that are negative, infinite or not numbers.
 */
#include "base/timelabel.h"
#include "player/timetext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quillora {
namespace {

TEST(TimeLabel, DropsTheFractionAndShowsHoursFromAnHourOn)
{
    struct Case {
        double seconds;
        const char *label;
    };
    // Fractions are cut, not rounded, so 3599.999 stays at 59:59. 3725 is 1 × 3600 + 2 × 60 + 5,
    // shown as 1:02:05, and hours have no upper limit. 1e300 is finite but fits no built-in
    // integer type, so it gets 0:00 like the infinities.
    const Case cases[] = {
        {0, "0:00"},           {5.999, "0:05"},     {65.9, "1:05"},          {599, "9:59"},
        {3599.999, "59:59"},   {3600, "1:00:00"},   {3725, "1:02:05"},       {360000, "100:00:00"},
        {-0.5, "0:00"},        {-3600, "0:00"},     {std::nan(""), "0:00"},  {HUGE_VAL, "0:00"},
        {-HUGE_VAL, "0:00"},   {1e300, "0:00"},     {std::numeric_limits<double>::max(), "0:00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(timeLabel(c.seconds), c.label);
    }
}

TEST(TimeText, ProgressIsTheShareOfTheLengthAndEmptyWhileTheLengthIsUnknown)
{
    struct Case {
        double current;
        double duration;
        double progress;
    };
    // A length that is zero, negative or not finite counts as unknown and gives 0, which also
    // avoids dividing by it. Otherwise the share is held to 0 to 1: 90 of 60 gives 1, -5 of 60
    // gives 0.
    const Case cases[] = {
        {65.9, 3725, 65.9 / 3725}, {0, 3725, 0},         {10, 0, 0},           {10, -5, 0},
        {10, std::nan(""), 0},     {std::nan(""), 60, 0}, {10, HUGE_VAL, 0},   {90, 60, 1},
        {-5, 60, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " of " << c.duration);
        EXPECT_DOUBLE_EQ(TimeText::progress(c.current, c.duration), c.progress);
    }
    EXPECT_EQ(TimeText::label(3725), QStringLiteral("1:02:05"));
}

} // namespace
} // namespace quillora
