// How a session ends: stopped and saved with its sound (and movie), saved as notes
// only, or discarded; and the summary once it is delivered.
#include "recording/session/sessionmodel.h"

#include "export/exportfeedback.h"
#include "recording/mirror/windowmirror.h"
#include "recording/recorder/recordingfiles.h"
#include "recording/recorder/sessionfolder.h"
#include "recording/recorder/sessionrecorder.h"
#include "recording/recordinglogging.h"
#include "recording/recordingtexts.h"
#include "recording/session/sessionsummary.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace quillora {

QCoro::Task<> SessionModel::stopSession()
{
    if (m_phase != Phase::live)
        co_return;
    if (m_recordingFailed) {
        co_await saveNotesOnly();
        co_return;
    }
    commitDraft();
    setPhase(Phase::saving);
    QPointer<SessionModel> self(this);

    // The movie takes its last frame now, as the sound takes its last sample, and is
    // finished while the sound is mixed: a frame taken during the mix would show after
    // the sound has ended.
    std::optional<QCoro::Task<std::optional<RecordedMovie>>> finishingMovie;
    if (m_videoTempURL)
        finishingMovie.emplace(m_mirror->videoWriter().finishRecording());
    const std::optional<QString> audio = co_await m_recorder->stop();
    std::optional<RecordedMovie> movie;
    if (finishingMovie)
        movie = co_await std::move(*finishingMovie);
    if (!self)
        co_return;
    m_videoTempURL.reset();

    if (!audio) {
        std::optional<QString> movieLeft;
        if (movie)
            movieLeft = keepRecordingCopy(movie->url, QStringLiteral("video"));
        const QString reason = m_recorder->lastError();
        setError((reason.isEmpty() ? RecordingTexts::recordingNotSaved() : reason) + movieLeft.value_or(QString()));
        qCWarning(lcRecording) << "The session's sound was not saved; only its notes can be saved now";
        setRecordingFailed(true);
        setPhase(Phase::live);
        co_return;
    }

    const std::optional<HostTime> audioStart = m_recorder->lastAudioStartHostTime();
    if (movie && audioStart) {
        const QString destination = QFileInfo(*audio).path() + u'/' + QFileInfo(*audio).completeBaseName()
            + QStringLiteral(".mov");
        auto combined = co_await m_combine(movie->url, movie->firstHostTime, *audio, *audioStart, destination);
        if (!self)
            co_return;
        if (combined) {
            QFile::remove(*audio);
            QFile::remove(movie->url);
            qCInfo(lcRecording).noquote() << "Session saved as the movie" << destination;
            finishSession(destination, true,
                          movie->windowWentAway ? std::optional(movie->pictureSeconds) : std::nullopt);
            co_return;
        }
        const std::optional<QString> movieLeft = keepRecordingCopy(movie->url, QStringLiteral("video"));
        setError(RecordingTexts::couldntCombineVideo(combined.error().description()) + movieLeft.value_or(QString()));
        qCWarning(lcRecording).noquote() << "The session's movie could not be combined; saved the audio" << *audio;
        finishSession(*audio, true);
        co_return;
    }
    if (movie) {
        // Without the sound's start time the movie can't be laid over it; it is kept
        // beside the sound rather than left in the temporary folder.
        const std::optional<QString> movieLeft = keepRecordingCopy(movie->url, QStringLiteral("video"));
        if (movieLeft)
            setError(m_error + *movieLeft);
        qCInfo(lcRecording).noquote() << "The session's sound has no start time; saved the audio" << *audio
                                      << "and kept the movie apart";
    } else {
        qCInfo(lcRecording).noquote() << "Session saved as the audio" << *audio;
    }
    finishSession(*audio, true);
}

QCoro::Task<> SessionModel::saveNotesOnly()
{
    // A second click while the first save runs must not deliver the session twice.
    if (m_phase == Phase::saving)
        co_return;
    setPhase(Phase::saving);
    double lastItemTime = 0;
    for (const SessionItem &item : items())
        lastItemTime = std::max(lastItemTime, item.time);
    const double seconds = std::max({5.0, m_recorder->elapsed(), lastItemTime + 5.0});

    QPointer<SessionModel> self(this);
    auto written = co_await m_writeNotesOnlyAudio(m_platform, seconds);
    if (!self)
        co_return;
    if (!written) {
        setError(RecordingTexts::couldntSaveNotes(written.error().description()));
        qCWarning(lcRecording) << "The session's notes could not be saved";
        setPhase(Phase::live);
        co_return;
    }
    qCInfo(lcRecording).noquote() << "Session saved as notes only over" << *written;
    finishSession(*written, false);
}

void SessionModel::finishSession(const QString &recording, bool hasAudio, std::optional<double> pictureSeconds)
{
    m_mirror->stop();
    SessionResult result = sessionResultOf(recording, hasAudio, items());
    // With sound, the length of what the file holds: the recording may have ended
    // before the clock did (the sound server went away).
    const double seconds = hasAudio ? m_recorder->lastRecordingSeconds() : m_recorder->elapsed();
    const auto countOf = [this](SessionItem::Kind kind) {
        return int(std::count_if(items().begin(), items().end(), [kind](const SessionItem &item) { return item.kind == kind; }));
    };
    const SessionSummaryFacts facts{seconds,
                                    recording,
                                    hasAudio,
                                    countOf(SessionItem::Kind::note),
                                    countOf(SessionItem::Kind::capture),
                                    countOf(SessionItem::Kind::mark),
                                    m_error,
                                    pictureSeconds};

    // Closing the window may end the model; what the summary needs is held here.
    const std::shared_ptr<ExportFeedback> feedback = m_feedback;
    const std::function<void(const QString &)> saveCopy = m_saveRecordingCopy;
    QPointer<SessionModel> self(this);
    // Delivered first: a crash between the two offers the session again rather than
    // losing it.
    const std::shared_ptr<SessionFolder> folder = std::exchange(m_folder, nullptr);
    m_onFinished(std::move(result));
    if (folder)
        folder->remove();
    if (self) {
        setPhase(Phase::setup);
        setRecordingFailed(false);
        close();
    }

    if (feedback->showAlert(sessionSummary(facts)) == 1 && hasAudio)
        saveCopy(recording);
}

std::optional<QString> SessionModel::keepRecordingCopy(const QString &file, const QString &label)
{
    if (auto kept = RecordingFiles::keepFile(file, m_platform, m_now(), label)) {
        qCInfo(lcRecording).noquote() << "Kept the session's" << label << "as" << *kept;
        return std::nullopt;
    }
    qCWarning(lcRecording).noquote() << "The session's" << label << "could not be moved from" << file;
    return RecordingTexts::videoStillAt(file);
}

void SessionModel::discardSession()
{
    m_mirror->stop();
    removeFolder();
    setPhase(Phase::setup);
    qCInfo(lcRecording) << "The session was discarded";
    close();
}

} // namespace quillora
