#pragma once

#include "live/livetab.h"
#include "live/livetabcollaborators.h"
#include "live/livetablistmodel.h"
#include "store/coveragesession.h"
#include "store/livecapture.h"
#include "store/livequote.h"
#include "ui/recordlistmodel.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace quillora {

class AppDatabase;

// What the live monitor works with: the collaborators of each tab it makes, the
// store, the wall clock and a scheduler for delayed calls. The defaults are the
// application's own; tests pass fakes.
struct LiveMonitorCollaborators {
    // Runs `action` once, `delay` from now, unless `context` has been destroyed by then.
    using Scheduler = std::function<void(std::chrono::milliseconds delay, QObject *context, std::function<void()> action)>;

    std::function<LiveTabCollaborators()> tabCollaborators;
    AppDatabase *store = nullptr;
    LiveTabCollaborators::WallClock clock;
    Scheduler schedule;

    static LiveMonitorCollaborators defaults();
};

// The model of the live-monitor page: the streams being watched (a LiveTab each),
// the one stream that is heard, the quotes and frame captures taken while the page is
// open, the open coverage and the automatic-quote setting. Every record it makes is
// written to the store in its own write; a failed write is logged and its list
// changes all the same. Lives on the GUI thread for as long as the page; releasing it
// stops the streams still running.
class LiveMonitorService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractListModel *activeSessions READ activeSessionsModel CONSTANT)
    Q_PROPERTY(int maxActiveTabs READ maxActiveTabs CONSTANT)
    Q_PROPERTY(QString pinnedAudioTabId READ pinnedAudioTabIdText NOTIFY pinnedAudioTabIdChanged)
    Q_PROPERTY(QAbstractListModel *sessionQuotes READ sessionQuotesModel CONSTANT)
    Q_PROPERTY(QAbstractListModel *sessionCaptures READ sessionCapturesModel CONSTANT)
    Q_PROPERTY(bool hasCurrentCoverage READ hasCurrentCoverage NOTIFY currentCoverageChanged)
    Q_PROPERTY(QString currentCoverageId READ currentCoverageId NOTIFY currentCoverageChanged)
    Q_PROPERTY(QString currentCoverageName READ currentCoverageName NOTIFY currentCoverageChanged)
    Q_PROPERTY(bool autoCaptureOnAlert READ autoCaptureOnAlert WRITE setAutoCaptureOnAlert NOTIFY autoCaptureOnAlertChanged)

public:
    static constexpr int kMaxActiveTabs = 5;

    explicit LiveMonitorService(QObject *parent = nullptr);
    explicit LiveMonitorService(LiveMonitorCollaborators collaborators, QObject *parent = nullptr);
    ~LiveMonitorService() override;

    const std::vector<LiveTab *> &activeSessions() const { return m_activeSessions.tabs(); }
    QAbstractListModel *activeSessionsModel() { return &m_activeSessions; }
    int maxActiveTabs() const { return kMaxActiveTabs; }
    const std::optional<QString> &pinnedAudioTabId() const { return m_pinnedAudioTabId; }
    QString pinnedAudioTabIdText() const { return m_pinnedAudioTabId.value_or(QString()); }
    const std::vector<LiveQuote> &sessionQuotes() const { return m_sessionQuotes.records(); }
    QAbstractListModel *sessionQuotesModel() { return &m_sessionQuotes; }
    const std::vector<LiveCapture> &sessionCaptures() const { return m_sessionCaptures.records(); }
    QAbstractListModel *sessionCapturesModel() { return &m_sessionCaptures; }
    const std::optional<CoverageSession> &currentCoverage() const { return m_currentCoverage; }
    bool hasCurrentCoverage() const { return m_currentCoverage.has_value(); }
    QString currentCoverageId() const { return m_currentCoverage ? m_currentCoverage->id : QString(); }
    QString currentCoverageName() const { return m_currentCoverage ? m_currentCoverage->name : QString(); }
    bool autoCaptureOnAlert() const { return m_autoCaptureOnAlert; }
    void setAutoCaptureOnAlert(bool value);
    QString capturesDirectory() const { return m_capturesDirectory; }

    // Stores a session for the address and starts its tab, muted. The service refuses
    // no stream: the page keeps the user from adding a sixth.
    Q_INVOKABLE quillora::LiveTab *addStream(const QString &address, const QString &title, const QStringList &keywords);
    // Stops the stream and lets its tab go; an unknown id does nothing.
    Q_INVOKABLE void stopStream(const QString &sessionId);
    // Unmutes that stream alone; none (or an unknown id) mutes every stream.
    void pinAudio(const std::optional<QString> &sessionId);
    Q_INVOKABLE void pinAudio(const QString &sessionId) { pinAudio(sessionId.isEmpty() ? std::nullopt : std::optional(sessionId)); }

    // A quote around an alert of the last minute of stream time, else of the last
    // `lastSeconds` of transcript; none without transcript text.
    std::optional<LiveQuote> captureQuote(LiveTab *tab, double lastSeconds = 30.0);
    LiveQuote saveQuote(LiveTab *tab, const QString &text, double startSeconds, double endSeconds);
    void deleteQuote(const LiveQuote &quote);

    // The tab's newest frame as "<id>.png" in the captures folder, converted and encoded
    // off the GUI thread; none before the first frame or when a step fails. Captures
    // complete in the order they were asked for.
    QCoro::Task<std::optional<LiveCapture>> captureFrame(LiveTab *tab);
    // Deletes the row, then the image when it lies inside the captures folder.
    void deleteCapture(const LiveCapture &capture);

    // Opens a coverage and attaches the running streams that have none.
    CoverageSession startCoverage(const QString &name);
    // Stops and removes the open coverage's streams and stores its end.
    Q_INVOKABLE void endCoverage();

Q_SIGNALS:
    void pinnedAudioTabIdChanged();
    void currentCoverageChanged();
    void autoCaptureOnAlertChanged();

private:
    static void handleAlertFired(QPointer<LiveMonitorService> self, QPointer<LiveTab> tab, const LiveAlert &alert);
    void autoCaptureQuote(LiveTab *tab, const LiveAlert &alert);
    void removeTab(LiveTab *tab);
    double now() const { return m_clock(); }
    std::int64_t nowSeconds() const;
    void setPinnedAudioTabId(std::optional<QString> id);

    std::function<LiveTabCollaborators()> m_tabCollaborators;
    AppDatabase &m_store;
    LiveTabCollaborators::WallClock m_clock;
    LiveMonitorCollaborators::Scheduler m_schedule;

    LiveTabListModel m_activeSessions;
    std::optional<QString> m_pinnedAudioTabId;
    RecordListModel<LiveQuote> m_sessionQuotes;
    RecordListModel<LiveCapture> m_sessionCaptures;
    std::optional<CoverageSession> m_currentCoverage;
    bool m_autoCaptureOnAlert = false;
    QString m_capturesDirectory;
    // Ends when the capture asked for last has finished; the next one waits for it.
    QFuture<void> m_lastCapture;
};

} // namespace quillora
