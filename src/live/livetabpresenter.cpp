/*
 * Works out what one stream view shows from a tab and the view's own flags, mostly on demand in
 * the getters. Changes in the tab lead to refresh(), which updates the cached segment count and
 * emits shownChanged, the one notification the derived properties share. Presses go the other way:
 * a request signal for the view, then a short flash run by confirm(). The tab is held weakly, so
 * getters that need it fall back to neutral values once it is gone.
 */
#include "live/livetabpresenter.h"

#include "base/timelabel.h"
#include "live/livelogging.h"


namespace quillora {

// QML creates the object with no scheduler to pass, so a working one is set here. A later
// setScheduler() affects only the presses that follow it.
LiveTabPresenter::LiveTabPresenter(QObject *parent)
    : QObject(parent), m_schedule(LiveTabCollaborators::singleShotScheduler())
{
}

void LiveTabPresenter::setTab(LiveTab *tab)
{
    if (m_tab == tab)
        return;
    // Without this the previous tab would go on refreshing the view after the switch.
    for (const QMetaObject::Connection &connection : std::as_const(m_tabConnections))
        disconnect(connection);
    m_tabConnections.clear();
    m_tab = tab;
    if (tab) {
        const auto refreshNow = [this] { refresh(); };
        // Qt clears a QPointer before it emits destroyed, so the last refresh already sees no tab
        // and brings the segment count to 0.
        m_tabConnections << connect(tab, &LiveTab::sessionChanged, this, refreshNow)
                         << connect(tab, &LiveTab::loadStateChanged, this, refreshNow)
                         << connect(tab, &LiveTab::speechModelChanged, this, refreshNow)
                         << connect(tab, &QObject::destroyed, this, refreshNow);
        // NOTE: queued: at the cap the tab appends and then drops the oldest, and the
        // count is read once both are done, so it does not change in between.
        for (QAbstractListModel *list : {tab->recentTranscriptModel(), tab->alertsModel()}) {
            m_tabConnections << connect(list, &QAbstractItemModel::rowsInserted, this, refreshNow, Qt::QueuedConnection)
                             << connect(list, &QAbstractItemModel::rowsRemoved, this, refreshNow, Qt::QueuedConnection)
                             << connect(list, &QAbstractItemModel::modelReset, this, refreshNow, Qt::QueuedConnection);
        }
    }
    // Handlers of tabChanged still read the previous segment count; refresh() updates it right
    // after.
    Q_EMIT tabChanged();
    refresh();
}

void LiveTabPresenter::setIsPinned(bool pinned)
{
    if (m_isPinned == pinned)
        return;
    m_isPinned = pinned;
    Q_EMIT isPinnedChanged();
    Q_EMIT shownChanged();
}

void LiveTabPresenter::setIsFocused(bool focused)
{
    if (m_isFocused == focused)
        return;
    m_isFocused = focused;
    Q_EMIT isFocusedChanged();
    Q_EMIT shownChanged();
}

void LiveTabPresenter::refresh()
{
    const int count = m_tab ? int(m_tab->recentTranscript().size()) : 0;
    if (count != m_segmentCount) {
        m_segmentCount = count;
        Q_EMIT segmentCountChanged();
    }
    // Sent even when the count stayed the same, because the newest text, the alerts or the load
    // state may have changed.
    Q_EMIT shownChanged();
}

bool LiveTabPresenter::hasTranscript() const
{
    return m_tab && !m_tab->recentTranscript().empty();
}

bool LiveTabPresenter::isPlaying() const
{
    return m_tab && m_tab->loadState().kind == LiveTabLoadState::Kind::Playing;
}

LiveTabLoadState::Kind LiveTabPresenter::loadKind() const
{
    // Without a tab this reads as Resolving, so a caller that must tell the two apart tests m_tab
    // first, as dot() does.
    return m_tab ? m_tab->loadState().kind : LiveTabLoadState::Kind::Resolving;
}

QString LiveTabPresenter::title() const
{
    return m_tab ? m_tab->title() : QString();
}

LiveTabPresenter::Dot LiveTabPresenter::dot() const
{
    // The session outranks playback: one that is not Active gets a gray dot even if its load state
    // still says Playing.
    if (!m_tab || m_tab->session().state != LiveSessionState::Active)
        return Dot::Gray;
    switch (loadKind()) {
    case LiveTabLoadState::Kind::Playing:
        return Dot::Green;
    case LiveTabLoadState::Kind::Lost:
    case LiveTabLoadState::Kind::Reconnecting:
        return Dot::Orange;
    // Each kind is listed and there is no default, so a compiler that checks enum switches can
    // point out a kind added later.
    case LiveTabLoadState::Kind::Resolving:
    case LiveTabLoadState::Kind::Failed:
        break;
    }
    return Dot::Gray;
}

QString LiveTabPresenter::dotText() const
{
    switch (dot()) {
    case Dot::Green:
        return QStringLiteral("Playing");
    case Dot::Orange:
        // Also the text during a reconnection, since dot() gives both states the same orange.
        return QStringLiteral("Lost");
    case Dot::Gray:
        break;
    }
    return QStringLiteral("Not playing");
}

QString LiveTabPresenter::pinSymbol() const
{
    return m_isPinned ? QStringLiteral("speaker.wave.2.fill") : QStringLiteral("speaker.slash.fill");
}

QString LiveTabPresenter::pinTooltip() const
{
    return m_isPinned ? QStringLiteral("Unpin audio (mutes all)") : QStringLiteral("Pin audio to this stream");
}

QString LiveTabPresenter::focusSymbol() const
{
    return m_isFocused ? QStringLiteral("arrow.down.right.and.arrow.up.left")
                       : QStringLiteral("arrow.up.left.and.arrow.down.right");
}

QString LiveTabPresenter::focusTooltip() const
{
    return m_isFocused ? QStringLiteral("Return to grid") : QStringLiteral("Focus this stream");
}

QString LiveTabPresenter::quoteSymbol() const
{
    return m_quoteCaptureFlash ? QStringLiteral("quote.bubble.fill") : QStringLiteral("quote.bubble");
}

QString LiveTabPresenter::frameSymbol() const
{
    return m_frameCaptureFlash ? QStringLiteral("camera.fill") : QStringLiteral("camera");
}

QString LiveTabPresenter::transcriptSymbol() const
{
    return m_isExpanded ? QStringLiteral("chevron.up.circle") : QStringLiteral("text.bubble");
}

QString LiveTabPresenter::transcriptTooltip() const
{
    return m_isExpanded ? QStringLiteral("Hide transcript") : QStringLiteral("Show transcript");
}

int LiveTabPresenter::alertCount() const
{
    return m_tab ? int(m_tab->alerts().size()) : 0;
}

bool LiveTabPresenter::keywordsShown() const
{
    return m_tab && !m_tab->session().alertKeywords.isEmpty();
}

QString LiveTabPresenter::keywordsText() const
{
    return m_tab ? m_tab->session().alertKeywords.join(QStringLiteral(", ")) : QString();
}

QString LiveTabPresenter::latestAlertText() const
{
    // Calling back() on an empty list is undefined, hence the test. An alert for "budget" at 75
    // seconds reads [1:15] "budget".
    if (!m_tab || m_tab->alerts().empty())
        return {};
    const LiveAlert &latest = m_tab->alerts().back();
    return u'[' + timeLabel(latest.timestampSeconds) + QStringLiteral("] \"") + latest.keyword + u'"';
}

LiveTabPresenter::LatestLine LiveTabPresenter::latestLine() const
{
    // Transcript text comes first whether or not the stream plays, so a lost stream keeps its last
    // line. The listening and model lines appear only while it plays.
    if (hasTranscript())
        return LatestLine::Segment;
    if (!isPlaying())
        return LatestLine::None;
    return m_tab->speechModel().stage() == SpeechModelStatus::Stage::Ready ? LatestLine::Listening : LatestLine::Model;
}

QString LiveTabPresenter::latestLineText() const
{
    // Every case that uses m_tab is safe from null: latestLine() returns those values only after
    // hasTranscript() or isPlaying() has found a tab.
    switch (latestLine()) {
    case LatestLine::Segment:
        return m_tab->recentTranscript().back().text;
    case LatestLine::Listening:
        return QStringLiteral("Listening...");
    case LatestLine::Model: {
        const SpeechModelStatus &model = m_tab->speechModel();
        // The cast cuts the fraction off instead of rounding: 0.426 shows as 42% and 0.999 as 99%.
        if (model.stage() == SpeechModelStatus::Stage::Downloading)
            return QStringLiteral("Downloading the speech model… %1%").arg(int(model.downloadedFraction() * 100));
        return QStringLiteral("Loading the speech model…");
    }
    case LatestLine::None:
        break;
    }
    return {};
}

LiveTabPresenter::Overlay LiveTabPresenter::overlay() const
{
    // Tested before the load state, so that a view without a tab shows no spinner.
    if (!m_tab)
        return Overlay::None;
    switch (m_tab->loadState().kind) {
    case LiveTabLoadState::Kind::Resolving:
        return Overlay::Resolving;
    case LiveTabLoadState::Kind::Lost:
    case LiveTabLoadState::Kind::Reconnecting:
        return Overlay::Lost;
    case LiveTabLoadState::Kind::Failed:
        return Overlay::Failed;
    case LiveTabLoadState::Kind::Playing:
        break;
    }
    return Overlay::None;
}

QString LiveTabPresenter::overlayMessage() const
{
    switch (overlay()) {
    case Overlay::Resolving:
        return QStringLiteral("Resolving stream...");
    case Overlay::Lost:
        // overlay() joins Lost and Reconnecting, and they part again here: the wait is 0 during a
        // reconnection, which would otherwise read "trying again in 0 s".
        if (isReconnecting())
            return QStringLiteral("Lost the stream — reconnecting…");
        return QStringLiteral("Lost the stream — trying again in %1 s").arg(m_tab->loadState().retrySeconds);
    case Overlay::Failed:
        return m_tab->loadState().message;
    case Overlay::None:
        break;
    }
    return {};
}

void LiveTabPresenter::pressQuote()
{
    if (!quoteEnabled())
        return;
    // The request goes out before the flash. No result comes back, so the flash confirms the press
    // and not a finished capture.
    Q_EMIT captureQuoteRequested();
    confirm(&LiveTabPresenter::m_quoteCaptureFlash, &LiveTabPresenter::quoteCaptureFlashChanged);
}

void LiveTabPresenter::pressFrame()
{
    if (!frameEnabled())
        return;
    Q_EMIT captureFrameRequested();
    confirm(&LiveTabPresenter::m_frameCaptureFlash, &LiveTabPresenter::frameCaptureFlashChanged);
}

void LiveTabPresenter::confirm(bool LiveTabPresenter::*flag, void (LiveTabPresenter::*changed)())
{
    // The member pointers let both buttons share this code. Signals go out only on a real change,
    // so a press during a flash emits nothing at once. With presses at 0 and 400 ms, the first
    // timer ends the flash at 600 ms and the second, at 1000 ms, finds the flag already cleared.
    const auto set = [this, flag, changed](bool value) {
        if (this->*flag == value)
            return;
        this->*flag = value;
        Q_EMIT(this->*changed)();
        Q_EMIT shownChanged();
    };
    set(true);
    // Passing this as the context keeps the action from running on a destroyed presenter. The flag
    // is reset even when the tab has gone, or the symbol would stay filled.
    m_schedule(kConfirmationTime, this, [this, set] {
        if (!m_tab)
            qCDebug(lcLive) << "a capture confirmation ended after its stream had gone";
        set(false);
    });
}

void LiveTabPresenter::toggleTranscript()
{
    // Closing needs no transcript, opening does. The flag can stay true after the transcript
    // empties; transcriptPanelShown() hides the panel then, and the next press clears the flag.
    const bool expanded = !m_isExpanded && hasTranscript();
    if (expanded == m_isExpanded)
        return;
    m_isExpanded = expanded;
    Q_EMIT isExpandedChanged();
    Q_EMIT shownChanged();
}

QString LiveTabPresenter::timeLabel(double seconds)
{
    // The namespace is spelled out because the plain name would find this member function first.
    return QString::fromStdString(quillora::timeLabel(seconds));
}

} // namespace quillora
