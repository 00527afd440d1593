/*
 * Feeds the setup page from the current model, its mirror, its recorder and the shared consent.
 * Getters work out their answer at each call and cache nothing; one pageChanged signal has the
 * page read them all again. Signals arrive only from the model wired up in setModel(), which also
 * joins two private slots into a loop: a video format may open the picker, and the mirror's new
 * state sets the format. The model is held weakly, so a getter that needs it has an answer for
 * when there is none.
 */
#include "recording/pages/sessionsetuppresenter.h"

#include "recording/mirror/windowmirror.h"
#include "recording/pages/sessionsetupdecisions.h"
#include "recording/recorder/sessionrecorder.h"
#include "recording/recordinglogging.h"
#include "recording/session/meetinghost.h"
#include "recording/session/sessionmodel.h"
#include "recording/views/recordingconsent.h"
#include "recording/windows/recordingwindows.h"

#include <QQmlEngine>

namespace quillora {
namespace {

using namespace SessionSetupDecisions;

// Without a model no method counts as chosen, so passcodeCopiedLine() then names Teams.
bool chosen(const SessionModel *model, SessionModel::JoinMethod method)
{
    return model && model->joinMethod() == method;
}

} // namespace

SessionSetupPresenter::SessionSetupPresenter(QObject *parent) : SessionSetupPresenter(Parts{}, parent) {}

SessionSetupPresenter::SessionSetupPresenter(Parts parts, QObject *parent) : QObject(parent), m_parts(std::move(parts))
{
    // Clipboard and consent are settled here, so later code uses them without a check. The panel
    // opener stays empty until openCompactRecorder(), because QML has not yet tied this object to
    // an engine while it is being constructed.
    if (!m_parts.clipboard)
        m_parts.clipboard = systemSecretClipboard();
    if (!m_parts.consent)
        m_parts.consent = &RecordingConsent::shared();
    // Connected once and outside setModel(), since the consent does not change with the model.
    connect(m_parts.consent, &RecordingConsent::acknowledgedChanged, this, &SessionSetupPresenter::pageChanged);
}

SessionSetupPresenter::~SessionSetupPresenter() = default;

void SessionSetupPresenter::setModel(SessionModel *model)
{
    if (m_model == model)
        return;
    // The mirror and the recorder are reached through the old model, so they are disconnected
    // before m_model is replaced. The recorder is shared, and a connection left on it would go on
    // firing for a model the page no longer shows.
    if (m_model) {
        disconnect(m_model, nullptr, this, nullptr);
        disconnect(m_model->mirror(), nullptr, this, nullptr);
        disconnect(m_model->recorder(), nullptr, this, nullptr);
    }
    m_model = model;
    if (m_model) {
        // The braces deduce a single member pointer type, so a signal can join this list only if
        // its parameters match the others'; one that differs needs its own connect.
        for (const auto signal : {&SessionModel::linkChanged, &SessionModel::joinMethodChanged,
                                  &SessionModel::meetingIDChanged, &SessionModel::passcodeChanged,
                                  &SessionModel::teamsJoinHintChanged, &SessionModel::passcodeCopiedChanged,
                                  &SessionModel::saveFormatChanged})
            connect(m_model, signal, this, &SessionSetupPresenter::pageChanged);
        connect(m_model->mirror(), &WindowMirror::stateChanged, this, &SessionSetupPresenter::pageChanged);
        connect(m_model->recorder(), &SessionRecorder::captureMicChanged, this, &SessionSetupPresenter::pageChanged);
        // Only changes from here on: the first showing keeps what the model holds.
        connect(m_model, &SessionModel::saveFormatChanged, this, &SessionSetupPresenter::saveFormatChanged);
        // Slots run in the order they were connected, so the page first reads the new mirror state
        // and the save format follows after it.
        connect(m_model->mirror(), &WindowMirror::stateChanged, this, &SessionSetupPresenter::mirrorStateChanged);
    }
    // Sent once the new model is stored and connected, so a handler that reads the properties gets
    // the new model's values.
    emit modelChanged();
    emit pageChanged();
}

bool SessionSetupPresenter::linkOpenEnabled() const { return m_model && linkCanOpen(m_model->link()); }

bool SessionSetupPresenter::meetingIDOpenEnabled() const { return m_model && meetingIdCanOpen(m_model->meetingID()); }

bool SessionSetupPresenter::microphoneMenuEnabled() const { return m_model && m_model->recorder()->captureMic(); }

bool SessionSetupPresenter::consentAcknowledged() const { return m_parts.consent->acknowledged(); }

QString SessionSetupPresenter::windowButtonTitle() const
{
    // Without a model the button still has its idle title, while the status and the hint are
    // empty.
    return SessionSetupDecisions::windowButtonTitle(m_model ? m_model->mirror()->state() : WindowMirror::State::idle);
}

QString SessionSetupPresenter::windowStatusText() const
{
    if (!m_model)
        return {};
    return windowStatus(m_model->mirror()->state(), m_model->mirror()->failureText()).text;
}

SessionSetupPresenter::Tone SessionSetupPresenter::windowStatusTone() const
{
    if (!m_model)
        return Tone::secondary;
    // The failure text is left out because it never affects the tone. The two Tone enums are
    // separate types, matched by name here, so reordering either one cannot change a colour.
    switch (windowStatus(m_model->mirror()->state(), {}).tone) {
    case SessionSetupDecisions::Tone::secondary:
        return Tone::secondary;
    case SessionSetupDecisions::Tone::success:
        return Tone::success;
    case SessionSetupDecisions::Tone::failure:
        return Tone::failure;
    }
    return Tone::secondary;
}

QString SessionSetupPresenter::saveHint() const
{
    if (!m_model)
        return {};
    return SessionSetupDecisions::saveHint(m_model->mirror()->state(),
                                           m_model->saveFormat() == SessionModel::SaveFormat::video);
}

SessionSetupPresenter::JoinLine SessionSetupPresenter::joinLine() const
{
    if (!m_model)
        return JoinLine::none;
    // Matched case by case for the same reason as the tone; a line added to the decisions needs a
    // case here and an entry in the presenter's enum.
    switch (SessionSetupDecisions::joinLine(chosen(m_model, SessionModel::JoinMethod::teams), m_model->teamsJoinHint(),
                                            m_model->passcodeCopied())) {
    case SessionSetupDecisions::JoinLine::none:
        return JoinLine::none;
    case SessionSetupDecisions::JoinLine::teams:
        return JoinLine::teams;
    case SessionSetupDecisions::JoinLine::passcodeCopied:
        return JoinLine::passcodeCopied;
    }
    return JoinLine::none;
}

QString SessionSetupPresenter::passcodeCopiedLine() const
{
    return SessionSetupDecisions::passcodeCopiedLine(chosen(m_model, SessionModel::JoinMethod::zoom));
}

QString SessionSetupPresenter::teamsIDButtonTitle() const
{
    return teamsIdButtonTitle(m_model ? m_model->meetingID() : QString());
}

bool SessionSetupPresenter::teamsPasscodeButtonShown() const { return m_model && !m_model->passcode().isEmpty(); }

void SessionSetupPresenter::joinByID()
{
    if (!m_model)
        return;
    // Whatever is not Zoom goes to the Teams join, so a further join method with an ID would need
    // its own branch.
    if (m_model->joinMethod() == SessionModel::JoinMethod::zoom)
        m_model->joinZoomByID();
    else
        m_model->joinTeamsByID();
}

void SessionSetupPresenter::copyTeamsID()
{
    if (m_model)
        m_parts.clipboard(MeetingHost::meetingIDDigits(m_model->meetingID()));
}

void SessionSetupPresenter::copyTeamsPasscode()
{
    if (m_model)
        m_parts.clipboard(m_model->passcode());
}

void SessionSetupPresenter::acknowledgeConsent() { m_parts.consent->acknowledge(); }

void SessionSetupPresenter::pageShown()
{
    if (m_model)
        m_model->recorder()->refreshInputs();
}

// The coroutine starts running at once and goes on after the returned task is dropped here, so the
// caller gets neither a result nor a failure.
void SessionSetupPresenter::startSession() { runStart(); }

QCoro::Task<> SessionSetupPresenter::runStart()
{
    // Kept in the coroutine's own frame: the page and the model may both be gone when the await
    // returns, so nothing after it reads a member and the model is tested again.
    const QPointer<SessionModel> model = m_model;
    if (!model)
        co_return;
    co_await model->startSession();
    // A start counts as failed when the model is back in, or never left, the setup phase and holds
    // an error text.
    if (model && model->phase() == SessionModel::Phase::setup && !model->error().isEmpty())
        qCWarning(lcRecording).noquote() << "The session did not start:" << model->error();
}

void SessionSetupPresenter::openCompactRecorder()
{
    // Everything is taken first: closing the window may take this page with it.
    std::function<void()> showPanel = m_parts.showRecorderPanel;
    if (!showPanel) {
        QQmlEngine *engine = qmlEngine(this);
        // The closure holds the windows weakly and by value, so it needs neither the page nor the
        // engine when it runs. With no engine or no windows it does nothing.
        const QPointer<RecordingWindows> windows = engine ? RecordingWindows::of(*engine) : nullptr;
        showPanel = [windows] {
            if (windows)
                windows->showRecorderPanel();
        };
    }
    if (const QPointer<SessionModel> model = m_model)
        model->close();
    showPanel();
}

void SessionSetupPresenter::saveFormatChanged()
{
    // The state test ends the loop with mirrorStateChanged(): when a picked window has just set
    // the format to video, the state is already mirroring and no second picker opens.
    if (m_model->saveFormat() == SessionModel::SaveFormat::video && videoChoiceOpensPicker(m_model->mirror()->state()))
        m_model->mirror()->pickWindow();
}

void SessionSetupPresenter::mirrorStateChanged()
{
    // A cancelled pick that returns to idle chooses audio, and saveFormatChanged() then does
    // nothing because the format is not video. While picking there is no choice and the format
    // stays.
    const std::optional<SaveFormatChoice> choice = saveFormatForMirrorState(m_model->mirror()->state());
    if (choice)
        m_model->setSaveFormat(*choice == SaveFormatChoice::video ? SessionModel::SaveFormat::video
                                                                  : SessionModel::SaveFormat::audio);
}

} // namespace quillora
