/*
 * Hands the newest frame from one thread to another, refusing frames whose generation has passed;
 * the generation and the frame change under one lock.
 */
#include "recording/mirror/framestore.h"

namespace quillora {

std::uint64_t FrameStore::beginGeneration()
{
    std::optional<MirrorFrame> previous; // let go outside the lock
    const std::lock_guard lock(m_lock);
    previous.swap(m_latest);
    return ++m_generation;
}

bool FrameStore::isCurrent(std::uint64_t generation) const
{
    const std::lock_guard lock(m_lock);
    return generation == m_generation;
}

bool FrameStore::offer(const MirrorFrame &frame, std::uint64_t generation)
{
    // Copied before locking. After the swap it holds the replaced frame, released once the lock is
    // free.
    std::optional<MirrorFrame> previous(frame);
    {
        const std::lock_guard lock(m_lock);
        if (generation != m_generation)
            return false;
        previous.swap(m_latest);
    }
    return true;
}

std::optional<MirrorFrame> FrameStore::latest() const
{
    const std::lock_guard lock(m_lock);
    return m_latest;
}

} // namespace quillora
