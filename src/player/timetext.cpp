/*
 * Formats times through the shared timeLabel and turns a position and a length into a bounded
 * fraction.
 */
#include "player/timetext.h"

#include "base/timelabel.h"

#include <algorithm>
#include <cmath>

namespace quillora {

QString TimeText::label(double seconds)
{
    return QString::fromStdString(timeLabel(seconds));
}

double TimeText::progress(double currentSeconds, double durationSeconds)
{
    // Negated so that a NaN length is caught too.
    if (!(durationSeconds > 0) || !std::isfinite(durationSeconds))
        return 0;
    const double fraction = currentSeconds / durationSeconds;
    return std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
}

} // namespace quillora
