/*
 * Runs the recorder's asynchronous start and stop for buttons and remembers the file the last stop
 * saved. Calls return without a result; what came of a stop arrives later through `savedPath` and
 * `recorded`. The recorder entering its recording state clears the path again.
 */
#include "recording/views/recorderactions.h"

#include "recording/recordinglogging.h"

namespace quillora {

// m_desktop is declared before m_feedback, so it exists when its pointer is taken.
RecorderActions::RecorderActions(QObject *parent)
    : QObject(parent), m_desktop(std::make_unique<DesktopFeedback>()), m_feedback(m_desktop.get())
{
}

RecorderActions::~RecorderActions() = default;

void RecorderActions::setRecorder(SessionRecorder *recorder)
{
    if (m_recorder == recorder)
        return;
    if (m_recorder)
        disconnect(m_recorder, nullptr, this, nullptr);
    m_recorder = recorder;
    // The saved file is named until the next recording starts, here or in a session.
    if (m_recorder)
        connect(m_recorder, &SessionRecorder::stateChanged, this, [this] {
            if (m_recorder->state() == SessionRecorder::State::recording)
                setSavedPath({});
        });
    emit recorderChanged();
}

// The returned task is dropped; a QCoro task starts at once and runs to its end without its
// handle.
void RecorderActions::start() { runStart(); }

void RecorderActions::stop() { runStop(); }

void RecorderActions::showSaved() const
{
    if (!m_savedPath.isEmpty())
        m_feedback->revealFile(m_savedPath);
}

QCoro::Task<> RecorderActions::runStart()
{
    const QPointer<SessionRecorder> recorder = m_recorder;
    if (recorder)
        co_await recorder->start();
}

QCoro::Task<> RecorderActions::runStop()
{
    // This object and the recorder may both go while the stop is awaited, so each is held weakly
    // and checked before use afterwards. The local copy also keeps to the recorder that was asked
    // if another is set meanwhile.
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
    if (!self)
        co_return;
    qCInfo(lcRecording).noquote() << "The compact recorder saved" << *saved;
    // Set before the signal, so a handler of `recorded` already reads the new path.
    setSavedPath(*saved);
    emit recorded(*saved);
}

void RecorderActions::setSavedPath(const QString &path)
{
    if (m_savedPath == path)
        return;
    m_savedPath = path;
    emit savedPathChanged();
}

} // namespace quillora
