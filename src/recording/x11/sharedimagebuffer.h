#pragma once

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <memory>
#include <optional>

namespace quillora {

// Memory for one window image: an anonymous file mapped into this process, which the
// X server can also write into directly (MIT-SHM) once it is attached, so a frame
// crosses no socket. Unmapped when the last holder lets it go, which may be after the
// X server has detached it.
class SharedImageBuffer {
public:
    // None when the memory can't be had.
    static std::shared_ptr<SharedImageBuffer> create(std::size_t bytes);
    ~SharedImageBuffer();
    SharedImageBuffer(const SharedImageBuffer &) = delete;
    SharedImageBuffer &operator=(const SharedImageBuffer &) = delete;

    unsigned char *data() const { return m_data; }
    std::size_t size() const { return m_size; }

    // Shares the buffer with the X server of `connection`; false when it refuses.
    bool attach(xcb_connection_t *connection);
    // Ends the sharing; the memory stays for whoever still reads it.
    void detach(xcb_connection_t *connection);
    std::optional<xcb_shm_seg_t> segment() const { return m_segment; }

private:
    SharedImageBuffer(int file, unsigned char *data, std::size_t size) : m_file(file), m_data(data), m_size(size) {}

    int m_file;
    unsigned char *m_data;
    std::size_t m_size;
    std::optional<xcb_shm_seg_t> m_segment;
};

} // namespace quillora
