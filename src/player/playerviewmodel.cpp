/*
 * Opens, relinks and closes the one item on the video page and publishes its state to QML. An open
 * pauses what played before, sets the source, makes the library record current, resets the status
 * lines and then loads the stored material, so the later steps can rely on the current record.
 * Local playback time comes in through the time observer, transcription state through queued
 * mirrors, and a file's length through a future. State reaches the page through setters that store
 * a value and emit its signal.
 */
#include "player/playerviewmodel.h"

#include "ai/providers/aimanager.h"
#include "capture/formulacorrectionservice.h"
#include "capture/framecontentextractor.h"
#include "capture/subjectmanager.h"
#include "capture/tesseracttextrecognizer.h"
#include "player/framecaptureadapter.h"
#include "player/qtlocalplayback.h"
#include "player/videoidentity.h"
#include "player/videomaterial.h"
#include "player/videoopening.h"
#include "settings/systemsearchindexer.h"
#include "transcription/mediadecoder.h"
#include "transcription/transcriptionservice.h"

#include <QQmlEngine>
#include <QtConcurrentRun>

#include <cmath>

namespace quillora {
namespace {

// The initialisers fill PlayerCollaborators by position, so they must stay in the order of its
// fields. The model comes to own the player, clock and capture adapter made here.
PlayerCollaborators applicationCollaborators()
{
    return PlayerCollaborators{
        AppDatabase::shared(),
        TranscriptionService::shared(),
        std::make_unique<QtLocalPlayback>(),
        std::make_unique<SystemClock>(),
        std::make_unique<FrameCaptureAdapter>(
            AppDatabase::shared(),
            std::make_shared<FrameContentExtractor>(AIManager::shared(), SubjectManager::shared(),
                                                    FormulaCorrectionService::shared(),
                                                    TesseractTextRecognizer::shared())),
        [](const Video &video, const std::vector<Note> &notes) {
            SystemSearchIndexer::shared().indexVideo(video, notes);
        },
        [](QString path) {
            return QtConcurrent::run([path] {
                const auto seconds = MediaDecoder::readDurationSeconds(path);
                // An unknown length travels through the future as NaN, which loadDuration turns
                // into 0.
                return seconds ? *seconds : std::nan("");
            });
        },
    };
}

} // namespace

// Members are initialised in the header's order, not in this list's. The time observer borrows the
// player and the clock, and the debounce borrows the clock, so both pointers must be declared
// before them.
PlayerViewModel::PlayerViewModel(PlayerCollaborators collaborators, QObject *parent)
    : QObject(parent),
      m_database(collaborators.database),
      m_transcriptionService(collaborators.transcriptionService),
      m_clock(std::move(collaborators.clock)),
      m_player(std::move(collaborators.player)),
      m_captureService(std::move(collaborators.captureService)),
      m_readDuration(std::move(collaborators.readDuration)),
      m_timeObserver(*m_player, *m_clock, [this] { onTimeTick(); }),
      m_systemSearchDebounce(*m_clock, std::move(collaborators.indexVideo))
{
    connect(m_player.get(), &LocalPlayback::playbackFailed, this, &PlayerViewModel::onLocalPlaybackFailed);
    // The mirrors take the service's values one event-loop turn after it publishes
    // them, and once at the start, so a value the page writes itself stands until
    // the service publishes again.
    connect(&m_transcriptionService, &TranscriptionService::isTranscribingChanged, this,
            &PlayerViewModel::mirrorTranscriptionBusy, Qt::QueuedConnection);
    connect(&m_transcriptionService, &TranscriptionService::isLoadingModelChanged, this,
            &PlayerViewModel::mirrorTranscriptionBusy, Qt::QueuedConnection);
    connect(&m_transcriptionService, &TranscriptionService::statusMessageChanged, this,
            &PlayerViewModel::mirrorTranscriptionStatus, Qt::QueuedConnection);
    // With this object as context, the queued call is dropped if the model is destroyed before the
    // event loop gets to it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            mirrorTranscriptionBusy();
            mirrorTranscriptionStatus();
        },
        Qt::QueuedConnection);
}

PlayerViewModel::~PlayerViewModel() = default;

PlayerViewModel &PlayerViewModel::shared()
{
    static PlayerViewModel model(applicationCollaborators());
    return model;
}

PlayerViewModel *PlayerViewModel::create(QQmlEngine *, QJSEngine *)
{
    PlayerViewModel *model = &shared();
    // The instance is a static, so the QML engine must not delete it; without this line the engine
    // would own what create() returns.
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    return model;
}

// ---- time observation and mirrors ----

void PlayerViewModel::onTimeTick()
{
    // A web video reports its own time through the page.
    if (!m_videoSource.isLocal())
        return;
    setCurrentTime(m_player->positionSeconds());
    followLocalPlaying();
}

void PlayerViewModel::mirrorTranscriptionBusy()
{
    // Worked out from the open video's id, not from the service's own flags, so a run for another
    // video leaves the spinner off.
    setIsTranscriptionBusy(openVideoIsTranscribing());
}

void PlayerViewModel::mirrorTranscriptionStatus()
{
    // The service speaks of the video it works for, which may not be the one open.
    if (m_currentVideo && m_onDeviceRuns.contains(m_currentVideo->id))
        setTranscriptionStatus(m_transcriptionService.statusMessage());
}

// ---- opening and closing ----

void PlayerViewModel::stopPreviousPlayback()
{
    m_player->pause();
    runWebScript(QStringLiteral("pauseVideo()"));
}

void PlayerViewModel::showLocalItem(const QString &path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    m_player->setSource(url);
    // The page shows the model's volume, so a new item is heard at that volume.
    m_player->setVolume(effectiveVolume());
    // Comes before the tick, since onTimeTick ignores the local player until the source is local.
    setVideoSource(VideoSource::local(url));
    // A file that does not play reads 0 here, not the previous item's time.
    m_timeObserver.tickNow();
}

void PlayerViewModel::openLocalFile(const QUrl &url)
{
    const QString path = url.toLocalFile();
    stopPreviousPlayback();
    // Only forgets the coordinator: a QPointer does not own its object, so clearing it deletes
    // nothing.
    m_youtubeCoordinator.clear();
    showLocalItem(path);
    const Video video = registerLocalFile(m_database, path, m_clock->nowSeconds());
    // Must come before the status reset and the loads, which all go by m_currentVideo.
    setCurrentVideo(video);
    resetPerVideoStatus();
    // After currentVideo: a length that is already known arrives at once.
    loadDuration(path, video.id);
    loadMaterial();
    // A known file opens where it was left, whatever road it came by.
    if (video.lastPositionSeconds > 0)
        seek(video.lastPositionSeconds);
    m_player->play();
}

void PlayerViewModel::openVideo(const Video &requested)
{
    // The caller's record may sit in a list that opening replaces (the playlist of
    // the controls bar, reloaded with the new video's material), so it is copied first.
    const Video video = requested;
    stopPreviousPlayback();
    if (const auto videoId = youtubeVideoIdOfRecord(video.filePath)) {
        openYouTubeVideo(*videoId, video.title);
        return;
    }
    // A local item is never driven through the web player.
    m_youtubeCoordinator.clear();
    // From here on the located path counts, not the record's filePath. A missing file still goes
    // through the whole open, so its stored material is shown along with the alert.
    const LibraryFileLocation file = locateLibraryFile(video);
    showLocalItem(file.path);
    (void)m_database.updateOpenedAt(m_clock->nowSeconds(), video.id);
    setCurrentVideo(video);
    resetPerVideoStatus();
    // Comes after resetPerVideoStatus, which clears this title; set any earlier, the alert would
    // be lost.
    if (file.isMissing)
        setMissingBookmarkVideoTitle(video.title);
    loadDuration(file.path, video.id);
    loadMaterial();
    if (video.lastPositionSeconds > 0)
        seek(video.lastPositionSeconds);
    m_player->play();
}

// Without an open local item and a local file URL, a default VideoRelink comes back and nothing
// changes. Any outcome but Relinked returns before the player is touched. On success the id is
// still the same, so the notes, transcript and chat on show stay valid and loadMaterial is not
// needed.
VideoRelink PlayerViewModel::relinkCurrentVideo(const QUrl &url)
{
    if (!m_currentVideo || !m_videoSource.isLocal() || !url.isLocalFile())
        return {};
    VideoRelink relink = relinkVideoFile(m_database, *m_currentVideo, url.toLocalFile());
    if (relink.outcome != VideoRelink::Outcome::Relinked)
        return relink;
    const Video video = *relink.video;
    m_player->pause();
    showLocalItem(video.filePath);
    setCurrentVideo(video);
    // The alert and the failure belonged to the old file. They are cleared one by one, since
    // resetPerVideoStatus would also rewrite the transcription status.
    setMissingBookmarkVideoTitle(std::nullopt);
    setPlaybackFailure({});
    loadDuration(video.filePath, video.id);
    if (video.lastPositionSeconds > 0)
        seek(video.lastPositionSeconds);
    m_player->play();
    return relink;
}

void PlayerViewModel::openYouTubeVideo(const QString &videoId, const std::optional<QString> &title)
{
    // Repeats the pauses of stopPreviousPlayback because callers can also come here directly, then
    // empties the local player so it holds no file behind the web page.
    m_player->pause();
    m_player->setSource({});
    runWebScript(QStringLiteral("pauseVideo()"));
    m_youtubeCoordinator.clear();
    setVideoSource(VideoSource::youtube(videoId));
    const Video video = registerYouTubeVideo(m_database, videoId, title, m_clock->nowSeconds());
    setCurrentVideo(video);
    resetPerVideoStatus();
    setCurrentTime(0);
    setDuration(0);
    // The web player plays on its own once its page is ready.
    loadMaterial();
}

void PlayerViewModel::closeVideo()
{
    // Saved first, while the time and the id are still there; further down the time becomes 0. A
    // failed write does not stop the closing.
    if (m_currentVideo)
        (void)m_database.updateLastPosition(m_currentTime, m_currentVideo->id);
    m_player->pause();
    m_player->setSource({});
    m_youtubeCoordinator.clear();
    setVideoSource({});
    setCurrentVideo(std::nullopt);
    setCurrentTime(0);
    setDuration(0);
    setIsPlaying(false);
    // The setters are called directly because the loads do nothing without a current video and
    // would leave the old lists on show. This way no search indexing is scheduled either.
    setNotes({});
    setCapturedFrames({});
    setTranscript({});
    setSavedBrief(std::nullopt);
    setChatMessages({});
    setPlaylistContext(std::nullopt, {});
    m_positionSaveTimer.reset();
    setMissingBookmarkVideoTitle(std::nullopt);
    setPlaybackFailure({});
}

void PlayerViewModel::resetPerVideoStatus()
{
    // A transcription still running for this item keeps its progress line and its
    // spinner; any other item's run shows on neither.
    const bool onDevice = isTranscriptionCancellable();
    setTranscriptionStatus(onDevice ? m_transcriptionService.statusMessage() : QString());
    // Busy covers more than on-device runs: while the video's captions are being fetched, the
    // spinner shows although the status line set above is empty.
    setIsTranscriptionBusy(openVideoIsTranscribing());
    setYoutubeAutoFetchFailed(false);
    setMissingBookmarkVideoTitle(std::nullopt);
    setPlaybackFailure({});
}

void PlayerViewModel::loadMaterial()
{
    loadNotes();
    loadCapturedFrames();
    loadTranscript();
    loadSavedBrief();
    loadChatMessages();
    loadPlaylistContext();
    startPositionSaveTimer();
}

void PlayerViewModel::loadDuration(const QString &path, const QString &recordId)
{
    if (!m_readDuration)
        return;
    // With `this` as context the continuation runs on the model's thread, and not at all once the
    // model is destroyed. The captured id tells whether the item changed meanwhile: if B is opened
    // before A's length is read, A's result meets B's id and is thrown away.
    m_readDuration(path).then(this, [this, recordId](double seconds) {
        if (!m_currentVideo || m_currentVideo->id != recordId)
            return;
        // An indefinite length shows as 0.
        updateDuration(std::isfinite(seconds) ? seconds : 0.0);
    });
}

// ---- stored material ----

void PlayerViewModel::loadNotes()
{
    if (!m_currentVideo)
        return;
    setNotes(loadStoredNotes(m_database, m_currentVideo->id));
    // Comes after setNotes, because the indexing is handed notes() as they stand now.
    scheduleSystemSearchIndexing();
}

void PlayerViewModel::loadCapturedFrames()
{
    if (m_currentVideo)
        setCapturedFrames(loadStoredCaptures(m_database, m_currentVideo->id));
}

void PlayerViewModel::loadTranscript()
{
    if (m_currentVideo)
        setTranscript(loadCleanTranscript(m_database, m_currentVideo->id));
}

void PlayerViewModel::loadSavedBrief()
{
    if (m_currentVideo)
        setSavedBrief(loadStoredBrief(m_database, m_currentVideo->id));
}

void PlayerViewModel::loadChatMessages()
{
    if (m_currentVideo)
        setChatMessages(loadStoredChat(m_database, m_currentVideo->id));
}

void PlayerViewModel::loadPlaylistContext()
{
    if (!m_currentVideo)
        return;
    // The namespace is spelled out because the bare name would find this member function, which
    // takes no arguments.
    PlaylistContext context = quillora::loadPlaylistContext(m_database, m_currentVideo->id);
    setPlaylistContext(std::move(context.playlist), std::move(context.videos));
}

void PlayerViewModel::scheduleSystemSearchIndexing()
{
    if (m_currentVideo)
        m_systemSearchDebounce.schedule(*m_currentVideo, notes());
}

// ---- setters: each stores and announces a change ----

void PlayerViewModel::setCurrentTime(double seconds)
{
    // An exact comparison, so a repeated position emits nothing. NaN never equals itself and would
    // be announced on each call.
    if (m_currentTime == seconds)
        return;
    m_currentTime = seconds;
    Q_EMIT currentTimeChanged();
}

void PlayerViewModel::setDuration(double seconds)
{
    if (m_duration == seconds)
        return;
    m_duration = seconds;
    Q_EMIT durationChanged();
}

void PlayerViewModel::setIsPlaying(bool playing)
{
    if (m_isPlaying == playing)
        return;
    m_isPlaying = playing;
    Q_EMIT isPlayingChanged();
}

void PlayerViewModel::setCurrentVideo(std::optional<Video> video)
{
    // Announced without a comparison, since the same id can come with other fields, as after a
    // relink. The playlist index depends on the current video too, hence the second signal.
    m_currentVideo = std::move(video);
    Q_EMIT currentVideoChanged();
    Q_EMIT playlistPositionChanged();
}

void PlayerViewModel::setVideoSource(VideoSource source)
{
    if (m_videoSource == source)
        return;
    m_videoSource = std::move(source);
    Q_EMIT videoSourceChanged();
}

void PlayerViewModel::setNotes(std::vector<Note> notes)
{
    // The model object stays the same and only its records are replaced, so the signal means new
    // contents, not a new pointer.
    m_notes.setRecords(std::move(notes));
    Q_EMIT notesChanged();
}

void PlayerViewModel::setCapturedFrames(std::vector<CapturedFrame> frames)
{
    m_capturedFrames.setRecords(std::move(frames));
    Q_EMIT capturedFramesChanged();
}

void PlayerViewModel::setTranscript(std::vector<TranscriptSegment> segments)
{
    m_transcript.setRecords(std::move(segments));
    Q_EMIT transcriptChanged();
}

void PlayerViewModel::setShowCaptions(bool show)
{
    if (m_showCaptions == show)
        return;
    m_showCaptions = show;
    Q_EMIT showCaptionsChanged();
}

void PlayerViewModel::setPlaylistContext(std::optional<Playlist> playlist, std::vector<Video> videos)
{
    // hasPlaylist reads both the playlist and its videos, so playlistPositionChanged comes last,
    // when both are in place.
    m_currentPlaylist = std::move(playlist);
    Q_EMIT currentPlaylistChanged();
    m_playlistVideos.setRecords(std::move(videos));
    Q_EMIT playlistVideosChanged();
    Q_EMIT playlistPositionChanged();
}

void PlayerViewModel::setStoredPlaybackRate(float rate)
{
    if (m_playbackRate == rate)
        return;
    m_playbackRate = rate;
    Q_EMIT playbackRateChanged();
}

void PlayerViewModel::setStoredVolume(float volume)
{
    if (m_volume == volume)
        return;
    // Muting leaves this value alone: with 0.8 stored, effectiveVolume() gives 0 while muted and
    // 0.8 again afterwards.
    m_volume = volume;
    Q_EMIT volumeChanged();
}

void PlayerViewModel::setIsMuted(bool muted)
{
    if (m_isMuted == muted)
        return;
    m_isMuted = muted;
    Q_EMIT isMutedChanged();
}

void PlayerViewModel::setTranscriptionStatus(const QString &status)
{
    if (m_transcriptionStatus == status)
        return;
    m_transcriptionStatus = status;
    Q_EMIT transcriptionStatusChanged();
}

void PlayerViewModel::setIsTranscriptionBusy(bool busy)
{
    if (m_isTranscriptionBusy == busy)
        return;
    m_isTranscriptionBusy = busy;
    Q_EMIT isTranscriptionBusyChanged();
}

void PlayerViewModel::setYoutubeAutoFetchFailed(bool failed)
{
    if (m_youtubeAutoFetchFailed == failed)
        return;
    m_youtubeAutoFetchFailed = failed;
    Q_EMIT youtubeAutoFetchFailedChanged();
}

void PlayerViewModel::setPlaybackFailure(const QString &failure)
{
    // Counted before the comparison, so that clearing an already empty failure counts too. If a
    // search for a cause began at count 3 and another item was opened since, the count is at least
    // 4 and the late cause can be told apart as stale.
    if (failure.isEmpty())
        ++m_playbackFailureClears;
    if (m_playbackFailure == failure)
        return;
    m_playbackFailure = failure;
    Q_EMIT playbackFailureChanged();
}

void PlayerViewModel::setMissingBookmarkVideoTitle(std::optional<QString> title)
{
    if (m_missingBookmarkVideoTitle == title)
        return;
    m_missingBookmarkVideoTitle = std::move(title);
    Q_EMIT missingBookmarkVideoTitleChanged();
}

void PlayerViewModel::setMissingBookmarkVideoTitleValue(const QString &title)
{
    // QML has no empty optional here, so an empty string stands for no alert, in both directions.
    setMissingBookmarkVideoTitle(title.isEmpty() ? std::nullopt : std::optional<QString>(title));
}

void PlayerViewModel::setChatMessages(std::vector<ChatMessage> messages)
{
    m_chatMessages.setRecords(std::move(messages));
    Q_EMIT chatMessagesChanged();
}

void PlayerViewModel::setSavedBrief(std::optional<Brief> brief)
{
    m_savedBrief = std::move(brief);
    Q_EMIT savedBriefChanged();
}

} // namespace quillora
