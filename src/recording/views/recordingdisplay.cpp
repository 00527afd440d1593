#include "recording/views/recordingdisplay.h"

#include "recording/session/sessiontime.h"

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

QString RecordingDisplay::sessionTime(double seconds) const { return formatSessionTime(seconds); }

double RecordingDisplay::imageAspect(const QImage &image) const
{
    return image.width() > 0 ? double(image.height()) / image.width() : 0;
}

} // namespace quillora
