/*
 * Makes a FIFO, opens it and leaves a watchdog thread to close it at the deadline; the destructor
 * ends that thread early and joins it.
 */
#include "support/heldfifo.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillora::test {

HeldFifo::HeldFifo(const QString &path, std::chrono::milliseconds deadline)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkfifo(name.constData(), 0600) != 0)
        return;
    // Read and write: opening a FIFO so never waits for the other side.
    m_fd = ::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return;
    m_watchdog = std::thread([this, deadline] {
        std::unique_lock lock(m_mutex);
        if (!m_done.wait_for(lock, deadline, [this] { return m_ending; })) {
            m_outlived = true;
            closeWritingEnd();
        }
    });
}

HeldFifo::~HeldFifo()
{
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
        closeWritingEnd();
    }
    m_done.notify_all();
    if (m_watchdog.joinable())
        m_watchdog.join();
}

void HeldFifo::closeWritingEnd()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Both the watchdog and the destructor can get here; -1 keeps the second call from closing a
    // number that may since belong to another file.
    m_fd = -1;
}

} // namespace quillora::test
