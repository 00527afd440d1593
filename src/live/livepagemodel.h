#pragma once

#include "live/livemonitorservice.h"

#include <QObject>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace quillora {

// The live monitor's streams without the focused one, in the order they were added:
// the strip of thumbnails under the focused tile.
class LiveStripModel final : public QSortFilterProxyModel {
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setFocusedTabId(const std::optional<QString> &id);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    std::optional<QString> m_focusedTabId;
    QPointer<LiveTab> m_focusedTab;
};

// The state of the live-monitor page over its own live monitor: the two forms, the
// sheets that are open, the stream in focus, and what follows from them: which of
// the empty state, the grid and focus mode shows, the header's counter and buttons,
// and what each tile, thumbnail and shortcut does. The page's view binds to it and
// passes every press on. GUI thread only.
class LivePageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillora::LiveMonitorService *monitor READ monitor WRITE setMonitor NOTIFY monitorChanged)

    Q_PROPERTY(QString newStreamURL READ newStreamURL WRITE setNewStreamURL NOTIFY formChanged)
    Q_PROPERTY(QString newStreamTitle READ newStreamTitle WRITE setNewStreamTitle NOTIFY formChanged)
    Q_PROPERTY(QString newAlertKeywords READ newAlertKeywords WRITE setNewAlertKeywords NOTIFY formChanged)
    Q_PROPERTY(QString newCoverageName READ newCoverageName WRITE setNewCoverageName NOTIFY formChanged)
    Q_PROPERTY(bool canStartMonitoring READ canStartMonitoring NOTIFY formChanged)
    Q_PROPERTY(bool canStartCoverage READ canStartCoverage NOTIFY formChanged)

    Q_PROPERTY(bool showAddStream READ showAddStream WRITE setShowAddStream NOTIFY sheetsChanged)
    Q_PROPERTY(bool showQuotes READ showQuotes WRITE setShowQuotes NOTIFY sheetsChanged)
    Q_PROPERTY(bool showCaptures READ showCaptures WRITE setShowCaptures NOTIFY sheetsChanged)
    Q_PROPERTY(bool showNewCoverage READ showNewCoverage WRITE setShowNewCoverage NOTIFY sheetsChanged)
    Q_PROPERTY(bool showHistory READ showHistory WRITE setShowHistory NOTIFY sheetsChanged)

    Q_PROPERTY(QString focusedTabId READ focusedTabIdText NOTIFY pageChanged)
    Q_PROPERTY(quillora::LivePageModel::StreamArea streamArea READ streamArea NOTIFY pageChanged)
    // Its own signal: a view of the focused stream is made anew only when it changes.
    Q_PROPERTY(quillora::LiveTab *focusedTab READ focusedTab NOTIFY focusedTabChanged)
    Q_PROPERTY(QAbstractItemModel *stripTabs READ stripTabs CONSTANT)
    Q_PROPERTY(bool stripShown READ stripShown NOTIFY pageChanged)
    Q_PROPERTY(QString streamCounterText READ streamCounterText NOTIFY pageChanged)
    Q_PROPERTY(bool canAddStream READ canAddStream NOTIFY pageChanged)
    Q_PROPERTY(QString quotesButtonText READ quotesButtonText NOTIFY pageChanged)
    Q_PROPERTY(bool quotesEnabled READ quotesEnabled NOTIFY pageChanged)
    Q_PROPERTY(QString capturesButtonText READ capturesButtonText NOTIFY pageChanged)
    Q_PROPERTY(bool capturesEnabled READ capturesEnabled NOTIFY pageChanged)
    Q_PROPERTY(bool hasCoverage READ hasCoverage NOTIFY pageChanged)
    Q_PROPERTY(QString coveringText READ coveringText NOTIFY pageChanged)
    Q_PROPERTY(QString newCoverageExplanation READ newCoverageExplanation NOTIFY pageChanged)

    // The question the page's window asks before it closes with streams running.
    Q_PROPERTY(bool closeQuestionShown READ closeQuestionShown NOTIFY closeQuestionChanged)
    Q_PROPERTY(QString closeQuestion READ closeQuestion NOTIFY closeQuestionChanged)

public:
    // What the stream area shows, chosen afresh on every change.
    enum class StreamArea { Empty, Grid, Focus };
    Q_ENUM(StreamArea)

    // The seconds of recent transcript a quote takes when no recent alert fixes it.
    static constexpr double kQuoteSeconds = 30.0;

    explicit LivePageModel(QObject *parent = nullptr);
    ~LivePageModel() override;

    LiveMonitorService *monitor() const { return m_monitor; }
    void setMonitor(LiveMonitorService *monitor);

    QString newStreamURL() const { return m_newStreamURL; }
    void setNewStreamURL(const QString &text);
    QString newStreamTitle() const { return m_newStreamTitle; }
    void setNewStreamTitle(const QString &text);
    QString newAlertKeywords() const { return m_newAlertKeywords; }
    void setNewAlertKeywords(const QString &text);
    QString newCoverageName() const { return m_newCoverageName; }
    void setNewCoverageName(const QString &text);
    // Spaces count: the address is used as typed.
    bool canStartMonitoring() const { return !m_newStreamURL.isEmpty(); }
    bool canStartCoverage() const;

    bool showAddStream() const { return m_showAddStream; }
    void setShowAddStream(bool shown);
    bool showQuotes() const { return m_showQuotes; }
    void setShowQuotes(bool shown);
    bool showCaptures() const { return m_showCaptures; }
    void setShowCaptures(bool shown);
    bool showNewCoverage() const { return m_showNewCoverage; }
    void setShowNewCoverage(bool shown);
    bool showHistory() const { return m_showHistory; }
    void setShowHistory(bool shown);

    const std::optional<QString> &focusedTabId() const { return m_focusedTabId; }
    QString focusedTabIdText() const { return m_focusedTabId.value_or(QString()); }
    StreamArea streamArea() const;
    // The first running stream with the focused id; none when the id is stale.
    LiveTab *focusedTab() const { return m_focusedTab; }
    QAbstractItemModel *stripTabs() { return &m_strip; }
    bool stripShown() const;
    QString streamCounterText() const;
    // The only place the limit of streams is kept.
    bool canAddStream() const;
    QString quotesButtonText() const;
    bool quotesEnabled() const;
    QString capturesButtonText() const;
    bool capturesEnabled() const;
    bool hasCoverage() const;
    QString coveringText() const;
    // What "New Coverage" groups: the streams running now as well as those added later.
    QString newCoverageExplanation() const;

    bool closeQuestionShown() const { return m_closeQuestionShown; }
    // "Stop watching 2 streams?"
    QString closeQuestion() const;
    // The window asks whether it may close: yes while no stream runs; otherwise the
    // question opens and the window stays.
    Q_INVOKABLE bool mayClose();
    // "Stop Watching": every stream stops and the coverage ends; then the window closes
    // (closeAccepted) and a quit that waited for the answer goes on.
    Q_INVOKABLE void stopWatchingAndClose();
    // "Keep Watching": the question closes and everything runs on; a quit that waited
    // for the answer is called off.
    Q_INVOKABLE void keepWatching();
    // The application is asked to quit: at once while no page has streams running;
    // otherwise once that page's question is answered with "Stop Watching".
    static void requestQuit(std::function<void()> quit);

    // The keyword field's pieces between commas, without surrounding spaces and tabs,
    // empty pieces dropped; order, repeats and case as typed.
    static QStringList parseKeywords(const QString &field);

    // "Start Monitoring": adds the stream as typed (a title of "Live Stream" when
    // none was given), empties the form and closes the sheet. Refused without an address.
    Q_INVOKABLE void startMonitoring();
    // "Cancel" of the Add Live Stream sheet: it closes and keeps what was typed.
    Q_INVOKABLE void cancelAddStream() { setShowAddStream(false); }
    // "Start Coverage": a trimmed, non-empty name opens a coverage; the field empties.
    Q_INVOKABLE void startCoverage();
    // "Cancel" of the New Coverage sheet: it closes and its field empties.
    Q_INVOKABLE void cancelNewCoverage();
    Q_INVOKABLE void endCoverage();

    // What the tiles and thumbnails do, by the stream's session id.
    Q_INVOKABLE void togglePinnedAudio(const QString &sessionId);
    Q_INVOKABLE bool isPinned(const QString &sessionId) const;
    Q_INVOKABLE void stopStream(const QString &sessionId);
    Q_INVOKABLE void stopFocusedStream(const QString &sessionId);
    Q_INVOKABLE void stopStripStream(const QString &sessionId);
    Q_INVOKABLE void focusStream(const QString &sessionId);
    Q_INVOKABLE void returnToGrid();
    Q_INVOKABLE void captureQuote(const QString &sessionId);
    Q_INVOKABLE void captureFrame(const QString &sessionId);

    // The stream the shortcuts act on: the focused one, else the pinned one, else the
    // first; an id that matches no stream falls through. None without streams.
    LiveTab *shortcutTargetTab() const;
    // Ctrl+Shift+Q and Ctrl+Shift+F; nothing without a running stream.
    Q_INVOKABLE void captureQuoteOfTarget();
    Q_INVOKABLE void captureFrameOfTarget();

Q_SIGNALS:
    void monitorChanged();
    void formChanged();
    void sheetsChanged();
    void pageChanged();
    void focusedTabChanged();
    void closeQuestionChanged();
    // The page's window closes now; the streams have been stopped.
    void closeAccepted();

private:
    LiveTab *tabWithId(const std::optional<QString> &sessionId) const;
    void setFocusedTabId(std::optional<QString> id);
    void setSheet(bool &flag, bool shown);
    void setField(QString &field, const QString &text);
    void captureQuoteOf(LiveTab *tab);
    void captureFrameOf(LiveTab *tab);
    void updateFocusedTab();
    void setCloseQuestionShown(bool shown);
    int runningStreamCount() const;

    QPointer<LiveMonitorService> m_monitor;
    QList<QMetaObject::Connection> m_monitorConnections;
    LiveStripModel m_strip;

    QString m_newStreamURL;
    QString m_newStreamTitle;
    QString m_newAlertKeywords;
    QString m_newCoverageName;
    bool m_showAddStream = false;
    bool m_showQuotes = false;
    bool m_showCaptures = false;
    bool m_showNewCoverage = false;
    bool m_showHistory = false;
    std::optional<QString> m_focusedTabId;
    QPointer<LiveTab> m_focusedTab;
    bool m_closeQuestionShown = false;
    bool m_closeAccepted = false;
    // A quit that waits for the answer to the question.
    std::function<void()> m_quitWhenClosed;
};

} // namespace quillora
