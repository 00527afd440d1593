/*
 * Finds recordings that an ended run left unsaved, and offers, saves or discards them. `find`
 * claims the abandoned folders and reads each into an UnfinishedSession, which holds its folder
 * from then on. `save` prefers a recording already finished, then a mix of the captured tracks,
 * then the notes alone, and delivers the same SessionResult as a session ended normally. The
 * folder is the only copy of what is not yet written elsewhere, so it is removed late, and some
 * failures leave it in place.
 */
#include "recording/session/unfinishedsessions.h"

#include "base/countednoun.h"
#include "recording/mixer/audiomixer.h"
#include "recording/recorder/recordingfiles.h"
#include "recording/recorder/sessionfolder.h"
#include "recording/recorder/sessionrecorder.h"
#include "recording/recordinglogging.h"
#include "recording/recordingtexts.h"
#include "recording/session/leftmoviesaving.h"
#include "recording/session/sessionjournal.h"
#include "recording/session/sessiontime.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QtConcurrentRun>

#include <algorithm>

namespace quillora {
namespace {

// A capture file this small holds its header and no sound.
constexpr qint64 headerOnlyBytes = 4096;

// A missing file has size 0 and so counts as holding no sound, as does one of exactly 4096 bytes.
bool holdsSound(const QString &path) { return QFileInfo(path).size() > headerOnlyBytes; }

// Each part has its own fallback, so a folder whose facts cannot be read still gives a session: a
// neutral title, the folder's last change as its start, and captures looked up by file name.
UnfinishedSession readFolder(std::shared_ptr<SessionFolder> folder)
{
    UnfinishedSession session;
    const std::optional<RecordingFacts> facts = folder->readFacts();
    session.titlePrefix = facts && !facts->titlePrefix.isEmpty() ? facts->titlePrefix
                                                                 : QString::fromLatin1(SessionRecorder::neutralTitlePrefix);
    session.startedAt = facts && facts->startedAt.isValid() ? facts->startedAt : QFileInfo(folder->path()).lastModified();
    // The noted recording counts only while the file still exists; otherwise the tracks are used.
    if (facts && !facts->saved.isEmpty() && QFileInfo(facts->saved).isFile())
        session.saved = facts->saved;
    if (facts) {
        for (const AudioMixer::Track &track : facts->tracks) {
            if (holdsSound(track.path))
                session.tracks.append(track);
        }
    }
    // Killed before the first sound was noted: the captures began together.
    if (session.tracks.isEmpty()) {
        // Start 0 for both lines them up with each other, and soundStartOf reads that 0 as a start
        // that was never noted.
        for (const char *file : {"system.caf", "mic.caf"}) {
            const QString path = folder->filePath(QString::fromLatin1(file));
            if (holdsSound(path))
                session.tracks.append(AudioMixer::Track{path, 0});
        }
    }
    session.items = SessionJournal::read(*folder);
    session.movie = readLeftMovie(folder->filePath(QString::fromLatin1(SessionFolder::movieFile)));
    // Moved last, because the reads above still go through `folder`.
    session.folder = std::move(folder);
    return session;
}

// What the mixed sound's time 0 stands for on the host clock; none when a capture's
// start was never noted.
std::optional<HostTime> soundStartOf(const QList<AudioMixer::Track> &tracks)
{
    // Starts of 500 and 300 give 300; a single 0 among them gives none, as does an empty list.
    std::optional<HostTime> earliest;
    for (const AudioMixer::Track &track : tracks) {
        if (track.startHostTime == 0)
            return std::nullopt;
        earliest = std::min(earliest.value_or(track.startHostTime), track.startHostTime);
    }
    return earliest;
}

// Long enough for every item, as a session saved with its notes only.
double notesOnlySeconds(const QList<SessionItem> &items)
{
    double last = 0;
    for (const SessionItem &item : items)
        last = std::max(last, item.time);
    // A last item at 42 s gives 47 s; no items give 5 s.
    return std::max(5.0, last + 5.0);
}

// Needs a session that holds something, since takeLast must not be called on an empty list; `find`
// drops the folders that would give no parts.
QString whatItHolds(const UnfinishedSession &session)
{
    const auto count = [&session](SessionItem::Kind kind) {
        return std::count_if(session.items.begin(), session.items.end(),
                             [kind](const SessionItem &item) { return item.kind == kind; });
    };
    QStringList parts;
    if (!session.tracks.isEmpty() || !session.saved.isEmpty())
        parts.append(QStringLiteral("its sound"));
    if (session.movie)
        parts.append(RecordingTexts::leftMovieOfLength(formatSessionTime(session.movie->seconds)));
    if (const auto notes = count(SessionItem::Kind::note))
        parts.append(countedNoun(notes, QStringLiteral("note")));
    if (const auto screenshots = count(SessionItem::Kind::capture))
        parts.append(countedNoun(screenshots, QStringLiteral("screenshot")));
    if (const auto marks = count(SessionItem::Kind::mark))
        parts.append(countedNoun(marks, QStringLiteral("key moment")));
    if (parts.size() == 1)
        return parts.front();
    // Parts a, b and c read "a, b and c"; two parts read "a and b", as the join of one part adds
    // no comma.
    const QString last = parts.takeLast();
    return parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

} // namespace

QString UnfinishedSession::name() const { return RecordingFiles::recordingBaseName(titlePrefix, startedAt); }

namespace UnfinishedSessions {

QList<UnfinishedSession> find(const QString &parent)
{
    QList<UnfinishedSession> found;
    for (std::shared_ptr<SessionFolder> &folder : SessionFolder::claimAbandoned(parent)) {
        UnfinishedSession session = readFolder(std::move(folder));
        // A folder with neither sound, items nor movie is removed here, so the person is not asked
        // about nothing.
        if (session.tracks.isEmpty() && session.saved.isEmpty() && session.items.isEmpty() && !session.movie) {
            qCInfo(lcRecording).noquote() << "Removed a recording's folder that held nothing:" << session.folder->path();
            session.folder->remove();
            continue;
        }
        qCInfo(lcRecording).noquote() << "A recording was left unsaved in" << session.folder->path();
        found.append(std::move(session));
    }
    return found;
}

// The answer is the button's position: 0 saves, 1 discards, 2 leaves the session for later.
Alert offer(const UnfinishedSession &session)
{
    return Alert{Alert::Style::warning, RecordingTexts::sessionNotSaved(session.name()),
                 RecordingTexts::unsavedSessionHolds(whatItHolds(session)),
                 {QStringLiteral("Save Session"), QStringLiteral("Discard"), QStringLiteral("Not Now")}};
}

// Takes the session by value: the coroutine suspends several times and needs its tracks, items and
// folder until the end, whatever the caller does with its own.
QCoro::Task<Result<SessionResult, QString>> save(UnfinishedSession session)
{
    QString recording = session.saved;
    QString soundLost;
    // A recording the earlier run had already finished is used as it is; mixing again would only
    // make a second file.
    if (recording.isEmpty() && !session.tracks.isEmpty()) {
        auto destination = RecordingFiles::makeRecordingURL(session.titlePrefix, session.startedAt);
        if (destination) {
            QCoro::Task<Result<void, AudioMixer::MixFailure>> mixing = AudioMixer::mix(session.tracks, *destination);
            const Result<void, AudioMixer::MixFailure> mixed = co_await std::move(mixing);
            if (mixed)
                recording = *destination;
            else
                soundLost = mixed.error().description();
        } else {
            soundLost = destination.error();
        }
    }
    // Taken before the movie step reassigns `recording`, so it goes on telling whether there is
    // sound, not whether there is a path.
    const bool hasAudio = !recording.isEmpty();
    QString kept;
    if (!hasAudio && !session.tracks.isEmpty()) {
        // The sound that cannot be mixed is kept raw, as a recording that fails to save.
        QFuture<RecordingFiles::KeptRawAudio> keeping = QtConcurrent::run(
            [folder = session.folder->path(), prefix = session.titlePrefix, date = session.startedAt] {
                return RecordingFiles::preserveRawAudio(folder, prefix, date);
            });
        const RecordingFiles::KeptRawAudio raw = co_await keeping;
        // Some raw sound is still in the folder, so this returns before any step that removes it,
        // and the message names the folder.
        if (!raw.allMoved)
            co_return Failure{RecordingTexts::couldntSave(soundLost) + RecordingTexts::rawAudioStillIn(session.folder->path())};
        if (!raw.names.isEmpty())
            kept = RecordingTexts::rawAudioKept(raw.names);
    }
    if (session.movie) {
        // `recording` is empty here when the sound was not saved; the path that comes back
        // replaces it for the steps below.
        QCoro::Task<QString> laying = saveLeftMovie(*session.movie, recording, soundStartOf(session.tracks),
                                                    session.titlePrefix, session.startedAt);
        recording = co_await std::move(laying);
    }
    // Neither sound nor items are left to deliver, so this ends as a Failure; its text includes
    // the names of raw sound that was kept.
    if (!hasAudio && session.items.isEmpty()) {
        session.folder->remove();
        co_return Failure{RecordingTexts::couldntSave(soundLost) + kept};
    }
    if (!hasAudio) {
        QCoro::Task<Result<QString, AudioMixer::MixFailure>> writing =
            SessionRecorder::writeNotesOnlyAudio(session.titlePrefix, notesOnlySeconds(session.items));
        const Result<QString, AudioMixer::MixFailure> written = co_await std::move(writing);
        // The folder is not removed on this path, so the items stay on disk.
        if (!written)
            co_return Failure{RecordingTexts::couldntSaveNotes(written.error().description()) + kept};
        recording = *written;
        qCWarning(lcRecording).noquote() << "An unsaved session's sound could not be mixed (" << soundLost
                                         << "); saved its notes over" << recording;
    }
    qCInfo(lcRecording).noquote() << "Saved a session a killed run left as" << recording;
    // Comes after the recording is written: a run that ends before this still has the folder with
    // its items.
    session.folder->remove();
    co_return sessionResultOf(recording, hasAudio, session.items);
}

// Works through the shared folder object, so the const session still loses its files on disk;
// nothing here deletes the file named in `saved` separately.
void discard(const UnfinishedSession &session)
{
    qCInfo(lcRecording).noquote() << "Discarded a session a killed run left:" << session.folder->path();
    session.folder->remove();
}

} // namespace UnfinishedSessions
} // namespace quillora
