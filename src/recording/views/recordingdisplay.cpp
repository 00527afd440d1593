#include "recording/views/recordingdisplay.h"

#include "base/timelabel.h"

#include <algorithm>
#include <cmath>

namespace quillora {

float levelFill(float level)
{
    // Written so that a NaN level fails the test and fills nothing.
    if (!(level > 0.0f))
        return 0.0f;
    return std::min(std::sqrt(level) * 1.2f, 1.0f);
}

bool levelIsLoud(float level) { return level > 0.9f; }

QString RecordingDisplay::sessionTime(double seconds) const { return QString::fromStdString(timeLabel(seconds)); }

} // namespace quillora
