#pragma once

#include "capture/frametextreader.h"
#include "store/appdatabase.h"
#include "store/capturedframe.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace quillora {

// Turns pictures of the open video into stored captures: each image becomes
// "<UUID>.png" in the captures folder and one row with the same id and the text the
// reader finds. Pictures are read straight from the media file off the GUI thread;
// encoding and writing run there too. GUI thread only; its operations copy what
// they use when they start, so they may outlive the service.
class CaptureService {
public:
    // Makes the captures folder: the application folder + "captures".
    CaptureService(AppDatabase &database, std::shared_ptr<FrameTextReader> textReader);

    QString capturesDirectory() const { return m_capturesDirectory; }

    // The exact frame of the file at `seconds`, upright; a null image without a file
    // or a picture there.
    QCoro::Task<QImage> generateFrameImage(QString mediaPath, double seconds);
    // Stores the image with its text (an AI provider first when `useAI`, else only
    // on-device recognition); none when the image or the row cannot be stored, and
    // then no file stays behind.
    QCoro::Task<std::optional<CapturedFrame>> captureFrame(QImage image, QString videoId, double seconds, bool useAI);
    // One capture at 0, interval, 2 × interval, … below the duration, skipping frames
    // that repeat the last one kept; frames are read one after another. The rows
    // stored, in time order; none for a duration or interval of 0 or less.
    QCoro::Task<std::vector<CapturedFrame>> captureFramesAtInterval(QString mediaPath, QString videoId,
                                                                   double durationSeconds, double intervalSeconds);
    // Removes a capture's image when it lies inside the captures folder; paths come
    // from rows, and rows can come from imported packs. Never fails.
    void deleteImageFile(const QString &path) const;

private:
    AppDatabase &m_database;
    std::shared_ptr<FrameTextReader> m_textReader;
    QString m_capturesDirectory;
};

} // namespace quillora
