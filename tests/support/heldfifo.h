#pragma once

#include "support/waitceiling.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quillora::test {

// A FIFO at `path` whose writing end this holds, so that code under test which
// wrongly reads it waits there instead of failing. After `deadline` the end is
// closed: such a reader then sees the end of the data and the test goes on to fail
// on `outlived()` instead of hanging for ever.
class HeldFifo {
public:
    explicit HeldFifo(const QString &path, std::chrono::milliseconds deadline = std::chrono::milliseconds(waitCeiling()));
    ~HeldFifo();
    HeldFifo(const HeldFifo &) = delete;
    HeldFifo &operator=(const HeldFifo &) = delete;

    // Whether the FIFO was made and its writing end is held.
    bool made() const { return m_fd >= 0; }
    // Whether the deadline passed, which only a reader that waited on the FIFO needs.
    bool outlived() const { return m_outlived; }

private:
    void closeWritingEnd();

    int m_fd = -1;
    std::atomic<bool> m_outlived{false};
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_ending = false;
    std::thread m_watchdog;
};

} // namespace quillora::test
