#include "ai/providers/downloadprogress.h"

#include <algorithm>
#include <cmath>

namespace quillora {

double boundedDownloadFraction(double fraction)
{
    return std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
}

QString downloadPercentText(double fraction)
{
    // NOTE: bounded before the conversion, which is undefined for values an integer
    // cannot hold.
    return QStringLiteral("%1%").arg(static_cast<int>(std::trunc(boundedDownloadFraction(fraction) * 100)));
}

} // namespace quillora
