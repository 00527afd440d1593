/*
 * Builds each kind of recognition error with the detail it needs, which description() later sets
 * into the sentence for that kind.
 */
#include "capture/textrecognitionerror.h"

namespace quillora {

TextRecognitionError TextRecognitionError::emptyImage()
{
    return {Kind::EmptyImage, {}};
}

TextRecognitionError TextRecognitionError::imageTooLarge(int width, int height)
{
    // A 40000 by 300 image gives "40000 × 300", and description() adds the word "pixels".
    return {Kind::ImageTooLarge, QStringLiteral("%1 × %2").arg(width).arg(height)};
}

TextRecognitionError TextRecognitionError::engineUnavailable(QString detail)
{
    return {Kind::EngineUnavailable, std::move(detail)};
}

TextRecognitionError TextRecognitionError::recognitionFailed(QString detail)
{
    return {Kind::RecognitionFailed, std::move(detail)};
}

QString TextRecognitionError::description() const
{
    // There is no default case, so compilers can warn when a new kind lacks a sentence; reaching
    // the end of the function is undefined behaviour.
    switch (kind) {
    case Kind::EmptyImage:
        return QStringLiteral("The frame has no pixels to read.");
    case Kind::ImageTooLarge:
        return QStringLiteral("The frame is too large to read (%1 pixels; at most 32,767 on a side).").arg(detail);
    case Kind::EngineUnavailable:
        return QStringLiteral("On-device text recognition is unavailable: %1").arg(detail);
    case Kind::RecognitionFailed:
        return QStringLiteral("The text of the frame could not be read: %1").arg(detail);
    }
    Q_UNREACHABLE();
}

} // namespace quillora
