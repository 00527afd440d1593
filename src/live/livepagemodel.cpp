/*
 * Keeps the live-monitor page's state in step with one monitor service and turns presses into
 * calls on it. Apart from the cached focused tab, the texts, flags and stream area are worked out
 * from the monitor on each read, so pageChanged is the sign to read them again. Focus is stored as
 * a session id, not as a tab: tabWithId looks it up among the running sessions, so an id whose
 * stream has gone finds nothing and the page falls back to the grid. Without a monitor no streams
 * are counted and the calls on it are skipped.
 */
#include "live/livepagemodel.h"

#include "base/trimming.h"
#include "live/livelogging.h"
#include "live/livetablistmodel.h"

namespace quillora {

void LiveStripModel::setFocusedTabId(const std::optional<QString> &id)
{
    if (m_focusedTabId == id)
        return;
    m_focusedTabId = id;
    // The focused id is not part of the source model, so no signal from that model would make the
    // proxy filter again; the rows are tested anew here.
    invalidateFilter();
}

bool LiveStripModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex row = sourceModel()->index(sourceRow, 0, sourceParent);
    // Without a focused id every row stays. With the id "b" over the rows a, b and c, the strip
    // holds a and c.
    return !m_focusedTabId || row.data(LiveTabListModel::SessionIdRole).toString() != *m_focusedTabId;
}

// Runs on pageChanged and compares the tabs found, not the ids, so a new quote or a moved pin does
// not make the view rebuild the focused stream.
void LivePageModel::updateFocusedTab()
{
    LiveTab *focused = tabWithId(m_focusedTabId);
    if (m_focusedTab == focused)
        return;
    m_focusedTab = focused;
    Q_EMIT focusedTabChanged();
}

// Moves the page to another monitor, or to none when null. The focused id is kept, and the
// pageChanged at the end looks it up among the new monitor's streams.
void LivePageModel::setMonitor(LiveMonitorService *monitor)
{
    if (m_monitor == monitor)
        return;
    // The slots are lambdas, so they are undone through their stored handles. Left connected, the
    // old monitor would go on causing pageChanged here.
    for (const QMetaObject::Connection &connection : std::as_const(m_monitorConnections))
        disconnect(connection);
    m_monitorConnections.clear();
    m_monitor = monitor;
    m_strip.setSourceModel(monitor ? monitor->activeSessionsModel() : nullptr);
    if (monitor) {
        const auto changed = [this] { Q_EMIT pageChanged(); };
        // The counter and buttons depend on how many entries these lists hold, so insertions,
        // removals and resets are watched; a data change inside a row emits nothing here.
        for (QAbstractItemModel *list :
             {monitor->activeSessionsModel(), monitor->sessionQuotesModel(), monitor->sessionCapturesModel()}) {
            m_monitorConnections << connect(list, &QAbstractItemModel::rowsInserted, this, changed)
                                 << connect(list, &QAbstractItemModel::rowsRemoved, this, changed)
                                 << connect(list, &QAbstractItemModel::modelReset, this, changed);
        }
        // A QPointer is already null when destroyed is emitted, so whatever is read again on that
        // signal sees no monitor.
        m_monitorConnections << connect(monitor, &LiveMonitorService::pinnedAudioTabIdChanged, this, changed)
                             << connect(monitor, &LiveMonitorService::currentCoverageChanged, this, changed)
                             << connect(monitor, &QObject::destroyed, this, changed);
    }
    Q_EMIT monitorChanged();
    Q_EMIT pageChanged();
}

// Shared by the form setters, which pass their own member by reference. An equal text stops here,
// which keeps a two-way binding from echoing back and forth.
void LivePageModel::setField(QString &field, const QString &text)
{
    if (field == text)
        return;
    field = text;
    Q_EMIT formChanged();
}

void LivePageModel::setNewStreamURL(const QString &text) { setField(m_newStreamURL, text); }
void LivePageModel::setNewStreamTitle(const QString &text) { setField(m_newStreamTitle, text); }
void LivePageModel::setNewAlertKeywords(const QString &text) { setField(m_newAlertKeywords, text); }
void LivePageModel::setNewCoverageName(const QString &text) { setField(m_newCoverageName, text); }

// A name of nothing but spaces and tabs does not count; startCoverage makes the same test before
// it calls the monitor.
bool LivePageModel::canStartCoverage() const
{
    return !trimSpacesAndTabs(m_newCoverageName).isEmpty();
}

// The sheets are independent flags: opening one leaves the others as they are.
void LivePageModel::setSheet(bool &flag, bool shown)
{
    if (flag == shown)
        return;
    flag = shown;
    Q_EMIT sheetsChanged();
}

void LivePageModel::setShowAddStream(bool shown) { setSheet(m_showAddStream, shown); }
void LivePageModel::setShowQuotes(bool shown) { setSheet(m_showQuotes, shown); }
void LivePageModel::setShowCaptures(bool shown) { setSheet(m_showCaptures, shown); }
void LivePageModel::setShowNewCoverage(bool shown) { setSheet(m_showNewCoverage, shown); }
void LivePageModel::setShowHistory(bool shown) { setSheet(m_showHistory, shown); }

// Gives the first match in the order of the running sessions. Null means no monitor, no id or no
// such stream, so callers must test the result.
LiveTab *LivePageModel::tabWithId(const std::optional<QString> &sessionId) const
{
    if (!m_monitor || !sessionId)
        return nullptr;
    for (LiveTab *tab : m_monitor->activeSessions()) {
        if (tab->sessionId() == *sessionId)
            return tab;
    }
    return nullptr;
}

void LivePageModel::setFocusedTabId(std::optional<QString> id)
{
    if (m_focusedTabId == id)
        return;
    m_focusedTabId = std::move(id);
    // The strip gets the id before pageChanged goes out, so a view that reads the page on that
    // signal finds the focused stream already gone from the strip.
    m_strip.setFocusedTabId(m_focusedTabId);
    Q_EMIT pageChanged();
}

// An id alone does not give focus; it must match a running stream. With the id "b" and only a and
// c running, the result is Grid.
LivePageModel::StreamArea LivePageModel::streamArea() const
{
    if (!m_monitor || m_monitor->activeSessions().empty())
        return StreamArea::Empty;
    return tabWithId(m_focusedTabId) ? StreamArea::Focus : StreamArea::Grid;
}

bool LivePageModel::stripShown() const
{
    // Focus implies a monitor, so the pointer may be used after that test. With one stream the
    // strip would be empty; with two it holds one thumbnail.
    return streamArea() == StreamArea::Focus && m_monitor->activeSessions().size() > 1;
}

QString LivePageModel::streamCounterText() const
{
    const int count = m_monitor ? int(m_monitor->activeSessions().size()) : 0;
    return QStringLiteral("%1/%2 streams").arg(count).arg(LiveMonitorService::kMaxActiveTabs);
}

bool LivePageModel::canAddStream() const
{
    return m_monitor && int(m_monitor->activeSessions().size()) < m_monitor->maxActiveTabs();
}

QString LivePageModel::quotesButtonText() const
{
    return QStringLiteral("Quotes (%1)").arg(m_monitor ? m_monitor->sessionQuotes().size() : 0);
}

bool LivePageModel::quotesEnabled() const
{
    return m_monitor && !m_monitor->sessionQuotes().empty();
}

QString LivePageModel::capturesButtonText() const
{
    return QStringLiteral("Captures (%1)").arg(m_monitor ? m_monitor->sessionCaptures().size() : 0);
}

bool LivePageModel::capturesEnabled() const
{
    return m_monitor && !m_monitor->sessionCaptures().empty();
}

bool LivePageModel::hasCoverage() const
{
    return m_monitor && m_monitor->hasCurrentCoverage();
}

QString LivePageModel::coveringText() const
{
    return hasCoverage() ? QStringLiteral("Covering: ") + m_monitor->currentCoverageName() : QString();
}

// Of three running streams with one already in a coverage, running is 2 and the text names "The 2
// streams running now". At 0 it speaks only of streams added later.
QString LivePageModel::newCoverageExplanation() const
{
    // The streams that join: those running and in no coverage yet.
    int running = 0;
    if (m_monitor) {
        for (const LiveTab *tab : m_monitor->activeSessions())
            running += tab->session().coverageId ? 0 : 1;
    }
    const QString grouped = running == 0 ? QStringLiteral("Streams added from now on")
                            : running == 1 ? QStringLiteral("The stream running now and those added afterwards")
                                           : QStringLiteral("The %1 streams running now and those added afterwards").arg(running);
    return QStringLiteral("Name this coverage session. %1 will be grouped together and archived as a unit when you end "
                          "the coverage.")
        .arg(grouped);
}

QStringList LivePageModel::parseKeywords(const QString &field)
{
    QStringList keywords;
    // split keeps empty pieces, so "fire, ,storm," gives four; the two blank ones are dropped
    // after trimming, which leaves fire and storm.
    for (const QString &piece : field.split(u',')) {
        QString keyword = trimSpacesAndTabs(piece);
        if (!keyword.isEmpty())
            keywords.append(std::move(keyword));
    }
    return keywords;
}

void LivePageModel::startMonitoring()
{
    if (!m_monitor || !canStartMonitoring()) {
        qCInfo(lcLive) << "a stream without an address was not added";
        return;
    }
    // Only an empty title gets the default; a title of spaces is passed on as typed.
    const QString title = m_newStreamTitle.isEmpty() ? QStringLiteral("Live Stream") : m_newStreamTitle;
    LiveTab *tab = m_monitor->addStream(m_newStreamURL, title, parseKeywords(m_newAlertKeywords));
    qCInfo(lcLive) << "a stream was added:" << tab->sessionId();
    // Cleared directly and not through the setters, so one formChanged covers all three fields.
    m_newStreamURL.clear();
    m_newStreamTitle.clear();
    m_newAlertKeywords.clear();
    Q_EMIT formChanged();
    setShowAddStream(false);
}

void LivePageModel::startCoverage()
{
    const QString name = trimSpacesAndTabs(m_newCoverageName);
    if (!m_monitor || name.isEmpty()) {
        qCInfo(lcLive) << "a coverage without a name was not started";
        return;
    }
    m_monitor->startCoverage(name);
    setNewCoverageName(QString());
    setShowNewCoverage(false);
}

void LivePageModel::cancelNewCoverage()
{
    setNewCoverageName(QString());
    setShowNewCoverage(false);
}

void LivePageModel::endCoverage()
{
    if (m_monitor)
        m_monitor->endCoverage();
}

void LivePageModel::togglePinnedAudio(const QString &sessionId)
{
    if (!m_monitor)
        return;
    // Pressing the pinned stream passes no id, which takes the pin off; pressing another passes
    // that stream's id. The explicit optional gives both branches a common type.
    m_monitor->pinAudio(isPinned(sessionId) ? std::nullopt : std::optional(sessionId));
}

bool LivePageModel::isPinned(const QString &sessionId) const
{
    return m_monitor && m_monitor->pinnedAudioTabId() == sessionId;
}

// Leaves the focused id alone; stopFocusedStream and stopStripStream see to that after calling
// this.
void LivePageModel::stopStream(const QString &sessionId)
{
    if (!m_monitor)
        return;
    qCInfo(lcLive) << "a stream was stopped:" << sessionId;
    m_monitor->stopStream(sessionId);
}

// Drops the focus whichever id is passed, while stopStripStream drops it only when the stopped
// stream is the focused one.
void LivePageModel::stopFocusedStream(const QString &sessionId)
{
    stopStream(sessionId);
    setFocusedTabId(std::nullopt);
}

void LivePageModel::stopStripStream(const QString &sessionId)
{
    stopStream(sessionId);
    if (m_focusedTabId == sessionId)
        setFocusedTabId(std::nullopt);
}

// The id is not checked here; one that matches no running stream leaves the grid showing.
void LivePageModel::focusStream(const QString &sessionId)
{
    setFocusedTabId(sessionId);
}

void LivePageModel::returnToGrid()
{
    setFocusedTabId(std::nullopt);
}

void LivePageModel::captureQuote(const QString &sessionId)
{
    captureQuoteOf(tabWithId(sessionId));
}

void LivePageModel::captureFrame(const QString &sessionId)
{
    captureFrameOf(tabWithId(sessionId));
}

// With a stale focused id and c pinned, the result is c; if the pin finds nothing either, it is
// the first running stream. The test for an empty list must come before front(), which is
// undefined on an empty container.
LiveTab *LivePageModel::shortcutTargetTab() const
{
    if (LiveTab *focused = tabWithId(m_focusedTabId))
        return focused;
    if (LiveTab *pinned = m_monitor ? tabWithId(m_monitor->pinnedAudioTabId()) : nullptr)
        return pinned;
    if (m_monitor && !m_monitor->activeSessions().empty())
        return m_monitor->activeSessions().front();
    return nullptr;
}

void LivePageModel::captureQuoteOfTarget()
{
    captureQuoteOf(shortcutTargetTab());
}

void LivePageModel::captureFrameOfTarget()
{
    captureFrameOf(shortcutTargetTab());
}

// The calls by id and the shortcuts meet here. A null tab, from a stale id or a page without
// streams, ends without a quote.
void LivePageModel::captureQuoteOf(LiveTab *tab)
{
    // The page relies on the quote list alone; the quote returned is not needed.
    if (m_monitor && tab)
        m_monitor->captureQuote(tab, kQuoteSeconds);
}

void LivePageModel::captureFrameOf(LiveTab *tab)
{
    if (!m_monitor || !tab)
        return;
    // Runs on by itself; the capture list shows its result.
    QCoro::Task<std::optional<LiveCapture>> capturing = m_monitor->captureFrame(tab);
}

} // namespace quillora
