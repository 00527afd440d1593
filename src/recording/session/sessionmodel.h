#pragma once

#include "base/result.h"
#include "recording/hostclock.h"
#include "recording/mixer/mixerror.h"
#include "recording/session/sessionitemlist.h"
#include "recording/session/sessionresult.h"
#include "recording/session/secretclipboard.h"
#include "recording/session/urlhandlers.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace quillora {

class ExportFeedback;
class SessionFolder;
class SessionRecorder;
class WindowMirror;

// One meeting session of the session window: how the person joins, the timed notes,
// key moments and screenshots taken while the shared recorder records (and, when
// asked, the mirrored window is recorded as a movie), and the saving of it all into
// the recordings folder, handed to `onFinished` as a `SessionResult` and summed up
// in an alert once the window has closed. Its items and movie are kept beside the
// recording's captures as they are made, until the session is saved or discarded,
// so a crash loses none of them. One per session window; GUI thread. The model owns
// its mirror; the recorder is the application's.
class SessionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The session window makes its model.")
    Q_PROPERTY(quillora::SessionRecorder *recorder READ recorder CONSTANT)
    Q_PROPERTY(quillora::WindowMirror *mirror READ mirror CONSTANT)
    Q_PROPERTY(quillora::SessionModel::Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QString link READ link WRITE setLink NOTIFY linkChanged)
    Q_PROPERTY(quillora::SessionModel::JoinMethod joinMethod READ joinMethod WRITE setJoinMethod NOTIFY joinMethodChanged)
    Q_PROPERTY(QString meetingID READ meetingID WRITE setMeetingID NOTIFY meetingIDChanged)
    Q_PROPERTY(QString passcode READ passcode WRITE setPasscode NOTIFY passcodeChanged)
    Q_PROPERTY(bool teamsJoinHint READ teamsJoinHint NOTIFY teamsJoinHintChanged)
    Q_PROPERTY(bool passcodeCopied READ passcodeCopied NOTIFY passcodeCopiedChanged)
    Q_PROPERTY(QString platform READ platform NOTIFY platformChanged)
    // The meeting's address when nothing on this computer opened it; empty otherwise.
    Q_PROPERTY(QString unopenedLink READ unopenedLink NOTIFY unopenedLinkChanged)
    Q_PROPERTY(bool unopenedLinkCopied READ unopenedLinkCopied NOTIFY unopenedLinkChanged)
    Q_PROPERTY(quillora::SessionItemList *items READ itemList CONSTANT)
    // The last message for the person; empty for none.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(quillora::SessionModel::SaveFormat saveFormat READ saveFormat WRITE setSaveFormat NOTIFY saveFormatChanged)
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
    Q_PROPERTY(bool recordingFailed READ recordingFailed NOTIFY recordingFailedChanged)

public:
    enum class Phase {
        setup,  // before the session starts, and again once it is saved or discarded
        live,   // recording; notes, marks and screenshots can be taken
        saving, // being saved; the window cannot close
    };
    Q_ENUM(Phase)

    enum class JoinMethod {
        link,  // "Link": a meeting link
        zoom,  // "Zoom ID": a Zoom meeting ID and passcode
        teams, // "Teams ID": a Teams meeting ID and passcode
    };
    Q_ENUM(JoinMethod)

    enum class SaveFormat {
        video, // "Video + audio": the mirrored window is recorded too
        audio, // "Audio only"
    };
    Q_ENUM(SaveFormat)

    static QString joinMethodName(JoinMethod method);
    static QString saveFormatName(SaveFormat format);

    using Combine = std::function<QCoro::Task<Result<void, AudioMixer::MixFailure>>(
        QString video, HostTime videoStartHostTime, QString audio, HostTime audioStartHostTime, QString destination)>;
    using NotesOnlyWriter =
        std::function<QCoro::Task<Result<QString, AudioMixer::MixFailure>>(QString prefix, double seconds)>;

    // What a session works with; each left empty is the application's own. Tests
    // pass their own.
    struct Parts {
        SessionRecorder *recorder = nullptr; // not owned; lives longer than the model
        std::unique_ptr<WindowMirror> mirror;
        Combine combine;
        NotesOnlyWriter writeNotesOnlyAudio;
        // Shows the saved-session summary over the main window.
        std::shared_ptr<ExportFeedback> feedback;
        // The summary's "Save a Copy…".
        std::function<void(const QString &recording)> saveRecordingCopy;
        // The wall clock that dates kept files.
        std::function<QDateTime()> now;
        // Joining: how an address is handed to the desktop, whether some application
        // opens it, and where a passcode (or a link nothing opened) is copied to.
        UrlOpener openUrl;
        std::function<bool(const QUrl &)> opensUrl;
        SecretClipboard copySecret;
    };

    // On the application's own parts: the form the session window makes.
    explicit SessionModel(std::function<void(SessionResult)> onFinished, QObject *parent = nullptr);
    SessionModel(std::function<void(SessionResult)> onFinished, Parts parts, QObject *parent = nullptr);
    ~SessionModel() override;

    SessionRecorder *recorder() const { return m_recorder; }
    WindowMirror *mirror() const { return m_mirror.get(); }
    Phase phase() const { return m_phase; }
    QString link() const { return m_link; }
    void setLink(const QString &link);
    JoinMethod joinMethod() const { return m_joinMethod; }
    void setJoinMethod(JoinMethod method);
    QString meetingID() const { return m_meetingID; }
    void setMeetingID(const QString &id);
    QString passcode() const { return m_passcode; }
    void setPasscode(const QString &passcode);
    bool teamsJoinHint() const { return m_teamsJoinHint; }
    bool passcodeCopied() const { return m_passcodeCopied; }
    QString platform() const { return m_platform; }
    QString unopenedLink() const { return m_unopenedLink; }
    bool unopenedLinkCopied() const { return m_unopenedLinkCopied; }
    SessionItemList *itemList() const { return m_items.get(); }
    const QList<SessionItem> &items() const { return m_items->items(); }
    QString error() const { return m_error; }
    SaveFormat saveFormat() const { return m_saveFormat; }
    void setSaveFormat(SaveFormat format);
    QString draft() const { return m_draft; }
    void setDraft(const QString &draft);
    // The recorder's time when typing of the current draft began; the live page keeps it.
    std::optional<double> draftStartedAt() const { return m_draftStartedAt; }
    void setDraftStartedAt(std::optional<double> seconds) { m_draftStartedAt = seconds; }
    // The temporary movie being recorded, while one is.
    std::optional<QString> videoTempURL() const { return m_videoTempURL; }
    bool recordingFailed() const { return m_recordingFailed; }
    // How the model closes its window; the window sets it.
    void setClose(std::function<void()> close) { m_close = std::move(close); }
    // Closes the window without asking, when it has said how.
    Q_INVOKABLE void close();

    // Joining the meeting in its own application or the browser; each names the
    // service in `platform` or says in `error` what is wrong with what was typed.
    Q_INVOKABLE void joinViaLink();
    Q_INVOKABLE void joinZoomByID();
    Q_INVOKABLE void joinTeamsByID();
    // The passcode, trimmed of spaces and tabs, onto the clipboard; notes in
    // `passcodeCopied` whether there was one.
    void copyPasscode();
    // The address nothing opened, onto the clipboard, to be opened by hand.
    Q_INVOKABLE void copyUnopenedLink();

    // Starts recording (or takes over a recording already running) and goes live.
    QCoro::Task<> startSession();
    // The draft as a note, timed when its typing began; the field empties either way.
    Q_INVOKABLE void commitDraft();
    void appendNote(const QString &text, double time);
    Q_INVOKABLE void markMoment();
    Q_INVOKABLE void captureScreenshot();
    // Stops the recording and saves it with the movie; when no sound could be saved
    // the session stays live and only its notes can follow.
    QCoro::Task<> stopSession();
    // Saves the notes and screenshots over a silent file. Does nothing while saving.
    QCoro::Task<> saveNotesOnly();
    // Ends a session without delivering it (the closing question's "Discard").
    void discardSession();

signals:
    void phaseChanged();
    void linkChanged();
    void joinMethodChanged();
    void meetingIDChanged();
    void passcodeChanged();
    void teamsJoinHintChanged();
    void passcodeCopiedChanged();
    void platformChanged();
    void unopenedLinkChanged();
    void errorChanged();
    void saveFormatChanged();
    void draftChanged();
    void recordingFailedChanged();

private:
    // `pictureSeconds`: of a movie whose window went during it, how long it shows one.
    void finishSession(const QString &recording, bool hasAudio, std::optional<double> pictureSeconds = std::nullopt);
    void appendItem(SessionItem item);
    // The session's folder goes, with what it kept: the session was saved or discarded.
    void removeFolder();
    // Moves a file the session could not use into the recordings folder as
    // "<platform> <date> (<label>).<extension>"; when that fails, the sentence that
    // says where it stayed.
    std::optional<QString> keepRecordingCopy(const QString &file, const QString &label);

    void setPhase(Phase phase);
    // Each join begins by forgetting the address an earlier one could not open.
    void beginJoin();
    // The join's own lines (the address nothing opened, what was wrong with what was
    // typed) go when the person turns to another way of joining.
    void clearJoinMessages();
    void setJoinError(const QString &error);
    // Hands `url` to the desktop; when nothing opens it, `otherwise` runs, or without
    // one the address is offered for copying.
    void openOnDesktop(const QUrl &url, std::function<void()> otherwise = {});
    void setUnopenedLink(const QString &link);
    void setUnopenedLinkCopied(bool copied);
    void setPlatform(const QString &platform);
    void setError(const QString &error);
    void setRecordingFailed(bool failed);
    void setPasscodeCopied(bool copied);
    void setTeamsJoinHint(bool hint);

    SessionRecorder *m_recorder;
    std::unique_ptr<WindowMirror> m_mirror;
    Phase m_phase = Phase::setup;
    QString m_link;
    JoinMethod m_joinMethod = JoinMethod::link;
    QString m_meetingID;
    QString m_passcode;
    bool m_teamsJoinHint = false;
    bool m_passcodeCopied = false;
    QString m_platform = QStringLiteral("Session");
    QString m_unopenedLink;
    bool m_unopenedLinkCopied = false;
    std::uint64_t m_joinAttempt = 0; // counts the joins begun, so a late answer knows its own
    std::unique_ptr<SessionItemList> m_items;
    QString m_error;
    bool m_errorFromJoin = false; // `m_error` says what was wrong with a join
    SaveFormat m_saveFormat = SaveFormat::audio;
    QString m_draft;
    std::optional<double> m_draftStartedAt;
    std::optional<QString> m_videoTempURL;
    std::shared_ptr<SessionFolder> m_folder; // the recording's, while live and saving
    bool m_recordingFailed = false;
    std::function<void()> m_close;
    std::function<void(SessionResult)> m_onFinished;

    Combine m_combine;
    NotesOnlyWriter m_writeNotesOnlyAudio;
    std::shared_ptr<ExportFeedback> m_feedback;
    std::function<void(const QString &)> m_saveRecordingCopy;
    std::function<QDateTime()> m_now;
    UrlOpener m_openUrl;
    std::function<bool(const QUrl &)> m_opensUrl;
    SecretClipboard m_copySecret;
};

} // namespace quillora
