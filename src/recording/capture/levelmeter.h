#pragma once

#include <mutex>

namespace quillora {

// The peak level of one capture between two reads of the recorder's meter. The
// capture's thread folds every buffer in; the GUI thread takes the peak ten times a
// second. Its lock guards the peak alone and is never held with another.
class LevelMeter {
public:
    // Folds in the largest absolute sample of the first channel of `frameCount`
    // interleaved frames of `channelCount` channels; a missing buffer changes nothing.
    void update(const float *interleaved, long frameCount, int channelCount);
    // The peak since the last call, at most 1.0 (full scale); the peak starts again at 0.
    float takePeak();

private:
    std::mutex m_lock;
    float m_peak = 0;
};

} // namespace quillora
