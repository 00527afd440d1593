#pragma once

#include "player/clock.h"
#include "player/framecaptureservice.h"
#include "player/localplayback.h"
#include "player/searchindexdebounce.h"
#include "player/timeobserver.h"
#include "player/videoopener.h"
#include "player/videoopening.h"
#include "player/videosource.h"
#include "player/webplayer/youtubeplayercoordinator.h"
#include "store/appdatabase.h"
#include "ui/recordlistmodel.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QQmlEngine;
class QJSEngine;
class QNetworkAccessManager;

namespace quillora {

class TranscriptionService;

// What the player model works with. The application takes the shared services and
// the QtMultimedia player; tests pass their own.
struct PlayerCollaborators {
    AppDatabase &database;
    TranscriptionService &transcriptionService;
    std::unique_ptr<LocalPlayback> player;
    std::unique_ptr<Clock> clock;
    // None until the frame-capture area provides one.
    std::unique_ptr<FrameCaptureService> captureService;
    // Hands a video and its notes to the system-search index.
    SearchIndexDebounce::Indexer indexVideo;
    // The container's duration of a media file in seconds, read off the GUI thread;
    // not a number when it is unknown.
    std::function<QFuture<double>(QString path)> readDuration;
};

// The model of the one item open on the video page: a local file played by the
// local player, or a video-service video in the embedded web player. It publishes
// what the page shows of the item and offers every operation on it; the work is
// done by the parts it owns (loads, opening, playback). One instance lives for the
// whole process on the GUI thread and reaches QML as a singleton.
class PlayerViewModel : public QObject, public VideoOpener {
    Q_OBJECT
    Q_INTERFACES(quillora::VideoOpener)
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double currentTime READ currentTime WRITE setCurrentTime NOTIFY currentTimeChanged)
    Q_PROPERTY(double duration READ duration WRITE setDuration NOTIFY durationChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying WRITE setIsPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(QVariant currentVideo READ currentVideoValue NOTIFY currentVideoChanged)
    Q_PROPERTY(QAbstractListModel *notes READ notesModel NOTIFY notesChanged)
    Q_PROPERTY(float playbackRate READ playbackRate NOTIFY playbackRateChanged)
    Q_PROPERTY(float volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(bool isMuted READ isMuted NOTIFY isMutedChanged)
    Q_PROPERTY(quillora::VideoSource videoSource READ videoSource NOTIFY videoSourceChanged)
    Q_PROPERTY(QAbstractListModel *capturedFrames READ capturedFramesModel NOTIFY capturedFramesChanged)
    Q_PROPERTY(bool isCapturing READ isCapturing NOTIFY isCapturingChanged)
    Q_PROPERTY(QAbstractListModel *transcript READ transcriptModel NOTIFY transcriptChanged)
    Q_PROPERTY(bool showCaptions READ showCaptions WRITE setShowCaptions NOTIFY showCaptionsChanged)
    Q_PROPERTY(QVariant currentPlaylist READ currentPlaylistValue NOTIFY currentPlaylistChanged)
    Q_PROPERTY(QAbstractListModel *playlistVideos READ playlistVideosModel NOTIFY playlistVideosChanged)
    Q_PROPERTY(QString transcriptionStatus READ transcriptionStatus NOTIFY transcriptionStatusChanged)
    Q_PROPERTY(bool isTranscriptionBusy READ isTranscriptionBusy NOTIFY isTranscriptionBusyChanged)
    Q_PROPERTY(bool youtubeAutoFetchFailed READ youtubeAutoFetchFailed NOTIFY youtubeAutoFetchFailedChanged)
    // Why the local player cannot play the open file; empty while nothing failed.
    Q_PROPERTY(QString playbackFailure READ playbackFailure NOTIFY playbackFailureChanged)
    // Empty while no alert is due; the page clears it when its alert closes.
    Q_PROPERTY(QString missingBookmarkVideoTitle READ missingBookmarkVideoTitleValue WRITE
                   setMissingBookmarkVideoTitleValue NOTIFY missingBookmarkVideoTitleChanged)
    Q_PROPERTY(QAbstractListModel *chatMessages READ chatMessagesModel NOTIFY chatMessagesChanged)
    Q_PROPERTY(bool isGeneratingTimeline READ isGeneratingTimeline NOTIFY isGeneratingTimelineChanged)
    Q_PROPERTY(QVariant savedBrief READ savedBriefValue NOTIFY savedBriefChanged)
    Q_PROPERTY(bool hasPlaylist READ hasPlaylist NOTIFY playlistPositionChanged)
    // -1 while the current video has no place in a playlist.
    Q_PROPERTY(int currentPlaylistIndex READ currentPlaylistIndexValue NOTIFY playlistPositionChanged)

public:
    explicit PlayerViewModel(PlayerCollaborators collaborators, QObject *parent = nullptr);
    ~PlayerViewModel() override;

    // Made on first use, after start-up has opened the database.
    static PlayerViewModel &shared();
    static PlayerViewModel *create(QQmlEngine *, QJSEngine *);

    // ---- published state, in the order the page reads it ----
    double currentTime() const { return m_currentTime; }
    void setCurrentTime(double seconds);
    double duration() const { return m_duration; }
    void setDuration(double seconds);
    bool isPlaying() const { return m_isPlaying; }
    void setIsPlaying(bool playing);
    const std::optional<Video> &currentVideo() const { return m_currentVideo; }
    const std::vector<Note> &notes() const { return m_notes.records(); }
    float playbackRate() const { return m_playbackRate; }
    float volume() const { return m_volume; }
    bool isMuted() const { return m_isMuted; }
    VideoSource videoSource() const { return m_videoSource; }
    const std::vector<CapturedFrame> &capturedFrames() const { return m_capturedFrames.records(); }
    bool isCapturing() const { return m_isCapturing; }
    const std::vector<TranscriptSegment> &transcript() const { return m_transcript.records(); }
    void setTranscript(std::vector<TranscriptSegment> segments);
    bool showCaptions() const { return m_showCaptions; }
    void setShowCaptions(bool show);
    const std::optional<Playlist> &currentPlaylist() const { return m_currentPlaylist; }
    const std::vector<Video> &playlistVideos() const { return m_playlistVideos.records(); }
    TranscriptionService &transcriptionService() const { return m_transcriptionService; }
    // The store the model reads and writes; the transcript paste sheet writes its import here.
    AppDatabase &database() const { return m_database; }
    // Mirrors the transcription service; the transcription operations also write it.
    QString transcriptionStatus() const { return m_transcriptionStatus; }
    void setTranscriptionStatus(const QString &status);
    bool isTranscriptionBusy() const { return m_isTranscriptionBusy; }
    void setIsTranscriptionBusy(bool busy);
    bool youtubeAutoFetchFailed() const { return m_youtubeAutoFetchFailed; }
    // "Quillora can't play “lecture.mp4”: " and the player's reason, from the failure
    // until another item is opened or the file plays again; or, when the sound server
    // is what failed, that it isn't answering. Nothing is stored of it.
    QString playbackFailure() const { return m_playbackFailure; }
    const std::optional<QString> &missingBookmarkVideoTitle() const { return m_missingBookmarkVideoTitle; }
    const std::vector<ChatMessage> &chatMessages() const { return m_chatMessages.records(); }
    LocalPlayback &player() const { return *m_player; }
    FrameCaptureService *captureService() const { return m_captureService.get(); }
    YouTubePlayerCoordinator *youtubeCoordinator() const { return m_youtubeCoordinator.data(); }
    // Set by the page when the web player view reports its coordinator.
    void setYoutubeCoordinator(YouTubePlayerCoordinator *coordinator) { m_youtubeCoordinator = coordinator; }
    // The web player area's hand-over of a new coordinator, which at once takes the
    // volume the page shows (0 while muted) instead of the player's own default.
    Q_INVOKABLE void attachYouTubeCoordinator(quillora::YouTubePlayerCoordinator *coordinator);
    bool isGeneratingTimeline() const { return m_isGeneratingTimeline; }
    const std::optional<Brief> &savedBrief() const { return m_savedBrief; }
    void setSavedBrief(std::optional<Brief> brief);

    // ---- opening and closing ----
    Q_INVOKABLE void openLocalFile(const QUrl &url);
    void openVideo(const Video &video) override;
    // "Pick file…" for the open video whose file is missing: the video takes `url` as
    // its file in place, keeping its id and all it holds, and plays from where it was
    // left. A file that is already another library video changes nothing; that
    // video comes back in the outcome.
    VideoRelink relinkCurrentVideo(const QUrl &url);
    // Without a title the record is called "YouTube: " + the id.
    void openYouTubeVideo(const QString &videoId, const std::optional<QString> &title = std::nullopt);
    Q_INVOKABLE void closeVideo();

    // ---- stored material of the open video ----
    void loadNotes();
    void loadCapturedFrames();
    void loadTranscript();
    void loadSavedBrief();
    void loadChatMessages();
    void loadPlaylistContext();
    void scheduleSystemSearchIndexing();

    // ---- playback ----
    // A time that is not a number is ignored and one below 0 means the start.
    Q_INVOKABLE void seek(double seconds) override;
    Q_INVOKABLE void togglePlayPause();
    // A paused local player stays paused; the rate applies when it resumes.
    Q_INVOKABLE void setPlaybackRate(float rate);
    // From 0 to 1; 0 also mutes.
    Q_INVOKABLE void setVolume(float volume);
    Q_INVOKABLE void toggleMute();
    std::optional<int> currentPlaylistIndex() const;
    bool hasPlaylist() const { return m_currentPlaylist && !playlistVideos().empty(); }
    // Neither wraps around at the ends of the playlist.
    Q_INVOKABLE void playPreviousInPlaylist();
    Q_INVOKABLE void playNextInPlaylist();
    // Shows the local player's picture on a QML VideoOutput.
    Q_INVOKABLE void attachVideoOutput(QObject *videoOutput);
    // Every 5 s while an item is open, the position becomes the record's.
    void startPositionSaveTimer();
    Q_INVOKABLE void updateDuration(double seconds);

    // ---- notes (playerviewmodel_notes.cpp) ----
    // A note at the current position with `body` as it is; the list shows it at
    // once, in time order, and the store gets it afterwards. Nothing without an open item.
    Q_INVOKABLE void addNote(const QString &body);
    // The note's new text; the store is written even for an id the list lacks.
    Q_INVOKABLE void updateNote(const QString &id, const QString &body);
    // Every note with that id goes.
    Q_INVOKABLE void deleteNote(const QString &id);

    // ---- a capture's texts, as its timeline row saves them ----
    // Stores both texts (an absent one as NULL), then reloads the captures whatever
    // the outcome.
    void updateCaptureText(const QString &frameId, const std::optional<QString> &annotation,
                           const std::optional<QString> &ocrText);
    // The same for QML: null or undefined is an absent text.
    Q_INVOKABLE void updateCaptureTextValues(const QString &frameId, const QVariant &annotation, const QVariant &ocrText);

    // ---- captures (playerviewmodel_captures.cpp) ----
    // One capture of the frame on screen, read with AI; returns at once.
    Q_INVOKABLE void captureFrame();
    // Captures of the whole local file, every 15 s (every 30 s above 600 s); returns at once.
    Q_INVOKABLE void generateVisualTimeline();
    // The row first, then its image, so a failed delete keeps the capture whole.
    Q_INVOKABLE void deleteCapturedFrame(const QString &id);

    // ---- transcript (playerviewmodel_transcript.cpp) ----
    // Each operation writes the store for the video that was open when it started, and
    // shows its result only while that video is still the open one.
    // Replaces the open video's transcript with the entries of a subtitle file.
    Q_INVOKABLE void importSubtitleFile(const QUrl &url);
    // A local file: the subtitle file beside it, else the on-device recogniser; a web
    // video: its public captions. Returns at once; does nothing while a transcription
    // of the open video runs.
    Q_INVOKABLE void transcribe();
    // The open video's on-device transcription runs (the model's download included),
    // which Cancel can stop.
    bool isTranscriptionCancellable() const;
    // Stops it: the transcript stays as it was, nothing is stored, and the tab is idle
    // again at once with "Transcription cancelled".
    Q_INVOKABLE void cancelTranscription();
    QCoro::Task<> fetchPublicCaptions(QString youtubeId, QString videoId);
    QCoro::Task<> clearTranscript();

    // ---- chat (playerviewmodel_chat.cpp) ----
    // A new message of the open video, listed at once and stored; nothing without
    // an open video. A failed write leaves it listed until the chat loads again.
    Q_INVOKABLE void appendChatMessage(bool isAssistant, const QString &text);
    // A new message of the video `videoId`, stored, and listed only while that
    // video is open: an answer goes to the video its question was asked about.
    void appendChatMessageFor(const QString &videoId, bool isAssistant, const QString &text);
    // Deletes the open video's stored chat and empties the list.
    Q_INVOKABLE void clearChat();

Q_SIGNALS:
    void currentTimeChanged();
    void durationChanged();
    void isPlayingChanged();
    void currentVideoChanged();
    void notesChanged();
    void playbackRateChanged();
    void volumeChanged();
    void isMutedChanged();
    void videoSourceChanged();
    void capturedFramesChanged();
    void isCapturingChanged();
    void transcriptChanged();
    void showCaptionsChanged();
    void currentPlaylistChanged();
    void playlistVideosChanged();
    void transcriptionStatusChanged();
    void isTranscriptionBusyChanged();
    void isTranscriptionCancellableChanged();
    void youtubeAutoFetchFailedChanged();
    void playbackFailureChanged();
    void missingBookmarkVideoTitleChanged();
    void chatMessagesChanged();
    void isGeneratingTimelineChanged();
    void savedBriefChanged();
    void playlistPositionChanged();

private:
    QVariant currentVideoValue() const { return toVariant(m_currentVideo); }
    QAbstractListModel *notesModel() { return &m_notes; }
    QAbstractListModel *capturedFramesModel() { return &m_capturedFrames; }
    QAbstractListModel *transcriptModel() { return &m_transcript; }
    QVariant currentPlaylistValue() const { return toVariant(m_currentPlaylist); }
    QAbstractListModel *playlistVideosModel() { return &m_playlistVideos; }
    QString missingBookmarkVideoTitleValue() const { return m_missingBookmarkVideoTitle.value_or(QString()); }
    void setMissingBookmarkVideoTitleValue(const QString &title);
    QAbstractListModel *chatMessagesModel() { return &m_chatMessages; }
    QVariant savedBriefValue() const { return toVariant(m_savedBrief); }
    int currentPlaylistIndexValue() const { return currentPlaylistIndex().value_or(-1); }
    // What the listener hears: nothing while muted.
    float effectiveVolume() const { return m_isMuted ? 0.0f : m_volume; }
    void setStoredVolume(float volume);
    void setIsMuted(bool muted);
    void setStoredPlaybackRate(float rate);

    void setCurrentVideo(std::optional<Video> video);
    void setVideoSource(VideoSource source);
    void setNotes(std::vector<Note> notes);
    void setCapturedFrames(std::vector<CapturedFrame> frames);
    void setPlaylistContext(std::optional<Playlist> playlist, std::vector<Video> videos);
    void setChatMessages(std::vector<ChatMessage> messages);
    void setYoutubeAutoFetchFailed(bool failed);
    void setPlaybackFailure(const QString &failure);
    void setMissingBookmarkVideoTitle(std::optional<QString> title);

    void onTimeTick();
    // The playing flag as the local player reports it; playing clears its failure.
    void followLocalPlaying();
    void onLocalPlaybackFailed(const QString &reason);
    void mirrorTranscriptionBusy();
    void mirrorTranscriptionStatus();
    // The first steps of every open: the local player pauses and so does the web
    // player while its page exists.
    void stopPreviousPlayback();
    void showLocalItem(const QString &path);
    // The status lines of the previous item give way to the new one's.
    void resetPerVideoStatus();
    // The last steps of every open, in the order the page relies on.
    void loadMaterial();
    // Applies the duration of `path` once it is read, unless another item has been
    // opened by then; `recordId` is the item's record as the load began.
    void loadDuration(const QString &path, const QString &recordId);
    void runWebScript(const QString &script);

    // Runs `write` on the store on a later turn of the event loop, after every write
    // posted before it; a failure reloads the notes while the model exists.
    template <typename Write>
    void writeNoteLater(Write write);

    // ---- captures (playerviewmodel_captures.cpp) ----
    void setIsCapturing(bool capturing);
    void setIsGeneratingTimeline(bool generating);
    // The file the local player shows; empty while it has no item.
    QString localMediaPath() const;
    QCoro::Task<> captureLocalFrame(QString videoId);
    QCoro::Task<> captureWebFrame(QString videoId);
    QCoro::Task<> runVisualTimeline(QString videoId, double durationSeconds);

    // ---- transcript (playerviewmodel_transcript.cpp) ----
    bool isOpenVideo(const QString &videoId) const { return m_currentVideo && m_currentVideo->id == videoId; }
    bool openVideoIsTranscribing() const
    {
        return m_currentVideo && m_transcribingVideoIds.contains(m_currentVideo->id);
    }
    // Transcript work for `videoId` starts or ends; the spinner follows while it is open.
    void setTranscribing(const QString &videoId, bool transcribing);
    // Stores `segments` as the whole transcript of `videoId` and, while it is open, shows
    // them with `status`, or, when the store refused them, what it still holds.
    void replaceTranscript(const QString &videoId, std::vector<TranscriptSegment> segments, const QString &status);
    // The files are read off the GUI thread; the page stays busy meanwhile.
    QCoro::Task<> importSubtitleFileFor(QString videoId, QString path);
    // The subtitle file beside `mediaPath` when there is one that gives segments, else
    // the on-device recogniser.
    QCoro::Task<> transcribeLocalFile(QString videoId, QString mediaPath);
    // Runs with `videoId` already among m_transcribingVideoIds, and takes it out at the end.
    QCoro::Task<> runOnDeviceTranscription(QString videoId, QString mediaPath);
    void finishTranscription(const QString &videoId, std::vector<TranscriptSegment> segments);

    AppDatabase &m_database;
    TranscriptionService &m_transcriptionService;
    // The clock is declared before everything that holds one of its timers.
    std::unique_ptr<Clock> m_clock;
    std::unique_ptr<LocalPlayback> m_player;
    std::unique_ptr<FrameCaptureService> m_captureService;
    std::function<QFuture<double>(QString)> m_readDuration;

    double m_currentTime = 0;
    double m_duration = 0;
    bool m_isPlaying = false;
    std::optional<Video> m_currentVideo;
    RecordListModel<Note> m_notes;
    float m_playbackRate = 1.0f;
    float m_volume = 1.0f;
    bool m_isMuted = false;
    VideoSource m_videoSource;
    RecordListModel<CapturedFrame> m_capturedFrames;
    bool m_isCapturing = false;
    RecordListModel<TranscriptSegment> m_transcript;
    bool m_showCaptions = false;
    std::optional<Playlist> m_currentPlaylist;
    RecordListModel<Video> m_playlistVideos;
    QString m_transcriptionStatus;
    bool m_isTranscriptionBusy = false;
    bool m_youtubeAutoFetchFailed = false;
    QString m_playbackFailure;
    // Counts the failures cleared, so a cause found after the item moved on is dropped.
    std::uint64_t m_playbackFailureClears = 0;
    std::optional<QString> m_missingBookmarkVideoTitle;
    RecordListModel<ChatMessage> m_chatMessages;
    TimeObserver m_timeObserver;
    std::unique_ptr<ClockTimer> m_positionSaveTimer;
    QPointer<YouTubePlayerCoordinator> m_youtubeCoordinator;
    bool m_isGeneratingTimeline = false;
    std::optional<Brief> m_savedBrief;
    SearchIndexDebounce m_systemSearchDebounce;
    // Made with the first caption fetch.
    QNetworkAccessManager *m_network = nullptr;
    // The videos whose subtitle import, transcription or caption fetch is under way.
    QSet<QString> m_transcribingVideoIds;
    // Of those, the ones the transcription service works on, whose status it gives,
    // each with the number of its run, so a cancelled run that ends later is ignored.
    QHash<QString, quint64> m_onDeviceRuns;
    quint64 m_lastOnDeviceRun = 0;
};

} // namespace quillora
