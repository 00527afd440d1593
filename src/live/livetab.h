#pragma once

#include "live/livetabcollaborators.h"
#include "live/livetabloadstate.h"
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
// keyword alerts from them every 2 seconds and supplies the text of quotes.
// Lives on the GUI thread, owned by the live monitor; stream times are seconds since
// playback started here, record times whole Unix seconds.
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

public:
    // At most this many windows are being transcribed at once; more are dropped.
    static constexpr int kMaxPendingChunks = 2;
    // Windows kept in the recent transcript: five minutes of audio.
    static constexpr size_t kRecentSegments = 60;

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

    // The wall time stream times count from: creation, then the start of playback.
    double sessionStartedAt() const { return m_sessionStartedAt; }
    bool needsResolution() const;
    int pendingChunks() const { return m_pendingChunks; }
    bool isAlertScanRunning() const { return m_alertScan.isActive(); }
    AudioStreamExtractor *audioExtractor() const { return m_audioExtractor.get(); }

    // Called for each new alert; set by the live monitor.
    void setOnAlertFired(std::function<void(const LiveAlert &)> onAlertFired);

    // Resolves, plays and starts the audio. Awaited once. After stop() it changes
    // nothing more: a yt-dlp run still going is let finish and its answer dropped.
    QCoro::Task<> start();
    // Clears the player, ends the alert scan and ffmpeg, and stores the session as ended.
    void stop();

    // One 5-second window of 16 kHz mono samples from ffmpeg.
    void handleAudioChunk(std::vector<float> samples);
    // Raises an alert for each keyword found in the newest five segments, once per
    // keyword within ten seconds.
    void scanForAlerts();
    // The recent transcript's last `lastSeconds`, ending with its newest segment.
    std::optional<LiveTextWindow> recentQuoteText(double lastSeconds) const;
    // The recent segments that overlap `before` seconds before to `after` seconds after the alert.
    std::optional<LiveTextWindow> quoteTextAroundAlert(const LiveAlert &alert, double before, double after) const;

Q_SIGNALS:
    void sessionChanged();
    void isTranscribingChanged();
    void isMutedChanged();
    void loadStateChanged();

private:
    void startPlayback(const QUrl &url);
    QCoro::Task<> startAudioExtraction(QString playbackAddress);
    static QCoro::Task<> transcribeChunk(QPointer<LiveTab> self, std::shared_ptr<RecognitionQueue> queue,
                                         std::shared_ptr<LiveRecognizer> recognizer, std::vector<float> samples,
                                         QString sessionId, double windowStart, double length);
    void appendSegment(const QString &sessionId, const QString &text, double windowStart, double length);
    void finishChunk();

    double now() const { return m_clock(); }
    std::int64_t nowSeconds() const;
    void setIsTranscribing(bool value);
    void setLoadState(LiveTabLoadState state);

    std::shared_ptr<StreamResolver> m_resolver;
    std::shared_ptr<LiveRecognizer> m_recognizer;
    std::shared_ptr<RecognitionQueue> m_queue;
    LiveTabCollaborators::ExtractorFactory m_makeExtractor;
    AppDatabase &m_store;
    LiveTabCollaborators::WallClock m_clock;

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
    bool m_stopped = false;
};

} // namespace quillora
