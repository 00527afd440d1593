#include "recording/hostclock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <limits>

namespace quillora {
namespace {

// Host times from different parts of a recording (libpulse's timing, the window
// frames) are compared directly, so the host clock must be the monotonic clock.
TEST(HostClock, ReadsTheMonotonicClock)
{
    timespec before{};
    clock_gettime(CLOCK_MONOTONIC, &before);
    const HostTime now = hostTimeNow();
    timespec after{};
    clock_gettime(CLOCK_MONOTONIC, &after);

    const auto ticks = [](const timespec &t) { return HostTime(t.tv_sec) * 1'000'000'000u + HostTime(t.tv_nsec); };
    EXPECT_GE(now, ticks(before));
    EXPECT_LE(now, ticks(after));
}

TEST(HostClock, ConvertsSpansBetweenTicksAndSeconds)
{
    EXPECT_DOUBLE_EQ(secondsForHostTime(1'500'000'000), 1.5);
    EXPECT_EQ(hostTimeForSeconds(0.5), 500'000'000u);
    EXPECT_EQ(hostTimeForSeconds(secondsForHostTime(123'456'789)), 123'456'789u);

    struct Case {
        const char *name;
        double seconds;
        HostTime ticks;
    };
    const Case outOfRange[] = {
        {"negative", -1.0, 0},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 0},
        {"beyond the clock", 1e30, std::numeric_limits<HostTime>::max()},
    };
    for (const Case &c : outOfRange) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hostTimeForSeconds(c.seconds), c.ticks);
    }
}

} // namespace
} // namespace quillora
