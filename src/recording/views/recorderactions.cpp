#include "recording/views/recorderactions.h"

#include "recording/recordinglogging.h"

namespace quillora {

void RecorderActions::setRecorder(SessionRecorder *recorder)
{
    if (m_recorder == recorder)
        return;
    m_recorder = recorder;
    emit recorderChanged();
}

void RecorderActions::start() { runStart(); }

void RecorderActions::stop() { runStop(); }

QCoro::Task<> RecorderActions::runStart()
{
    const QPointer<SessionRecorder> recorder = m_recorder;
    if (recorder)
        co_await recorder->start();
}

QCoro::Task<> RecorderActions::runStop()
{
    QPointer<RecorderActions> self(this);
    const QPointer<SessionRecorder> recorder = m_recorder;
    if (!recorder)
        co_return;
    const std::optional<QString> saved = co_await recorder->stop();
    if (!saved) {
        if (recorder)
            qCWarning(lcRecording).noquote() << "The compact recorder's stop saved no file:" << recorder->lastError();
        co_return;
    }
    if (self)
        emit self->recorded(*saved);
}

} // namespace quillora
