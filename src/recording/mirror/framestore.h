#pragma once

#include "recording/mirror/mirrorframe.h"

#include <cstdint>
#include <mutex>
#include <optional>

namespace quillora {

// The newest frame of a mirror's current stream, shared by the capture thread, which
// offers frames, and the GUI thread, which reads and clears it. Each stream has a
// generation; a frame of an earlier one (still in flight when its stream was stopped
// or replaced) is refused. The lock is held only to swap one frame for another.
class FrameStore {
public:
    // Empties the store and begins a new generation, which it returns.
    std::uint64_t beginGeneration();
    bool isCurrent(std::uint64_t generation) const;

    // Keeps `frame` as the newest when it is of the current generation.
    bool offer(const MirrorFrame &frame, std::uint64_t generation);
    std::optional<MirrorFrame> latest() const;

private:
    mutable std::mutex m_lock;
    std::optional<MirrorFrame> m_latest;
    std::uint64_t m_generation = 0;
};

} // namespace quillora
