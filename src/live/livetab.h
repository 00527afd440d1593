#pragma once

#include "live/livetabcollaborators.h"
#include "live/livetabloadstate.h"
#include "live/transcriptprogress.h"
#include "store/livealert.h"
#include "store/livesession.h"
#include "store/transcriptsegment.h"
#include "ui/recordlistmodel.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillora {

// A stretch of a stream's transcript for a quote: the joined text and its stream times.
struct LiveTextWindow {
    QString text;
    double startSeconds = 0;
    double endSeconds = 0;

    friend bool operator==(const LiveTextWindow &, const LiveTextWindow &) = default;
};

// One watched live stream, identified by its session's id: it resolves the address
// (through yt-dlp unless it names a media file), plays it, transcribes its audio in
// 5-second windows from ffmpeg, keeps the newest 60 as its recent transcript, raises
// keyword alerts from them every 2 seconds and supplies the text of quotes. A stream
// that played and then went (the player failed, or ffmpeg ended) is lost: picture and
// sound are let go and tried again 2, 4, 8, 16 and then every 30 seconds, in the same
// session, until they are back or the tab is stopped. One that never played fails.
// Lives on the GUI thread, owned by the live monitor; stream times are seconds since
// playback first started here, record times whole Unix seconds.
class LiveTab : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Live tabs are made by the live monitor.")
    Q_PROPERTY(QString sessionId READ sessionId CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString sourceURL READ sourceURL CONSTANT)
    Q_PROPERTY(bool isTranscribing READ isTranscribing NOTIFY isTranscribingChanged)
    Q_PROPERTY(QAbstractListModel *recentTranscript READ recentTranscriptModel CONSTANT)
    Q_PROPERTY(QAbstractListModel *alerts READ alertsModel CONSTANT)
    Q_PROPERTY(bool isMuted READ isMuted NOTIFY isMutedChanged)
    Q_PROPERTY(quillora::LiveTabLoadState loadState READ loadState NOTIFY loadStateChanged)
    Q_PROPERTY(quillora::LivePlayer *player READ player CONSTANT)
    // Whole seconds the transcript trails the stream, the windows dropped in the last
    // minute, and the seconds of a quote just asked of stream time not transcribed yet
    // (0 when none is being shown).
    Q_PROPERTY(int transcriptLagSeconds READ transcriptLagSeconds NOTIFY transcriptProgressChanged)
    Q_PROPERTY(int skippedWindowCount READ skippedWindowCount NOTIFY transcriptProgressChanged)
    Q_PROPERTY(int unreachedQuoteSeconds READ unreachedQuoteSeconds NOTIFY transcriptProgressChanged)

public:
    // Windows kept in the recent transcript: five minutes of audio.
    static constexpr size_t kRecentSegments = 60;
    // The longest wait between two tries to get a lost stream back.
    static constexpr std::chrono::seconds kLongestReconnectDelay{30};
    // A playing stream whose player gives no frame for this long is lost: its pipeline
    // stalled without a word (GStreamer stops a video surface whose start the GUI
    // thread did not answer in time).
    static constexpr std::chrono::seconds kStalledPictureTime{10};

    // The wait before the try numbered `attempt` (from 0) since the stream was last playing.
    static std::chrono::seconds reconnectDelay(int attempt);
    // How long the tile says that a quote's stretch has not been transcribed yet.
    static constexpr double kUnreachedQuoteShownSeconds = 5.0;

    LiveTab(LiveSession session, LiveTabCollaborators collaborators, QObject *parent = nullptr);
    ~LiveTab() override;

    const LiveSession &session() const { return m_session; }
    QString sessionId() const { return m_session.id; }
    QString title() const { return m_session.title; }
    QString sourceURL() const { return m_session.sourceURL; }
    // The coverage the service attaches the stream to; the caller stores the session.
    void setCoverageId(std::optional<QString> coverageId);

    bool isTranscribing() const { return m_isTranscribing; }
    const std::vector<TranscriptSegment> &recentTranscript() const { return m_recentTranscript.records(); }
    const std::vector<LiveAlert> &alerts() const { return m_alerts.records(); }
    QAbstractListModel *recentTranscriptModel() { return &m_recentTranscript; }
    QAbstractListModel *alertsModel() { return &m_alerts; }
    bool isMuted() const { return m_isMuted; }
    void setMuted(bool muted);
    LiveTabLoadState loadState() const { return m_loadState; }
    LivePlayer *player() const { return m_player.get(); }
    // Whether the speech model is being downloaded or loaded for this stream's words.
    const SpeechModelStatus &speechModel() const { return m_recognizer->modelStatus(); }

    // The wall time stream times count from: creation, then the start of playback.
    double sessionStartedAt() const { return m_sessionStartedAt; }
    bool needsResolution() const;
    // Windows of this stream waiting for the recogniser or being recognised.
    int pendingChunks() const { return m_pendingChunks; }
    int transcriptLagSeconds() const { return m_lagSeconds; }
    int skippedWindowCount() const { return m_skippedWindowCount; }
    int unreachedQuoteSeconds() const { return m_unreachedQuoteSeconds; }
    // Whether the transcript covers the last `lastSeconds` of what has been heard.
    bool hasTranscribedLast(double lastSeconds) const
    {
        return m_progress.hasReached(m_progress.heardUpTo() - lastSeconds);
    }
    // Says, for a few seconds, that the last `lastSeconds` have not been transcribed yet.
    void showUnreachedQuote(double lastSeconds);
    // Recomputes the lag from the clock; the tab's 2-second timer calls it too.
    void updateTranscriptProgress();
    bool isAlertScanRunning() const { return m_alertScan.isActive(); }
    bool isPictureWatched() const { return m_pictureWatch.isActive(); }
    AudioStreamExtractor *audioExtractor() const { return m_audioExtractor.get(); }

    // Called for each new alert; set by the live monitor.
    void setOnAlertFired(std::function<void(const LiveAlert &)> onAlertFired);

    // Resolves, plays and starts the audio. Awaited once. After stop() it changes
    // nothing more: a yt-dlp run still going is let finish and its answer dropped.
    QCoro::Task<> start();
    // Clears the player, ends the alert scan, ffmpeg and any try to reconnect, and
    // stores the session as ended.
    void stop();

    // Run every kStalledPictureTime while playing: no frame since the last run loses
    // the stream, which is then tried again.
    void checkPictureMoving();

    // One 5-second window of 16 kHz mono samples from ffmpeg, handed to the shared
    // recognition queue, which may drop it when recognition falls behind.
    void handleAudioChunk(std::vector<float> samples);
    // Raises an alert for each keyword found in the newest five segments, once per
    // keyword within ten seconds.
    void scanForAlerts();
    // The recent segments of the last `lastSeconds` of the stream heard so far (up to
    // the end of the newest window that arrived, transcribed or not); none when the
    // transcript holds no words there, or has not reached them yet.
    std::optional<LiveTextWindow> recentQuoteText(double lastSeconds) const;
    // The recent segments that overlap `before` seconds before to `after` seconds after the alert.
    std::optional<LiveTextWindow> quoteTextAroundAlert(const LiveAlert &alert, double before, double after) const;

Q_SIGNALS:
    void sessionChanged();
    void isTranscribingChanged();
    void isMutedChanged();
    void loadStateChanged();
    void speechModelChanged();
    void transcriptProgressChanged();

private:
    // The address the picture is played from: the session's own, or what yt-dlp gives
    // for it. None when there is none; `failure` then says why.
    QCoro::Task<std::optional<QString>> resolvePlaybackAddress(QString *failure);
    // The sound's address: yt-dlp's audio-only answer for a page, else the picture's.
    QCoro::Task<QString> resolveAudioAddress(QString playbackAddress);
    void startPlayback(const QUrl &url);
    QCoro::Task<> startAudioExtraction(QString playbackAddress);
    void startExtractor();
    void dropExtractor();
    void fail(const QString &message);

    // The picture came (back); the player failed; ffmpeg ended by itself.
    void handlePictureArrived();
    void handlePlaybackFailed(const QString &cause);
    void handleAudioEnded(AudioStreamExtractor *extractor);
    // Lets picture and sound go and schedules the next try.
    void loseStream();
    QCoro::Task<> reconnect(int connection);
    bool isCurrent(int connection) const { return !m_stopped && connection == m_connection; }
    static QCoro::Task<> transcribeChunk(QPointer<LiveTab> self, std::shared_ptr<RecognitionQueue> queue,
                                         std::shared_ptr<LiveRecognizer> recognizer, std::vector<float> samples,
                                         QString sessionId, double windowStart, double length);
    void appendSegment(const QString &sessionId, const QString &text, double windowStart, double length);
    void finishChunk(const RecognitionQueue::Outcome &outcome, const QString &sessionId, double windowStart,
                     double length);

    double now() const { return m_clock(); }
    double streamNow() const { return now() - m_sessionStartedAt; }
    std::int64_t nowSeconds() const;
    void setIsTranscribing(bool value);
    void setLoadState(LiveTabLoadState state);

    std::shared_ptr<StreamResolver> m_resolver;
    std::shared_ptr<LiveRecognizer> m_recognizer;
    std::shared_ptr<RecognitionQueue> m_queue;
    LiveTabCollaborators::ExtractorFactory m_makeExtractor;
    AppDatabase &m_store;
    LiveTabCollaborators::WallClock m_clock;
    LiveTabCollaborators::Scheduler m_schedule;

    LiveSession m_session;
    bool m_isTranscribing = false;
    RecordListModel<TranscriptSegment> m_recentTranscript;
    RecordListModel<LiveAlert> m_alerts;
    bool m_isMuted = true;
    LiveTabLoadState m_loadState;

    std::unique_ptr<LivePlayer> m_player;
    std::function<void(const LiveAlert &)> m_onAlertFired;
    QStringList m_alertPatterns;
    QTimer m_alertScan;
    std::unique_ptr<AudioStreamExtractor> m_audioExtractor;
    double m_sessionStartedAt = 0;
    int m_pendingChunks = 0;
    TranscriptProgress m_progress;
    int m_lagSeconds = 0;
    int m_skippedWindowCount = 0;
    int m_unreachedQuoteSeconds = 0;
    double m_unreachedQuoteShownUntil = 0; // stream seconds
    bool m_stopped = false;

    // What the stream is played from, once known.
    QUrl m_playbackUrl;
    QString m_audioAddress;
    QTimer m_pictureWatch;
    quint64 m_framesAtLastWatch = 0;
    // Tries since the stream last played; the next wait follows from it.
    int m_reconnectAttempts = 0;
    // Counts the connections made to the stream; a try or a report of an earlier one
    // changes nothing.
    int m_connection = 0;
};

} // namespace quillora
