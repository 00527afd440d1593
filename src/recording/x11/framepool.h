#pragma once

#include "recording/x11/sharedimagebuffer.h"

#include <QImage>
#include <QSize>

#include <atomic>
#include <memory>
#include <vector>

namespace quillora {

// The buffers a window's frames are read into, all of the output size, as many as the
// stream's queue is deep. A frame holds its buffer until the last copy of its
// image is gone, and a held buffer is never read into, so no holder sees its pixels
// change. Taken on the capture thread, given back on whichever thread lets a frame go.
class FramePool : public std::enable_shared_from_this<FramePool> {
public:
    // None when the memory can't be had.
    static std::shared_ptr<FramePool> create(QSize size, int bufferCount);

    QSize size() const { return m_size; }
    std::size_t bytesPerLine() const { return std::size_t(m_size.width()) * 4; }

    // A free buffer, now held; -1 when all are held.
    int take();
    // Gives back a buffer that was taken and never became a frame.
    void giveBack(int index);
    SharedImageBuffer &buffer(int index) const { return *m_slots[std::size_t(index)].buffer; }
    // An image over a taken buffer, which gives the buffer back when its last copy goes.
    QImage frameImage(int index);

    // Shares every buffer with the X server; false when it refuses.
    bool attach(xcb_connection_t *connection);
    void detach(xcb_connection_t *connection);

private:
    struct Slot {
        std::shared_ptr<SharedImageBuffer> buffer;
        std::atomic<bool> held = false;
    };
    explicit FramePool(QSize size) : m_size(size) {}

    QSize m_size;
    std::vector<Slot> m_slots;
};

} // namespace quillora
