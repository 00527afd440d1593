#pragma once

#include <QString>

#include <cmath>
#include <cstdint>

namespace quillora {

// The clock text every view and export shows for a position: "%d:%02d" under an
// hour, "%d:%02d:%02d" from one hour on, the fraction dropped. A value that is
// negative, not finite or too large for a 64-bit integer reads "0:00" rather than
// being cast, which would be undefined.
inline QString timeLabel(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= 9.2e18)
        return QStringLiteral("0:00");
    const auto whole = static_cast<std::int64_t>(seconds);
    const std::int64_t minutes = (whole % 3600) / 60;
    const std::int64_t rest = whole % 60;
    if (whole >= 3600)
        return QString::asprintf("%lld:%02lld:%02lld", static_cast<long long>(whole / 3600),
                                 static_cast<long long>(minutes), static_cast<long long>(rest));
    return QString::asprintf("%lld:%02lld", static_cast<long long>(minutes), static_cast<long long>(rest));
}

} // namespace quillora
