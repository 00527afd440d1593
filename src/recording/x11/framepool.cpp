/*
 * Lends out a fixed set of equally sized image buffers. `take` claims a free slot, `frameImage`
 * wraps its memory in a QImage without copying, and the slot is free again once the last image
 * sharing that memory is gone.
 */
#include "recording/x11/framepool.h"

namespace quillora {
namespace {

// What an image over a pooled buffer carries, to give the buffer back.
struct Holder {
    // Keeps the pool, and so the pixels, alive while an image still uses them.
    std::shared_ptr<FramePool> pool;
    int index;
};

void giveBackHeld(void *holder)
{
    // Deleted after the buffer is given back, since it may hold the last reference to the pool.
    std::unique_ptr<Holder> held(static_cast<Holder *>(holder));
    held->pool->giveBack(held->index);
}

} // namespace

std::shared_ptr<FramePool> FramePool::create(QSize size, int bufferCount)
{
    std::shared_ptr<FramePool> pool(new FramePool(size));
    pool->m_slots = std::vector<Slot>(std::size_t(bufferCount));
    for (Slot &slot : pool->m_slots) {
        slot.buffer = SharedImageBuffer::create(pool->bytesPerLine() * std::size_t(size.height()));
        // One failed buffer means no pool; those already made go with it.
        if (!slot.buffer)
            return nullptr;
    }
    return pool;
}

int FramePool::take()
{
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        bool free = false;
        // Tests and marks the slot in one step, so two callers cannot claim the same one.
        if (m_slots[i].held.compare_exchange_strong(free, true))
            return int(i);
    }
    // All buffers are held; the caller must check for this before using the index.
    return -1;
}

void FramePool::giveBack(int index) { m_slots[std::size_t(index)].held = false; }

QImage FramePool::frameImage(int index)
{
    // shared_from_this needs a pool owned by a shared_ptr, as `create` returns it.
    return QImage(buffer(index).data(), m_size.width(), m_size.height(), qsizetype(bytesPerLine()),
                  QImage::Format_RGB32, &giveBackHeld, new Holder{shared_from_this(), index});
}

bool FramePool::attach(xcb_connection_t *connection)
{
    for (Slot &slot : m_slots) {
        if (!slot.buffer->attach(connection)) {
            // Covers all slots, including those not attached yet, so a buffer's `detach` has to
            // accept that.
            detach(connection);
            return false;
        }
    }
    return true;
}

void FramePool::detach(xcb_connection_t *connection)
{
    for (Slot &slot : m_slots)
        slot.buffer->detach(connection);
}

} // namespace quillora
