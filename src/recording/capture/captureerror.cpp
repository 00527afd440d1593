/*
 * Turns the capture errors into sentences for the user, choosing a text by the kind of error and,
 * for the sound server, by its status.
 */
#include "recording/capture/captureerror.h"

#include "recording/recordingtexts.h"

#include <QFileInfo>

namespace quillora {

QString CaptureError::message() const
{
    if (m_kind == Kind::NoInput)
        return RecordingTexts::noMicrophone();
    // −1 is "no output device to record from".
    if (m_status == accessRefusedStatus || m_status == -1)
        return RecordingTexts::systemAudioBlocked();
    return RecordingTexts::couldntStartRecording(m_stage, m_status);
}

QString CaptureFileError::description() const
{
    // The sentence names the file without its folders.
    const QString name = QFileInfo(path).fileName();
    return kind == Kind::Create ? RecordingTexts::captureFileNotCreated(name, reason)
                                : RecordingTexts::captureFileNotWritten(name, reason);
}

QString CaptureStartError::description() const
{
    if (const CaptureError *error = captureError())
        return error->message();
    // The variant has two alternatives and the other was just ruled out, so this get finds its
    // type.
    return std::get<CaptureFileError>(m_error).description();
}

} // namespace quillora
