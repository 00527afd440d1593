/*
 * Joins the live page to a session: getters read the model, its mirror and its recorder afresh at
 * each call, and nothing but the model pointer is kept here. Changes in those three objects are
 * passed on as two signals, pageChanged for the controls and clockTextChanged for the clock.
 * Actions check the phase and then hand over to the model; stopping and saving run as coroutines
 * that log the model's error when they end.
 */
#include "recording/pages/sessionlivepresenter.h"

#include "recording/mirror/windowmirror.h"
#include "recording/pages/sessionlivedecisions.h"
#include "recording/recorder/sessionrecorder.h"
#include "recording/recordinglogging.h"
#include "recording/session/sessionmodel.h"
#include "recording/session/sessiontime.h"
#include "ui/keytext.h"

namespace quillora {

using namespace SessionLiveDecisions;

SessionLivePresenter::SessionLivePresenter(QObject *parent) : QObject(parent) {}

SessionLivePresenter::~SessionLivePresenter() = default;

void SessionLivePresenter::setModel(SessionModel *model)
{
    if (m_model == model)
        return;
    // The mirror and the recorder are senders of their own, so each is disconnected too; otherwise
    // the old session would go on refreshing this page.
    if (m_model) {
        disconnect(m_model, nullptr, this, nullptr);
        disconnect(m_model->mirror(), nullptr, this, nullptr);
        disconnect(m_model->recorder(), nullptr, this, nullptr);
    }
    m_model = model;
    if (m_model) {
        connect(m_model, &SessionModel::phaseChanged, this, &SessionLivePresenter::pageChanged);
        connect(m_model, &SessionModel::recordingFailedChanged, this, &SessionLivePresenter::pageChanged);
        connect(m_model->mirror(), &WindowMirror::surfaceChanged, this, &SessionLivePresenter::pageChanged);
        connect(m_model->mirror(), &WindowMirror::stateChanged, this, &SessionLivePresenter::pageChanged);
        // The clock has its own signal so that a tick does not make the page read its other
        // properties again.
        connect(m_model->recorder(), &SessionRecorder::elapsedChanged, this, &SessionLivePresenter::clockTextChanged);
    }
    // All three are sent even when the new model is null, so bindings fall back to their values
    // for no model.
    emit modelChanged();
    emit pageChanged();
    emit clockTextChanged();
}

bool SessionLivePresenter::live() const { return m_model && m_model->phase() == SessionModel::Phase::live; }

bool SessionLivePresenter::saving() const { return m_model && m_model->phase() == SessionModel::Phase::saving; }

bool SessionLivePresenter::hasSurface() const { return m_model && !m_model->mirror()->surface().isNull(); }

QString SessionLivePresenter::pictureLine() const
{
    // Qualified because the member of the same name hides the free function.
    return SessionLiveDecisions::pictureLine(windowClosed());
}

QString SessionLivePresenter::windowButtonTitle() const
{
    return SessionLiveDecisions::windowButtonTitle(windowClosed());
}

bool SessionLivePresenter::windowClosed() const
{
    return m_model && m_model->mirror()->state() == WindowMirror::State::closed;
}

bool SessionLivePresenter::captureEnabled() const { return SessionLiveDecisions::captureEnabled(hasSurface(), live()); }

double SessionLivePresenter::dotOpacity() const { return SessionLiveDecisions::dotOpacity(live()); }

QString SessionLivePresenter::clockText() const
{
    // Without a model the clock shows the text for 0.
    return formatSessionTime(m_model ? m_model->recorder()->elapsed() : 0);
}

QString SessionLivePresenter::stopTitle() const { return stopButton(m_model && m_model->recordingFailed()).title; }

QString SessionLivePresenter::stopSymbol() const { return stopButton(m_model && m_model->recordingFailed()).symbol; }

QString SessionLivePresenter::captureToolTip() const
{
    return QStringLiteral("Screenshot the meeting (%1)").arg(keyText(u"⇧⌘S"));
}

QString SessionLivePresenter::markToolTip() const
{
    return QStringLiteral("Mark this moment (%1)").arg(keyText(u"⇧⌘M"));
}

void SessionLivePresenter::editDraft(const QString &text)
{
    // Text equal to the draft is ignored, so a field that is merely showing the model's draft
    // changes nothing.
    if (!m_model || text == m_model->draft())
        return;
    // Must come before setDraft: the start time depends on the old draft, which that call
    // replaces.
    m_model->setDraftStartedAt(
        draftStartedAtAfterEdit(m_model->draft(), text, m_model->draftStartedAt(), m_model->recorder()->elapsed()));
    m_model->setDraft(text);
}

void SessionLivePresenter::commitDraft()
{
    if (live())
        m_model->commitDraft();
}

void SessionLivePresenter::capture()
{
    // Being enabled implies live(), which is false without a model, so m_model is set here. The
    // same holds for the other actions guarded by live().
    if (captureEnabled())
        m_model->captureScreenshot();
}

void SessionLivePresenter::mark()
{
    if (live())
        m_model->markMoment();
}

// The returned task is dropped; a QCoro task starts at once and carries on without being awaited.
void SessionLivePresenter::stop() { runStop(); }

void SessionLivePresenter::saveNotesOnly()
{
    if (live())
        runSaveNotesOnly();
}

QCoro::Task<> SessionLivePresenter::runStop()
{
    // A local guarded pointer: during the wait the page may be given another model, or this one
    // may be destroyed. The outcome is then read from the session that was stopped, and only if it
    // still exists.
    const QPointer<SessionModel> model = m_model;
    if (!model)
        co_return;
    co_await model->stopSession();
    // An error is logged only if the model has not gone back to setup.
    if (model && model->phase() != SessionModel::Phase::setup && !model->error().isEmpty())
        qCWarning(lcRecording).noquote() << "The session's stop did not save it:" << model->error();
}

QCoro::Task<> SessionLivePresenter::runSaveNotesOnly()
{
    // Not checked for null before the call because `saveNotesOnly` has just found the session
    // live; after the wait it has to be checked.
    const QPointer<SessionModel> model = m_model;
    co_await model->saveNotesOnly();
    if (model && model->phase() != SessionModel::Phase::setup && !model->error().isEmpty())
        qCWarning(lcRecording).noquote() << "The session's notes were not saved:" << model->error();
}

} // namespace quillora
