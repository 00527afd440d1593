#pragma once

#include "store/capturedframe.h"

#include <QCoroTask>
#include <QImage>
#include <QString>

#include <optional>
#include <vector>

namespace quillora {

// Saving frames of the open video as captures with their recognised text. The
// player model holds one for its lifetime and hands it the open item; the frame
// capture area provides the implementation. GUI thread only.
class FrameCaptureService {
public:
    virtual ~FrameCaptureService() = default;

    // The frame of the media file at exactly `seconds`; a null image when the file
    // has no picture there.
    virtual QCoro::Task<QImage> generateFrameImage(QString mediaPath, double seconds) = 0;
    // Writes the image as a PNG, reads its text (an AI provider first when `useAI`)
    // and stores the capture; none when the image or the record cannot be stored.
    virtual QCoro::Task<std::optional<CapturedFrame>> captureFrame(QImage image, QString videoId, double seconds,
                                                                  bool useAI) = 0;
    // One capture at 0, interval, 2 × interval, … below the duration.
    virtual QCoro::Task<std::vector<CapturedFrame>> captureFramesAtInterval(QString mediaPath, QString videoId,
                                                                           double durationSeconds,
                                                                           double intervalSeconds) = 0;
    // Removes a capture's image; a failure is ignored.
    virtual void deleteImageFile(const QString &path) = 0;
};

} // namespace quillora
