/*
 * Runs the live page's streams, audio pin and coverage, keeping the tab list, the store and the
 * notifying properties in step. addStream stores a session, hooks up its alert callback and starts
 * its tab; an alert can then lead, through handleAlertFired and a delayed call, to a saved quote.
 * Stopping takes a tab off the list before the tab is destroyed. Loops that remove tabs walk a
 * copy of the list, because each removal changes it.
 */
#include "live/livemonitorservice.h"

#include "live/livecapturefiles.h"
#include "live/livelogging.h"
#include "store/appdatabase.h"
#include "store/recordstamps.h"

#include <QDateTime>
#include <QDir>
#include <QSettings>

#include <cmath>

namespace quillora {
namespace {

const QString kAutoCaptureSetting = QStringLiteral("autoCaptureOnAlert");

// An automatic quote waits for the transcript of the 15 s after its alert.
constexpr auto kAutoQuoteDelay = std::chrono::seconds(20);
// For an alert at 100 s the quote asks for 85 s to 115 s. The call comes 20 s after the alert, at
// about 120 s, which leaves recognition some 5 s to catch up.
constexpr double kAutoQuoteSecondsAround = 15.0;

void logRefusedWrite(const char *what, const Result<void, StoreError> &written)
{
    if (!written)
        qCWarning(lcLive) << what << "could not be stored:" << written.error().message;
}

} // namespace

LiveMonitorCollaborators LiveMonitorCollaborators::defaults()
{
    // In the order of the struct's fields. The clock counts seconds with a fraction: 1500 ms is
    // 1.5.
    return {
        [] { return LiveTabCollaborators::defaults(); },
        &AppDatabase::shared(),
        [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; },
        LiveTabCollaborators::singleShotScheduler(),
    };
}

LiveMonitorService::LiveMonitorService(QObject *parent) : LiveMonitorService(LiveMonitorCollaborators::defaults(), parent)
{
}

LiveMonitorService::LiveMonitorService(LiveMonitorCollaborators collaborators, QObject *parent)
    : QObject(parent),
      m_tabCollaborators(std::move(collaborators.tabCollaborators)),
      m_store(*collaborators.store),
      m_clock(std::move(collaborators.clock)),
      m_schedule(std::move(collaborators.schedule))
{
    m_autoCaptureOnAlert = QSettings().value(kAutoCaptureSetting, false).toBool();
    // A folder that cannot be made shows when a capture is written into it.
    m_capturesDirectory = liveCapturesDirectory();
    if (!QDir().mkpath(m_capturesDirectory))
        qCWarning(lcLive) << "the live captures folder could not be made";
}

LiveMonitorService::~LiveMonitorService()
{
    // Closing the page ends its streams and its coverage, so none stays stored as
    // running or keeps an ffmpeg child.
    const std::vector<LiveTab *> tabs = m_activeSessions.tabs();
    for (LiveTab *tab : tabs) {
        // Off the list first, so the model never holds a pointer to a deleted tab.
        m_activeSessions.remove(tab);
        tab->stop();
        delete tab;
    }
    if (m_currentCoverage)
        storeCoverageEnd();
}

void LiveMonitorService::setAutoCaptureOnAlert(bool value)
{
    if (m_autoCaptureOnAlert == value)
        return;
    m_autoCaptureOnAlert = value;
    QSettings().setValue(kAutoCaptureSetting, value);
    Q_EMIT autoCaptureOnAlertChanged();
}

std::int64_t LiveMonitorService::nowSeconds() const
{
    const double seconds = now();
    // Converting NaN or infinity to an integer is undefined, so such a time becomes 0. Fractions
    // are cut off: 12.9 gives 12.
    return std::isfinite(seconds) ? std::int64_t(std::trunc(seconds)) : 0;
}

LiveTab *LiveMonitorService::addStream(const QString &address, const QString &title, const QStringList &keywords)
{
    LiveSession session;
    session.id = newRecordId();
    session.title = title;
    session.sourceURL = address;
    session.state = LiveSessionState::Active;
    session.startedAt = nowSeconds();
    session.alertKeywords = keywords;
    session.createdAt = nowSeconds();
    // A stream added during a coverage belongs to it, so endCoverage stops it too.
    if (m_currentCoverage)
        session.coverageId = m_currentCoverage->id;
    logRefusedWrite("a new stream", m_store.saveLiveSession(session));

    auto *tab = new LiveTab(session, m_tabCollaborators(), this);
    // Set before start(), so that an alert finds its handler from the beginning. The callback
    // holds weak pointers because it may be called when the service or the tab has gone.
    tab->setOnAlertFired([self = QPointer<LiveMonitorService>(this), tab = QPointer<LiveTab>(tab)](const LiveAlert &alert) {
        handleAlertFired(self, tab, alert);
    });
    m_activeSessions.append(tab);
    // A new stream is silent, whichever stream is pinned.
    tab->setMuted(true);
    // Dropping a QCoro task does not cancel it: the start runs on after this returns.
    QCoro::Task<> starting = tab->start();
    return tab;
}

void LiveMonitorService::stopStream(const QString &sessionId)
{
    const std::vector<LiveTab *> &tabs = m_activeSessions.tabs();
    const auto found =
        std::find_if(tabs.begin(), tabs.end(), [&](LiveTab *tab) { return tab->sessionId() == sessionId; });
    if (found == tabs.end())
        return;
    // Take the pointer now: removeTab changes the list that `found` points into.
    LiveTab *tab = *found;
    tab->stop();
    removeTab(tab);
    if (m_pinnedAudioTabId == sessionId)
        setPinnedAudioTabId(std::nullopt);
}

void LiveMonitorService::removeTab(LiveTab *tab)
{
    m_activeSessions.remove(tab);
    // Later: a view that showed it may still be handling the click that stopped it.
    tab->deleteLater();
}

void LiveMonitorService::pinAudio(const std::optional<QString> &sessionId)
{
    setPinnedAudioTabId(sessionId);
    // Every tab is set, not just the two that change: pinning B while A is heard mutes A and
    // unmutes B. Without an id the first test holds for each tab, so all fall silent.
    for (LiveTab *tab : m_activeSessions.tabs())
        tab->setMuted(!sessionId || tab->sessionId() != *sessionId);
}

void LiveMonitorService::setPinnedAudioTabId(std::optional<QString> id)
{
    // Signals on real changes only, so callers may clear the pin without checking it first.
    if (m_pinnedAudioTabId == id)
        return;
    m_pinnedAudioTabId = std::move(id);
    Q_EMIT pinnedAudioTabIdChanged();
}

void LiveMonitorService::handleAlertFired(QPointer<LiveMonitorService> self, QPointer<LiveTab> tab,
                                          const LiveAlert &alert)
{
    // The setting counts at the moment of the alert; turning it on later brings no quote for
    // earlier alerts.
    if (!self || !tab || !self->m_autoCaptureOnAlert)
        return;
    // The tab is the context: a stream released meanwhile takes its quote with it. The
    // setting is not asked again.
    self->m_schedule(kAutoQuoteDelay, tab, [self, tab, alert] {
        // Both are checked again, since either may have been destroyed during the wait.
        if (self && tab)
            self->autoCaptureQuote(tab, alert);
    });
}

void LiveMonitorService::autoCaptureQuote(LiveTab *tab, const LiveAlert &alert)
{
    const std::optional<LiveTextWindow> window =
        tab->quoteTextAroundAlert(alert, kAutoQuoteSecondsAround, kAutoQuoteSecondsAround);
    // No text around the alert means no quote; unlike captureQuote, this does not fall back to the
    // latest seconds.
    if (window)
        saveQuote(tab, window->text, window->startSeconds, window->endSeconds);
}

CoverageSession LiveMonitorService::startCoverage(const QString &name)
{
    CoverageSession coverage;
    coverage.id = newRecordId();
    coverage.name = name;
    coverage.startedAt = nowSeconds();
    coverage.createdAt = nowSeconds();
    logRefusedWrite("a new coverage", m_store.saveCoverageSession(coverage));
    m_currentCoverage = coverage;
    Q_EMIT currentCoverageChanged();
    for (LiveTab *tab : m_activeSessions.tabs()) {
        // A stream keeps the coverage it already has; only unattached ones join, and each is
        // stored again with its new id.
        if (tab->session().coverageId)
            continue;
        tab->setCoverageId(coverage.id);
        logRefusedWrite("a stream's coverage", m_store.saveLiveSession(tab->session()));
    }
    return coverage;
}

void LiveMonitorService::endCoverage()
{
    if (!m_currentCoverage)
        return;
    const QString coverageId = m_currentCoverage->id;
    const std::vector<LiveTab *> tabs = m_activeSessions.tabs();
    for (LiveTab *tab : tabs) {
        // A stream without a coverage compares unequal to any id, so it keeps running.
        if (tab->session().coverageId != coverageId)
            continue;
        tab->stop();
        removeTab(tab);
    }
    const std::vector<LiveTab *> &remaining = m_activeSessions.tabs();
    // The pin is cleared only if its stream was among those stopped; a pinned stream outside the
    // coverage stays heard.
    if (m_pinnedAudioTabId && std::none_of(remaining.begin(), remaining.end(), [&](LiveTab *tab) {
            return tab->sessionId() == *m_pinnedAudioTabId;
        }))
        setPinnedAudioTabId(std::nullopt);
    storeCoverageEnd();
    Q_EMIT currentCoverageChanged();
}

// Needs an open coverage, which it uses unchecked, so callers test for one first. It emits
// nothing: endCoverage signals afterwards, once the coverage reads as closed.
void LiveMonitorService::storeCoverageEnd()
{
    m_currentCoverage->endedAt = nowSeconds();
    logRefusedWrite("the coverage's end", m_store.saveCoverageSession(*m_currentCoverage));
    m_currentCoverage.reset();
}

void LiveMonitorService::stopAll()
{
    // The coverage goes first, so that its end is stored; the loop then stops the streams outside
    // it.
    endCoverage();
    const std::vector<LiveTab *> tabs = m_activeSessions.tabs();
    for (LiveTab *tab : tabs) {
        tab->stop();
        removeTab(tab);
    }
    setPinnedAudioTabId(std::nullopt);
}

} // namespace quillora
