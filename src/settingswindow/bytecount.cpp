/*
 * Formats a byte count by trying units from small to large and taking the first whose rounded
 * figure stays below 1000.
 */
#include "settingswindow/bytecount.h"

#include <array>
#include <cmath>

namespace quillora {

QString formatByteCount(std::int64_t bytes, const QLocale &locale)
{
    if (bytes <= 0)
        return QStringLiteral("Zero KB");
    if (bytes == 1)
        return QStringLiteral("1 byte");
    if (bytes < 1000)
        return QStringLiteral("%1 bytes").arg(bytes);
    // 999,499 bytes give 999 KB; 999,500 round to 1000 and move on to megabytes.
    const double kilobytes = std::round(double(bytes) / 1e3);
    if (kilobytes < 1000)
        return locale.toString(qint64(kilobytes)) + QStringLiteral(" KB");
    static constexpr std::array<const char *, 3> units{"MB", "GB", "TB"};
    double scaled = double(bytes) / 1e6;
    for (size_t unit = 0; unit < units.size(); ++unit) {
        const double rounded = std::round(scaled * 10) / 10;
        // TB is the last unit, so it also takes figures of 1000 and more.
        if (rounded < 1000 || unit + 1 == units.size())
            return locale.toString(rounded, 'f', 1) + QLatin1Char(' ') + QLatin1String(units.at(unit));
        scaled /= 1000;
    }
    return {};
}

} // namespace quillora
