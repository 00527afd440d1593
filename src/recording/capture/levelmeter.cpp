#include "recording/capture/levelmeter.h"

#include <algorithm>
#include <cmath>

namespace quillora {

void LevelMeter::update(const float *interleaved, long frameCount, int channelCount)
{
    if (!interleaved || channelCount <= 0)
        return;
    // The frames are interleaved, so a step of the channel count reads the first
    // channel of each frame.
    float largest = 0;
    for (long frame = 0; frame < frameCount; ++frame)
        largest = std::max(largest, std::fabs(interleaved[frame * channelCount]));
    const std::lock_guard lock(m_lock);
    m_peak = std::max(m_peak, largest);
}

float LevelMeter::takePeak()
{
    const std::lock_guard lock(m_lock);
    const float peak = std::min(m_peak, 1.0f);
    m_peak = 0;
    return peak;
}

} // namespace quillora
