#pragma once

#include "recording/mirror/windowframesource.h"
#include "recording/x11/framepool.h"
#include "recording/x11/sharedimagebuffer.h"
#include "recording/x11/xconnection.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace quillora {

// The frames of one X11 window, read on a thread of their own ("quillora.mirror")
// over a connection of their own. The window is redirected through Composite (it
// still shows on screen, and its own pixels come even where others cover it) and read
// from its pixmap, through shared memory when the server has MIT-SHM. A window that
// is unmapped or can't be read gives no frame for that tick; one that is destroyed
// (or whose X server connection ends) is reported gone, once, and gives no more.
class X11WindowFrameSource final : public WindowFrameSource {
public:
    explicit X11WindowFrameSource(std::uint32_t window) : m_window(window) {}
    ~X11WindowFrameSource() override;

    Result<void, QString> start(const StreamSettings &settings, FrameHandler onFrame, GoneHandler onGone) override;
    void stop() override;

private:
    Result<void, QString> prepare(const StreamSettings &settings);
    void run();
    std::optional<MirrorFrame> captureFrame();
    void handleEvents();
    bool nameWindowPixmap();
    void freeWindowPixmap();
    bool readWindow(SharedImageBuffer &into);
    SharedImageBuffer *stagingBuffer();
    void release();

    const std::uint32_t m_window;
    FrameHandler m_onFrame;
    GoneHandler m_onGone;
    std::chrono::nanoseconds m_interval{};
    // Used by the capture thread alone while it runs.
    std::unique_ptr<XConnection> m_x;
    std::shared_ptr<FramePool> m_pool;
    std::shared_ptr<SharedImageBuffer> m_staging; // the window's own size, when it differs from the output
    bool m_sharedMemory = false;
    bool m_redirected = false;
    std::uint32_t m_pixmap = 0; // none while the window isn't viewable
    QSize m_windowSize;
    std::uint16_t m_border = 0;
    bool m_viewable = false;
    bool m_gone = false;
    bool m_goneReported = false;

    std::thread m_thread;
    std::mutex m_stopLock;
    std::condition_variable m_stopRequested;
    bool m_stopping = false;
};

} // namespace quillora
