/*
 * Runs a capture thread that turns one X11 window into a timed stream of opaque 32-bit frames.
 * start() prepares the connection, redirection and buffers on the caller's thread, then hands them
 * to run(), which calls captureFrame() once a tick. Each capture first drains the window's events,
 * since these decide whether the named pixmap is still current, then reads into a pool buffer,
 * directly or through a staging buffer that is scaled to fit. stop() joins the thread before
 * release() takes everything down, so the X state never has two users at once; only the stop flag
 * needs the lock.
 */
#include "recording/x11/x11windowframesource.h"

#include "recording/recordinglogging.h"
#include "recording/recordingtexts.h"

#include <QPainter>

#include <xcb/composite.h>

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace quillora {
namespace {

using Clock = std::chrono::steady_clock;

// X leaves the byte above a depth-24 window's colours undefined; frames are opaque.
void makeOpaque(unsigned char *pixels, std::size_t count)
{
    auto *words = reinterpret_cast<std::uint32_t *>(pixels);
    for (std::size_t i = 0; i < count; ++i)
        words[i] |= 0xff000000u;
}

// Whether the server keeps pixels of `depth` in 32 bits, the only layout read here.
bool hasThirtyTwoBitPixels(xcb_connection_t *connection, std::uint8_t depth)
{
    xcb_format_iterator_t formats = xcb_setup_pixmap_formats_iterator(xcb_get_setup(connection));
    for (; formats.rem > 0; xcb_format_next(&formats)) {
        if (formats.data->depth == depth)
            return formats.data->bits_per_pixel == 32;
    }
    // A depth the server lists no format for counts as unreadable.
    return false;
}

bool hasSharedMemoryWithFiles(XConnection &x)
{
    if (!x.hasExtension(xcb_shm_id))
        return false;
    const auto version = takeReply(xcb_shm_query_version_reply(x.get(), xcb_shm_query_version(x.get()), nullptr));
    // Attaching by file descriptor came with MIT-SHM 1.2, so 1.1 is turned down while 1.2 and 2.0
    // pass.
    return version && (version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 2));
}

bool hasCompositeNaming(XConnection &x)
{
    if (!x.hasExtension(xcb_composite_id))
        return false;
    // Naming a window's pixmap came with version 0.2.
    const auto version = takeReply(xcb_composite_query_version_reply(
        x.get(), xcb_composite_query_version(x.get(), 0, 4), nullptr));
    return version && (version->major_version > 0 || version->minor_version >= 2);
}

// Scales `window` to fit inside `frame`, keeping its shape, on black.
void fitInside(const QImage &window, QImage &frame)
{
    // An 800x600 window in a 1920x1080 frame becomes 1440x1080 and is placed at x = (1920 - 1440)
    // / 2 = 240, y = 0, leaving a black bar on either side.
    const QSize fitted = window.size().scaled(frame.size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((frame.width() - fitted.width()) / 2, (frame.height() - fitted.height()) / 2), fitted);
    QPainter painter(&frame);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The buffer may still hold an earlier frame, which would show through in the bars if they
    // weren't painted over.
    painter.fillRect(frame.rect(), Qt::black);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, window);
}

} // namespace

X11WindowFrameSource::~X11WindowFrameSource() { stop(); }

Result<void, QString> X11WindowFrameSource::start(const StreamSettings &settings, FrameHandler onFrame,
                                                  GoneHandler onGone)
{
    // Ends an earlier run first, so the fields below are never written while a capture thread
    // reads them.
    stop();
    if (auto prepared = prepare(settings); !prepared) {
        qCWarning(lcRecording).noquote() << "The window" << Qt::hex << m_window << "can't be mirrored:"
                                         << prepared.error();
        // prepare() can fail halfway, with the connection open and the window already redirected;
        // this undoes whatever part was done.
        release();
        return prepared;
    }
    m_onFrame = std::move(onFrame);
    m_onGone = std::move(onGone);
    m_goneReported = false;
    m_interval = settings.minimumFrameInterval;
    m_stopping = false;
    // Started last, because run() reads the handlers, the interval and the flags set above without
    // taking a lock for them.
    m_thread = std::thread([this] { run(); });
    pthread_setname_np(m_thread.native_handle(), "quillora.mirror");
    return {};
}

Result<void, QString> X11WindowFrameSource::prepare(const StreamSettings &settings)
{
    auto opened = XConnection::open();
    if (!opened)
        return Failure{opened.error()};
    m_x = std::move(*opened);
    xcb_connection_t *connection = m_x->get();
    if (!hasCompositeNaming(*m_x))
        return Failure{RecordingTexts::compositeMissing()};

    const auto attributes = takeReply(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, m_window), nullptr));
    const auto geometry = takeReply(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, m_window), nullptr));
    if (!attributes || !geometry)
        return Failure{RecordingTexts::windowClosed()};
    if (!hasThirtyTwoBitPixels(connection, geometry->depth))
        return Failure{RecordingTexts::windowColoursUnreadable(geometry->depth)};
    m_windowSize = QSize(geometry->width, geometry->height);
    m_border = geometry->border_width;
    m_viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;

    // Our own connection's interest in the window: its resizes, mappings and end.
    const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    if (takeReply(xcb_request_check(connection, xcb_change_window_attributes_checked(connection, m_window,
                                                                                     XCB_CW_EVENT_MASK, &events))))
        return Failure{RecordingTexts::windowClosed()};
    // Automatic redirection gives the window its own off-screen pixmap while the server goes on
    // drawing it to the screen.
    if (const auto refused = takeReply(xcb_request_check(
            connection, xcb_composite_redirect_window_checked(connection, m_window, XCB_COMPOSITE_REDIRECT_AUTOMATIC))))
        return Failure{RecordingTexts::windowNotShared(refused->error_code)};
    m_redirected = true;

    m_pool = FramePool::create(settings.size, settings.queueDepth);
    if (!m_pool)
        return Failure{RecordingTexts::noMemoryForFrames()};
    // Without shared memory the pool is still used: readWindow() then copies each reply into the
    // same buffers.
    m_sharedMemory = hasSharedMemoryWithFiles(*m_x) && m_pool->attach(connection);
    if (!m_sharedMemory)
        qCInfo(lcRecording) << "The X server has no shared memory for images; frames are read over its socket";
    // Only a viewable window has a pixmap to name. A failure here doesn't fail the start, since
    // captureFrame() tries again on each tick that finds none.
    if (m_viewable)
        nameWindowPixmap();
    return {};
}

// Must not be called from a frame or gone handler: these run on the capture thread, which would
// then be joining itself.
void X11WindowFrameSource::stop()
{
    if (m_thread.joinable()) {
        {
            // Set under the lock, so the change can't fall between the thread's test of the flag
            // and its going to sleep, where the notification would be lost.
            const std::lock_guard lock(m_stopLock);
            m_stopping = true;
        }
        m_stopRequested.notify_all();
        m_thread.join();
    }
    release();
}

void X11WindowFrameSource::release()
{
    // No connection means nothing was prepared or it was already released, which lets stop() be
    // called repeatedly.
    if (!m_x)
        return;
    xcb_connection_t *connection = m_x->get();
    // The pixmap, the shared segments and the redirection are given up through the connection, so
    // all of this comes before m_x is reset.
    freeWindowPixmap();
    if (m_pool)
        m_pool->detach(connection);
    if (m_staging)
        m_staging->detach(connection);
    // A window that has gone has no redirection left to end.
    if (m_redirected && !m_gone)
        xcb_composite_unredirect_window(connection, m_window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    xcb_flush(connection);
    m_x.reset();
    // Frames still held keep their buffers until they are let go.
    m_pool.reset();
    m_staging.reset();
    m_redirected = m_sharedMemory = m_viewable = m_gone = false;
}

void X11WindowFrameSource::run()
{
    Clock::time_point next = Clock::now();
    std::unique_lock lock(m_stopLock);
    // The wait returns the flag's value: true ends the loop, false means the tick is due. As
    // `next` starts at the present moment, the first frame is read at once.
    while (!m_stopRequested.wait_until(lock, next, [this] { return m_stopping; })) {
        // Capturing and the handlers run unlocked, so stop() can set its flag without waiting for
        // them.
        lock.unlock();
        // Counted from when the tick really began, so a late one is not made up for
        // and frames stay at least the interval apart.
        next = Clock::now() + m_interval;
        // With a 16 ms interval, a tick begun at 100 ms whose pixels are read at 103 ms moves the
        // next tick from 116 to 119 ms.
        if (std::optional<MirrorFrame> frame = captureFrame()) {
            // A frame carries the moment its pixels were read, which comes a varying
            // while into the tick: the next one is read a whole interval after it.
            next = std::max(next, Clock::time_point(std::chrono::nanoseconds(frame->captureTime)) + m_interval);
            m_onFrame(*frame);
        } else if (m_gone && !std::exchange(m_goneReported, true)) {
            qCInfo(lcRecording) << "The mirrored window" << Qt::hex << m_window << "has gone";
            m_onGone(hostTimeNow());
        }
        lock.lock();
    }
}

std::optional<MirrorFrame> X11WindowFrameSource::captureFrame()
{
    // Events come first, so that a resize or remapping drops the old pixmap before it is read with
    // the new size.
    handleEvents();
    if (m_gone || !m_viewable || (!m_pixmap && !nameWindowPixmap()))
        return std::nullopt;
    const int index = m_pool->take();
    if (index < 0)
        return std::nullopt; // every frame is still held

    const HostTime captured = hostTimeNow();
    bool read = false;
    // At the output's own size the pixels go straight into the frame's buffer, with no second copy
    // or scaling.
    if (m_windowSize == m_pool->size()) {
        read = readWindow(m_pool->buffer(index));
    } else if (SharedImageBuffer *staging = stagingBuffer(); staging && readWindow(*staging)) {
        const QImage window(staging->data(), m_windowSize.width(), m_windowSize.height(),
                            qsizetype(m_windowSize.width()) * 4, QImage::Format_RGB32);
        // Wraps the pool buffer without copying, so what fitInside() paints lands in the memory
        // that frameImage() hands out below.
        QImage frame(m_pool->buffer(index).data(), m_pool->size().width(), m_pool->size().height(),
                     qsizetype(m_pool->bytesPerLine()), QImage::Format_RGB32);
        fitInside(window, frame);
        read = true;
    }
    if (!read) {
        // No image was made over this buffer, so nothing else would give it back and the pool
        // would run short by one.
        m_pool->giveBack(index);
        return std::nullopt;
    }
    return MirrorFrame{m_pool->frameImage(index), captured};
}

void X11WindowFrameSource::handleEvents()
{
    // A broken connection delivers no destroy event, so it is looked for separately and treated as
    // the window's end.
    if (m_x->hasFailed()) {
        m_gone = true;
        return;
    }
    while (const auto event = takeReply(xcb_poll_for_event(m_x->get()))) {
        // The top bit only marks events sent by another client with SendEvent; masking it leaves
        // the event's code.
        switch (event->response_type & 0x7f) {
        case XCB_CONFIGURE_NOTIFY: {
            const auto *configured = reinterpret_cast<const xcb_configure_notify_event_t *>(event.get());
            const QSize size(configured->width, configured->height);
            // Moving a window sends this event too; with size and border unchanged, the pixmap is
            // kept.
            if (configured->window == m_window && (size != m_windowSize || configured->border_width != m_border)) {
                m_windowSize = size;
                m_border = configured->border_width;
                freeWindowPixmap(); // a resized window has a new pixmap
            }
            break;
        }
        case XCB_MAP_NOTIFY:
            m_viewable = true;
            freeWindowPixmap(); // so is a window mapped again
            break;
        case XCB_UNMAP_NOTIFY:
            m_viewable = false;
            freeWindowPixmap();
            break;
        case XCB_DESTROY_NOTIFY:
            m_gone = true;
            m_pixmap = 0; // went with the window
            break;
        default:
            break; // errors of requests nobody waits for: the next read shows them
        }
    }
}

bool X11WindowFrameSource::nameWindowPixmap()
{
    const std::uint32_t pixmap = xcb_generate_id(m_x->get());
    // An error, as when the window was unmapped meanwhile, leaves m_pixmap at 0 and the tick
    // without a frame.
    if (takeReply(xcb_request_check(m_x->get(), xcb_composite_name_window_pixmap_checked(m_x->get(), m_window, pixmap))))
        return false;
    m_pixmap = pixmap;
    return true;
}

void X11WindowFrameSource::freeWindowPixmap()
{
    if (m_pixmap)
        xcb_free_pixmap(m_x->get(), std::exchange(m_pixmap, 0));
}

bool X11WindowFrameSource::readWindow(SharedImageBuffer &into)
{
    xcb_connection_t *connection = m_x->get();
    const auto width = std::uint16_t(m_windowSize.width());
    const auto height = std::uint16_t(m_windowSize.height());
    // The window's pixmap has its border around it.
    const auto inset = std::int16_t(m_border);
    const std::size_t bytes = std::size_t(width) * height * 4;
    // The segment is checked per buffer because a staging buffer's attach can fail on its own;
    // that buffer is then filled over the socket.
    if (m_sharedMemory && into.segment()) {
        // The reply comes once the server has written the pixels, so waiting for it is what makes
        // the buffer ready to read.
        const auto reply = takeReply(xcb_shm_get_image_reply(
            connection,
            xcb_shm_get_image(connection, m_pixmap, inset, inset, width, height, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                              *into.segment(), 0),
            nullptr));
        if (!reply)
            return false;
    } else {
        const auto reply = takeReply(xcb_get_image_reply(
            connection, xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_pixmap, inset, inset, width, height, ~0u),
            nullptr));
        // A reply shorter than the image would have memcpy read beyond its end.
        if (!reply || std::size_t(xcb_get_image_data_length(reply.get())) < bytes)
            return false;
        std::memcpy(into.data(), xcb_get_image_data(reply.get()), bytes);
    }
    makeOpaque(into.data(), std::size_t(width) * height);
    return true;
}

SharedImageBuffer *X11WindowFrameSource::stagingBuffer()
{
    const std::size_t bytes = std::size_t(m_windowSize.width()) * std::size_t(m_windowSize.height()) * 4;
    // The buffer only grows: 800x600 takes 1,920,000 bytes, so a window shrunk to 640x480
    // (1,228,800) reuses it. Callers must take the row length from m_windowSize, not from the
    // buffer's size.
    if (m_staging && m_staging->size() >= bytes)
        return m_staging.get();
    // The segment's id goes with the old object, so the server must be told before that is
    // replaced.
    if (m_staging)
        m_staging->detach(m_x->get());
    m_staging = SharedImageBuffer::create(bytes);
    if (m_staging && m_sharedMemory)
        m_staging->attach(m_x->get());
    return m_staging.get();
}

} // namespace quillora
