/*
 * Takes still frames of the open video, singly or at a fixed interval, and brings the list of
 * captures in step with the store. The capture calls check the state, raise a busy flag and start
 * a coroutine, which hands the work to the capture service, reloads the list and lowers the flag.
 * Each coroutine holds a guarded pointer to the model and tests it after a wait, because the model
 * can be destroyed meanwhile.
 */
#include "player/playerviewmodel.h"

#include <QCoroFuture>
#include <QPromise>

#include <memory>

namespace quillora {
namespace {

// Videos longer than this get a capture every 30 s instead of every 15 s.
constexpr double longVideoSeconds = 600;

} // namespace

void PlayerViewModel::setIsCapturing(bool capturing)
{
    if (m_isCapturing == capturing)
        return;
    m_isCapturing = capturing;
    Q_EMIT isCapturingChanged();
}

void PlayerViewModel::setIsGeneratingTimeline(bool generating)
{
    if (m_isGeneratingTimeline == generating)
        return;
    m_isGeneratingTimeline = generating;
    Q_EMIT isGeneratingTimelineChanged();
}

QString PlayerViewModel::localMediaPath() const
{
    return m_videoSource.isLocal() && m_player->hasSource() ? m_videoSource.url().toLocalFile() : QString();
}

void PlayerViewModel::captureFrame()
{
    if (!m_currentVideo)
        return;
    setIsCapturing(true);
    if (m_videoSource.isNone() || !m_captureService) {
        setIsCapturing(false);
        return;
    }
    if (m_videoSource.isLocal())
        captureLocalFrame(m_currentVideo->id);
    else
        captureWebFrame(m_currentVideo->id);
}

// The id is taken by value: the coroutine can outlive the caller's string, and the capture stays
// filed under this video even if another is opened during the wait.
QCoro::Task<> PlayerViewModel::captureLocalFrame(QString videoId)
{
    QPointer<PlayerViewModel> self(this);
    FrameCaptureService *service = m_captureService.get();
    // The frame on screen now, before making its image takes any time.
    const double seconds = m_currentTime;
    QCoro::Task<QImage> generating = service->generateFrameImage(localMediaPath(), seconds);
    const QImage image = co_await generating;
    if (!self)
        co_return;
    if (!image.isNull()) {
        QCoro::Task<std::optional<CapturedFrame>> capturing = service->captureFrame(image, videoId, seconds, true);
        // Stored by the service; the list is read back from the store below.
        const std::optional<CapturedFrame> stored = co_await capturing;
        Q_UNUSED(stored);
        if (!self)
            co_return;
    }
    // Also reached when no image could be made, so a failed capture still ends the busy state.
    loadCapturedFrames();
    setIsCapturing(false);
}

QCoro::Task<> PlayerViewModel::captureWebFrame(QString videoId)
{
    QPointer<PlayerViewModel> self(this);
    FrameCaptureService *service = m_captureService.get();
    QPointer<YouTubePlayerCoordinator> coordinator = m_youtubeCoordinator;
    if (!coordinator) {
        setIsCapturing(false);
        co_return;
    }
    // QPromise can't be copied; sharing it lets the callback be copied and keeps the promise alive
    // until the snapshot is delivered, which resumes the coroutine through the future.
    auto snapshot = std::make_shared<QPromise<QImage>>();
    snapshot->start();
    QFuture<QImage> snapshotTaken = snapshot->future();
    coordinator->captureSnapshot([snapshot](QImage image) {
        snapshot->addResult(std::move(image));
        snapshot->finish();
    });
    const QImage image = co_await snapshotTaken;
    if (!self)
        co_return;
    if (image.isNull()) {
        setIsCapturing(false);
        co_return;
    }
    // The web player keeps playing meanwhile: the stamp is the time the snapshot arrived.
    const double seconds = m_currentTime;
    QCoro::Task<std::optional<CapturedFrame>> capturing = service->captureFrame(image, videoId, seconds, true);
    const std::optional<CapturedFrame> stored = co_await capturing;
    Q_UNUSED(stored);
    if (!self)
        co_return;
    loadCapturedFrames();
    setIsCapturing(false);
}

void PlayerViewModel::generateVisualTimeline()
{
    // The duration test is a negated comparison, so a NaN is turned away along with zero and
    // negative lengths.
    if (!m_videoSource.isLocal() || !m_currentVideo || !(m_duration > 0) || !m_captureService)
        return;
    setIsGeneratingTimeline(true);
    runVisualTimeline(m_currentVideo->id, m_duration);
}

QCoro::Task<> PlayerViewModel::runVisualTimeline(QString videoId, double durationSeconds)
{
    QPointer<PlayerViewModel> self(this);
    // Exactly 600 s still gets the 15 s step; 601 s gets 30 s.
    const double interval = durationSeconds > longVideoSeconds ? 30 : 15;
    QCoro::Task<std::vector<CapturedFrame>> capturing =
        m_captureService->captureFramesAtInterval(localMediaPath(), videoId, durationSeconds, interval);
    const std::vector<CapturedFrame> stored = co_await capturing;
    Q_UNUSED(stored);
    if (!self)
        co_return;
    loadCapturedFrames();
    setIsGeneratingTimeline(false);
}

void PlayerViewModel::deleteCapturedFrame(const QString &id)
{
    // Looked up before the reload below can drop the entry. An id missing from the list leaves
    // this empty: the store is still asked to delete the row, but no image file is touched.
    std::optional<QString> imagePath;
    for (const CapturedFrame &frame : capturedFrames()) {
        if (frame.id == id) {
            imagePath = frame.imagePath;
            break;
        }
    }
    // The image goes only once its row is gone: a capture whose row stays keeps its picture.
    const auto deleted = m_database.deleteCapturedFrame(id);
    if (deleted.ok() && imagePath && m_captureService)
        m_captureService->deleteImageFile(*imagePath);
    loadCapturedFrames();
}

} // namespace quillora
