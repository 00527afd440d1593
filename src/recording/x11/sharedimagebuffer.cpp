/*
 * Backs each buffer with a memfd that stays open for the buffer's whole life, because attach()
 * duplicates it for the X server whenever a connection needs the memory.
 */
#include "recording/x11/sharedimagebuffer.h"

#include "recording/x11/xconnection.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <utility>

namespace quillora {

std::shared_ptr<SharedImageBuffer> SharedImageBuffer::create(std::size_t bytes)
{
    const int file = memfd_create("quillora-mirror-frame", MFD_CLOEXEC);
    if (file < 0)
        return nullptr;
    // A new memfd is empty, and touching mapped pages beyond a file's end raises SIGBUS, so it
    // gets its length first.
    if (ftruncate(file, off_t(bytes)) != 0) {
        close(file);
        return nullptr;
    }
    void *mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    if (mapped == MAP_FAILED) {
        close(file);
        return nullptr;
    }
    return std::shared_ptr<SharedImageBuffer>(new SharedImageBuffer(file, static_cast<unsigned char *>(mapped), bytes));
}

SharedImageBuffer::~SharedImageBuffer()
{
    munmap(m_data, m_size);
    close(m_file);
}

bool SharedImageBuffer::attach(xcb_connection_t *connection)
{
    // xcb closes the descriptor it sends, so it gets a copy of its own.
    const int copy = fcntl(m_file, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return false;
    const xcb_shm_seg_t segment = xcb_generate_id(connection);
    // The checked request waits for the server's verdict: null means it attached, anything else is
    // the error.
    const auto failed = takeReply(
        xcb_request_check(connection, xcb_shm_attach_fd_checked(connection, segment, copy, 0)));
    if (failed)
        return false;
    m_segment = segment;
    return true;
}

void SharedImageBuffer::detach(xcb_connection_t *connection)
{
    // Clearing the id as it is used makes a second detach do nothing.
    if (m_segment)
        xcb_shm_detach(connection, *std::exchange(m_segment, std::nullopt));
}

} // namespace quillora
