#pragma once

#include "capture/visionreply.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>

#include <optional>

namespace quillora {

// Reads what a captured frame shows. Every call resumes on the caller's thread and
// never fails towards it: whatever cannot be read is simply absent. GUI thread only.
class FrameTextReader {
public:
    virtual ~FrameTextReader() = default;

    // The frame's text and LaTeX, from an AI provider that reads images when one
    // answers, else from on-device recognition and an AI annotation. `png` is the
    // frame already encoded, so it is encoded once for its file and its request.
    virtual QCoro::Task<FrameContent> extractFrameContent(QImage image, QByteArray png) = 0;
    // The text recognised on this computer, lines joined by "\n"; none without text.
    virtual QCoro::Task<std::optional<QString>> performOCR(QImage image) = 0;
    // An AI provider's notation for recognised text; none for empty text or no answer.
    virtual QCoro::Task<std::optional<QString>> annotateOCRText(QString text) = 0;
};

} // namespace quillora
