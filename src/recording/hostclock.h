#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

namespace quillora {

// The clock every capture and the movie writer of one recording note their first
// sample on, so their files line up. Host ticks are CLOCK_MONOTONIC nanoseconds (what
// std::chrono::steady_clock reads on Linux), which never jumps with the wall clock.
using HostTime = std::uint64_t;

inline HostTime hostTimeNow()
{
    const auto sinceBoot = std::chrono::steady_clock::now().time_since_epoch();
    return HostTime(std::chrono::duration_cast<std::chrono::nanoseconds>(sinceBoot).count());
}

// Seconds in a span of host ticks, such as the difference of two host times.
constexpr double secondsForHostTime(HostTime ticks) { return double(ticks) / 1e9; }

// Host ticks in a span of `seconds`, rounded to the nearest tick. A span that is
// negative or not a number is 0, one past the clock's range is its largest value.
inline HostTime hostTimeForSeconds(double seconds)
{
    if (!(seconds > 0))
        return 0;
    const double ticks = std::round(seconds * 1e9);
    if (ticks >= double(std::numeric_limits<HostTime>::max()))
        return std::numeric_limits<HostTime>::max();
    return HostTime(ticks);
}

} // namespace quillora
