/*
 * Takes a session from setup to live and collects what the person makes during it. Starting waits
 * for the recorder, empties the item list, adopts the recorder's folder and, if asked, begins the
 * window's movie; only then does the phase turn live. Notes, marks and screenshots all pass
 * through appendItem, which extends the list the view shows and then rewrites the journal from it.
 * The setters signal only real changes. The platform and error they guard are shared with the
 * joining code in sessionjoin.cpp, which fills them before a session starts.
 */
#include "recording/session/sessionmodel.h"

#include "base/trimming.h"
#include "export/desktopsavedialog.h"
#include "export/exportfeedback.h"
#include "export/recordingcopy.h"
#include "recording/mirror/windowmirror.h"
#include "recording/mixer/audiomixer.h"
#include "recording/recorder/sessionfolder.h"
#include "recording/recorder/sessionrecorder.h"
#include "recording/recordinglogging.h"
#include "recording/recordingtexts.h"
#include "recording/session/sessionjournal.h"
#include "recording/session/urlhandlers.h"

#include <QDir>
#include <QUuid>

namespace quillora {
namespace {

void saveCopyOnTheDesktop(const QString &recording)
{
    DesktopSaveDialog dialog;
    DesktopFeedback feedback;
    saveRecordingCopy(recording, dialog, feedback);
}

} // namespace

QString SessionModel::joinMethodName(JoinMethod method)
{
    switch (method) {
    case JoinMethod::link:
        return QStringLiteral("Link");
    case JoinMethod::zoom:
        return QStringLiteral("Zoom ID");
    case JoinMethod::teams:
        break;
    }
    return QStringLiteral("Teams ID");
}

QString SessionModel::saveFormatName(SaveFormat format)
{
    return format == SaveFormat::video ? QStringLiteral("Video + audio") : QStringLiteral("Audio only");
}

SessionModel::SessionModel(std::function<void(SessionResult)> onFinished, QObject *parent)
    : SessionModel(std::move(onFinished), Parts{}, parent)
{
}

// Each part left empty is replaced here by the application's own, so the other methods can call
// the parts without checking them. The recorder is only borrowed, while the mirror is owned from
// here on.
SessionModel::SessionModel(std::function<void(SessionResult)> onFinished, Parts parts, QObject *parent)
    : QObject(parent),
      m_recorder(parts.recorder ? parts.recorder : &SessionRecorder::shared()),
      m_mirror(parts.mirror ? std::move(parts.mirror) : std::make_unique<WindowMirror>()),
      m_items(std::make_unique<SessionItemList>()),
      m_onFinished(std::move(onFinished)),
      m_combine(parts.combine ? std::move(parts.combine) : Combine(AudioMixer::combine)),
      m_writeNotesOnlyAudio(parts.writeNotesOnlyAudio ? std::move(parts.writeNotesOnlyAudio)
                                                      : NotesOnlyWriter(SessionRecorder::writeNotesOnlyAudio)),
      m_feedback(parts.feedback ? std::move(parts.feedback) : std::make_shared<DesktopFeedback>()),
      m_saveRecordingCopy(parts.saveRecordingCopy ? std::move(parts.saveRecordingCopy) : saveCopyOnTheDesktop),
      m_now(parts.now ? std::move(parts.now) : [] { return QDateTime::currentDateTime(); }),
      m_openUrl(parts.openUrl ? std::move(parts.openUrl) : UrlOpener(openOnTheDesktop)),
      m_opensUrl(parts.opensUrl ? std::move(parts.opensUrl) : desktopOpensUrl),
      m_copySecret(parts.copySecret ? std::move(parts.copySecret) : systemSecretClipboard())
{
}

// The mirror stops with the model, so its stream never outlives the session.
SessionModel::~SessionModel() { m_mirror->stop(); }

void SessionModel::setLink(const QString &link)
{
    if (m_link == link)
        return;
    m_link = link;
    emit linkChanged();
}

void SessionModel::setJoinMethod(JoinMethod method)
{
    if (m_joinMethod == method)
        return;
    m_joinMethod = method;
    // What the other way of joining said does not belong under this one.
    clearJoinMessages();
    emit joinMethodChanged();
}

void SessionModel::setMeetingID(const QString &id)
{
    if (m_meetingID == id)
        return;
    m_meetingID = id;
    emit meetingIDChanged();
}

void SessionModel::setPasscode(const QString &passcode)
{
    if (m_passcode == passcode)
        return;
    m_passcode = passcode;
    emit passcodeChanged();
}

void SessionModel::setSaveFormat(SaveFormat format)
{
    if (m_saveFormat == format)
        return;
    m_saveFormat = format;
    emit saveFormatChanged();
}

void SessionModel::setDraft(const QString &draft)
{
    if (m_draft == draft)
        return;
    m_draft = draft;
    emit draftChanged();
}

void SessionModel::close()
{
    if (m_close)
        m_close();
}

// ---- starting, notes, marks and screenshots -----------------------------------------

QCoro::Task<> SessionModel::startSession()
{
    if (m_phase != Phase::setup)
        co_return;
    setError({});
    // This is the service the last accepted join named, such as "Zoom", or the initial "Session"
    // when there was none.
    m_recorder->setTitlePrefix(m_platform);
    // A recording already running (the compact recorder's) is taken over as it is.
    QPointer<SessionModel> self(this);
    co_await m_recorder->start();
    // The window, and the model with it, may be gone by the time the recorder answers; no member
    // may be touched after the wait until this check has passed.
    if (!self)
        co_return;
    // Whether the start worked is read from the recorder's state. On failure the phase stays at
    // setup, and the items and draft are left as they were, since they are cleared only below.
    if (m_recorder->state() != SessionRecorder::State::recording) {
        qCInfo(lcRecording) << "The session did not start: the recorder is not recording";
        setError(m_recorder->lastError());
        co_return;
    }

    m_items->clear();
    setDraft({});
    m_draftStartedAt.reset();
    // The notes go beside the captures, and stay there until the session is saved.
    m_folder = m_recorder->adoptFolder();
    // Writes the still empty list, so the folder has its journal before the first note is taken.
    if (m_folder)
        SessionJournal::write(*m_folder, items());

    // Forgets an earlier session's movie; the path is set again only if the writer really starts,
    // so having a value means a movie is being recorded.
    m_videoTempURL.reset();
    if (m_saveFormat == SaveFormat::video && m_mirror->state() == WindowMirror::State::mirroring) {
        // Without a folder the movie goes to the temporary directory, under a fresh UUID so that
        // it cannot collide with another session's.
        const QString movie = m_folder ? m_folder->filePath(QString::fromLatin1(SessionFolder::movieFile))
                                       : QDir::tempPath() + QStringLiteral("/session-video-")
                + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".mov");
        const QSize size = m_mirror->streamSize();
        // A movie that cannot start does not stop the session: the error is shown and it goes live
        // with sound only.
        if (auto started = m_mirror->videoWriter().startRecording(movie, size.width(), size.height()))
            m_videoTempURL = movie;
        else
            setError(RecordingTexts::sessionVideoNotRecorded(started.error()));
    }
    qCInfo(lcRecording) << "The session is live," << (m_videoTempURL ? "recording the window too" : "audio only");
    setPhase(Phase::live);
}

void SessionModel::commitDraft()
{
    // A note belongs to the moment its typing began: started at 12 s and committed at 20 s, it is
    // timed at 12. If no start was noted, the recorder's present time is used.
    appendNote(m_draft, m_draftStartedAt.value_or(m_recorder->elapsed()));
    setDraft({});
    // Left in place, the old start would also time the next draft.
    m_draftStartedAt.reset();
}

void SessionModel::appendNote(const QString &text, double time)
{
    const QString note = trimWhitespaceAndLineBreaks(text);
    // A draft of nothing but spaces or line breaks adds no item, though commitDraft still empties
    // the field.
    if (note.isEmpty())
        return;
    appendItem(SessionItem::note(time, note));
}

void SessionModel::markMoment() { appendItem(SessionItem::mark(m_recorder->elapsed())); }

void SessionModel::captureScreenshot()
{
    // The picture is taken before the clock is read, and without one no item is made; the person
    // is told to choose a window instead.
    std::optional<QImage> image = m_mirror->snapshot();
    if (!image) {
        setError(RecordingTexts::chooseMeetingWindowFirst());
        return;
    }
    setError({});
    appendItem(SessionItem::capture(m_recorder->elapsed(), std::move(*image)));
}

void SessionModel::appendItem(SessionItem item)
{
    // The list must grow first, because the journal is written from items(). If writing fails, the
    // item still stays in the list and only a warning is logged; without a folder it is held in
    // memory alone.
    m_items->append(std::move(item));
    if (m_folder && !SessionJournal::write(*m_folder, items()))
        qCWarning(lcRecording) << "The session's notes could not all be kept beside its recording";
}

void SessionModel::removeFolder()
{
    // The member is emptied before the folder is removed, so a later appendItem has no folder to
    // write to and a second call does nothing.
    if (std::shared_ptr<SessionFolder> folder = std::exchange(m_folder, nullptr))
        folder->remove();
}

// ---- setters ----------------------------------------------------------------------

void SessionModel::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit phaseChanged();
}

void SessionModel::setPlatform(const QString &platform)
{
    if (m_platform == platform)
        return;
    m_platform = platform;
    emit platformChanged();
}

void SessionModel::setError(const QString &error)
{
    // Cleared even when the text stays the same, so that clearJoinMessages does not wipe a message
    // that no longer comes from a join. For this reason setJoinError raises the flag after calling
    // this, not before.
    m_errorFromJoin = false;
    if (m_error == error)
        return;
    m_error = error;
    emit errorChanged();
}

void SessionModel::setRecordingFailed(bool failed)
{
    if (m_recordingFailed == failed)
        return;
    m_recordingFailed = failed;
    emit recordingFailedChanged();
}

// copyPasscode also calls this when the passcode is empty, which takes back the flag an earlier
// copy had raised.
void SessionModel::setPasscodeCopied(bool copied)
{
    if (m_passcodeCopied == copied)
        return;
    m_passcodeCopied = copied;
    emit passcodeCopiedChanged();
}

// joinTeamsByID raises this once the typed ID has at least nine digits, before the join page is
// opened.
void SessionModel::setTeamsJoinHint(bool hint)
{
    if (m_teamsJoinHint == hint)
        return;
    m_teamsJoinHint = hint;
    emit teamsJoinHintChanged();
}

} // namespace quillora
