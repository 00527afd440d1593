/*
 * Lets the player model use the capture service through its own interface, so the model need not
 * know the service's type. The overrides are plain forwarding functions, not coroutines, and add
 * no state or error handling of their own.
 */
#pragma once

#include "capture/captureservice.h"
#include "player/framecaptureservice.h"

namespace quillora {

// The player's frame capture, done by the capture area's service. Each call hands
// back the service's own task, so nothing here outlives the model that owns it.
class FrameCaptureAdapter final : public FrameCaptureService {
public:
    // The text reader's shared pointer is moved on into the service, so the adapter keeps no share
    // of its own.
    FrameCaptureAdapter(AppDatabase &database, std::shared_ptr<FrameTextReader> textReader)
        : m_service(database, std::move(textReader))
    {
    }

    // The same object the overrides use; the reference is valid only while this adapter lives.
    CaptureService &service() { return m_service; }

    QCoro::Task<QImage> generateFrameImage(QString mediaPath, double seconds) override
    {
        return m_service.generateFrameImage(std::move(mediaPath), seconds);
    }
    QCoro::Task<std::optional<CapturedFrame>> captureFrame(QImage image, QString videoId, double seconds,
                                                          bool useAI) override
    {
        return m_service.captureFrame(std::move(image), std::move(videoId), seconds, useAI);
    }
    QCoro::Task<std::vector<CapturedFrame>> captureFramesAtInterval(QString mediaPath, QString videoId,
                                                                   double durationSeconds,
                                                                   double intervalSeconds) override
    {
        return m_service.captureFramesAtInterval(std::move(mediaPath), std::move(videoId), durationSeconds,
                                                 intervalSeconds);
    }
    void deleteImageFile(const QString &path) override { m_service.deleteImageFile(path); }

private:
    // Held by value, so it is destroyed with the adapter.
    CaptureService m_service;
};

} // namespace quillora
