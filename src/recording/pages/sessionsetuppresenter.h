#pragma once

#include "recording/session/secretclipboard.h"
#include "recording/session/sessionmodel.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace quillora {

class RecordingConsent;

// Everything the session setup page decides, over its session's model, the model's
// mirror and the shared recorder: which controls are enabled, the texts of step 2
// and step 3, the line under the meeting ID and its copies, the consent. It keeps
// the save format and the mirror in step: "Video + audio" opens the picker, and a
// picked, cancelled or failed window sets the format. GUI thread; the page makes it.
class SessionSetupPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillora::SessionModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(bool linkOpenEnabled READ linkOpenEnabled NOTIFY pageChanged)
    Q_PROPERTY(bool meetingIDOpenEnabled READ meetingIDOpenEnabled NOTIFY pageChanged)
    Q_PROPERTY(bool microphoneMenuEnabled READ microphoneMenuEnabled NOTIFY pageChanged)
    Q_PROPERTY(bool consentAcknowledged READ consentAcknowledged NOTIFY pageChanged)
    Q_PROPERTY(QString windowButtonTitle READ windowButtonTitle NOTIFY pageChanged)
    Q_PROPERTY(QString windowStatusText READ windowStatusText NOTIFY pageChanged)
    Q_PROPERTY(quillora::SessionSetupPresenter::Tone windowStatusTone READ windowStatusTone NOTIFY pageChanged)
    Q_PROPERTY(QString saveHint READ saveHint NOTIFY pageChanged)
    Q_PROPERTY(quillora::SessionSetupPresenter::JoinLine joinLine READ joinLine NOTIFY pageChanged)
    Q_PROPERTY(QString passcodeCopiedLine READ passcodeCopiedLine NOTIFY pageChanged)
    Q_PROPERTY(QString teamsIDButtonTitle READ teamsIDButtonTitle NOTIFY pageChanged)
    Q_PROPERTY(bool teamsPasscodeButtonShown READ teamsPasscodeButtonShown NOTIFY pageChanged)

public:
    enum class Tone {
        secondary, // the secondary text colour
        success,   // green, with a check mark
        failure,   // red
    };
    Q_ENUM(Tone)
    enum class JoinLine {
        none,
        teams,          // "On the Teams page, enter:" with its copy buttons
        passcodeCopied, // "Passcode copied — paste it (Ctrl+V) if … asks."
    };
    Q_ENUM(JoinLine)

    // What the page works with; each left empty is the application's own. Tests
    // pass their own.
    struct Parts {
        SecretClipboard clipboard;
        // Opens the compact recorder panel; by default the page's engine's.
        std::function<void()> showRecorderPanel;
        RecordingConsent *consent = nullptr;
    };

    explicit SessionSetupPresenter(QObject *parent = nullptr);
    SessionSetupPresenter(Parts parts, QObject *parent = nullptr);
    ~SessionSetupPresenter() override;

    SessionModel *model() const { return m_model; }
    void setModel(SessionModel *model);

    bool linkOpenEnabled() const;
    bool meetingIDOpenEnabled() const;
    bool microphoneMenuEnabled() const;
    bool consentAcknowledged() const;
    QString windowButtonTitle() const;
    QString windowStatusText() const;
    Tone windowStatusTone() const;
    QString saveHint() const;
    JoinLine joinLine() const;
    QString passcodeCopiedLine() const;
    QString teamsIDButtonTitle() const;
    bool teamsPasscodeButtonShown() const;

    // "Open" beside the meeting ID: Zoom's join or Teams'.
    Q_INVOKABLE void joinByID();
    // The Teams line's buttons: the ID's digits only, the passcode exactly as typed.
    Q_INVOKABLE void copyTeamsID();
    Q_INVOKABLE void copyTeamsPasscode();
    Q_INVOKABLE void acknowledgeConsent();
    // The page came on screen: the microphones present now.
    Q_INVOKABLE void pageShown();
    // "Start Session", in a task; the page is not disabled meanwhile.
    Q_INVOKABLE void startSession();
    // Closes the session window, then shows the compact recorder.
    Q_INVOKABLE void openCompactRecorder();

signals:
    void modelChanged();
    void pageChanged();

private:
    QCoro::Task<> runStart();
    void saveFormatChanged();
    void mirrorStateChanged();

    Parts m_parts;
    QPointer<SessionModel> m_model;
};

} // namespace quillora
