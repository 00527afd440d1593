#pragma once

#include "base/result.h"
#include "capture/textrecognitionerror.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QStringList>

namespace quillora {

// The lines of text found in a frame, in reading order; none when the frame shows no text.
using TextRecognitionResult = Result<QStringList, TextRecognitionError>;

// Reads the lines of text in a frame on this computer.
class TextRecognizer {
public:
    virtual ~TextRecognizer() = default;

    // Blocks the caller until the frame is read.
    virtual TextRecognitionResult recognize(const QImage &image) = 0;
    // Reads the frame away from the caller's thread and resumes there with the
    // same lines `recognize` gives, so a window keeps drawing and playing meanwhile.
    virtual QCoro::Task<TextRecognitionResult> recognizeAsync(QImage image) = 0;
};

} // namespace quillora
