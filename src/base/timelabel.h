#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace quillora {

// A time in seconds as every page shows it: the fraction dropped, "m:ss" under an
// hour and "h:mm:ss" from an hour on. A time that is negative, not a number, or too
// large for a whole count of seconds shows as "0:00" instead of being cast.
inline std::string timeLabel(double seconds)
{
    // Beyond this, a double has no whole-second precision left and the cast would overflow.
    constexpr double largestSeconds = 9.0e15;
    if (!std::isfinite(seconds) || seconds < 0 || seconds > largestSeconds)
        return "0:00";
    const auto total = static_cast<std::int64_t>(seconds);
    const long long hours = total / 3600;
    const long long minutes = total % 3600 / 60;
    const long long rest = total % 60;
    char text[48];
    if (hours == 0)
        std::snprintf(text, sizeof text, "%lld:%02lld", minutes, rest);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", hours, minutes, rest);
    return text;
}

} // namespace quillora
