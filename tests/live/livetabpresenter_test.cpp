/*
 * Checks what LiveTabPresenter shows for a LiveTab and what its buttons do. A test makes a tab on
 * the fixture's fakes, hangs a presenter on it with presenterFor, then changes the tab and reads
 * the presenter's properties and signals. New segments and alerts reach the presenter through the
 * event loop, so windows come in through givenSegmentAt, and a scan for alerts is followed by
 * processEvents. Delayed calls go to a VirtualScheduler, whose clock stands still until advanceTo,
 * so the end of a button's confirmation is tested to the millisecond without waiting.
 */
#include "live/livetabpresenter.h"
#include "livetabfixture.h"
#include "support/waitceiling.h"

#include <QSignalSpy>

#include <cmath>
#include <limits>

namespace quillora {
namespace {

using Overlay = LiveTabPresenter::Overlay;
using LatestLine = LiveTabPresenter::LatestLine;
using Tint = LiveTabPresenter::Tint;

using test::kWatchPage;
using test::kDirect;

// Delayed calls on a clock the test moves: each runs once its time has come, while its
// context lives, as a single-shot timer's would.
class VirtualScheduler {
public:
    // The returned function keeps a bare pointer to this scheduler, which must therefore outlive
    // whatever calls it.
    LiveTabPresenter::Scheduler scheduler()
    {
        // The due time is fixed on scheduling: a 600 ms call made at 300 comes due at 900.
        return [this](std::chrono::milliseconds delay, QObject *context, std::function<void()> action) {
            m_entries.push_back({m_now + delay, context, std::move(action)});
        };
    }
    // Moves the clock to `time` and runs what has come due, in order.
    void advanceTo(std::chrono::milliseconds time)
    {
        m_now = time;
        // Due calls are taken out of the list before the first one runs, because an action may
        // schedule another call, and growing m_entries would invalidate the iterator. A call added
        // that way waits for the next advanceTo, even when its delay is zero.
        std::vector<Entry> due;
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            // A call due at exactly this time runs, so advancing to 600 ms ends what was set for
            // 600.
            if (it->at <= m_now) {
                due.push_back(std::move(*it));
                it = m_entries.erase(it);
            } else {
                ++it;
            }
        }
        // They run in the order they were scheduled, whatever their due times.
        for (Entry &entry : due) {
            if (entry.context)
                entry.action();
        }
    }

private:
    struct Entry {
        std::chrono::milliseconds at;
        // The QPointer turns null when its object is destroyed, and advanceTo then drops the call
        // instead of running it on a dead object.
        QPointer<QObject> context;
        std::function<void()> action;
    };
    std::chrono::milliseconds m_now{0};
    std::vector<Entry> m_entries;
};

// A presenter over a live tab on fakes (see LiveTabTest).
class LiveTabPresenterTest : public test::LiveTabTest {
protected:
    std::unique_ptr<LiveTab> playingTab(QStringList keywords = {})
    {
        auto tab = makeTab(storedSession(kDirect, std::move(keywords)));
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and this method
        // has to return the tab.
        EXPECT_TRUE(started(*tab));
        EXPECT_EQ(tab->loadState(), LiveTabLoadState::playing());
        return tab;
    }
    // A window the presenter has seen: its refresh runs one event-loop turn later.
    void givenSegmentAt(LiveTab &tab, double streamSeconds, const QString &text)
    {
        givenWindowAt(tab, streamSeconds, text);
        QCoreApplication::processEvents();
    }
    std::unique_ptr<LiveTabPresenter> presenterFor(LiveTab *tab)
    {
        auto made = std::make_unique<LiveTabPresenter>();
        // The scheduler goes in before the tab, so that nothing the tab sets off can reach a real
        // timer.
        made->setScheduler(scheduler.scheduler());
        made->setTab(tab);
        return made;
    }

    VirtualScheduler scheduler;
};

TEST_F(LiveTabPresenterTest, TheOverlayFollowsTheLoadStateAndListeningShowsUntilTheFirstLine)
{
    // GIVEN a watch page still being resolved
    resolver->holding = true;
    resolver->answerFor = [](const QString &) { return std::optional<QString>(kDirect); };
    auto tab = makeTab(storedSession(kWatchPage));
    // Not awaited: start() runs up to the held resolver and stays there, which is the state the
    // first checks need.
    QCoro::Task<> starting = tab->start();
    auto shown = presenterFor(tab.get());
    EXPECT_EQ(shown->overlay(), Overlay::Resolving);
    EXPECT_EQ(shown->overlayMessage(), QStringLiteral("Resolving stream..."));
    EXPECT_TRUE(shown->thumbnailDimmed());
    EXPECT_FALSE(shown->frameEnabled());
    EXPECT_EQ(shown->latestLine(), LatestLine::None);
    EXPECT_EQ(shown->latestLineText(), QString());

    // WHEN it plays: no overlay, the frame button works, and it is listening
    QSignalSpy changed(shown.get(), &LiveTabPresenter::shownChanged);
    resolver->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->loadState() == LiveTabLoadState::playing(); }, test::waitCeiling()));
    EXPECT_GT(changed.count(), 0);
    EXPECT_EQ(shown->overlay(), Overlay::None);
    EXPECT_FALSE(shown->thumbnailDimmed());
    EXPECT_TRUE(shown->frameEnabled());
    EXPECT_FALSE(shown->quoteEnabled()) << "a quote needs a transcript";
    EXPECT_FALSE(shown->transcriptEnabled());
    EXPECT_EQ(shown->latestLine(), LatestLine::Listening);
    EXPECT_EQ(shown->latestLineText(), QStringLiteral("Listening..."));

    // WHEN the first line arrives, it replaces "Listening..."
    givenSegmentAt(*tab, 5, QStringLiteral("good evening"));
    givenSegmentAt(*tab, 10, QStringLiteral("and welcome"));
    EXPECT_EQ(shown->latestLine(), LatestLine::Segment);
    EXPECT_EQ(shown->latestLineText(), QStringLiteral("and welcome"));
    EXPECT_TRUE(shown->quoteEnabled());
    EXPECT_TRUE(shown->transcriptEnabled());
}

TEST_F(LiveTabPresenterTest, AFailedStreamShowsItsMessageOnTheTileAndADimmedThumbnail)
{
    const QString message = QStringLiteral("Could not resolve stream. The site may be unsupported, geo-blocked, or "
                                           "require login — try signing in via Firefox/Chrome first.");
    auto tab = makeTab(storedSession(kWatchPage));
    // started() says that start() came to its end, not that the stream plays: the resolver answers
    // nothing here, so the state is a failure.
    ASSERT_TRUE(started(*tab));
    auto shown = presenterFor(tab.get());
    EXPECT_EQ(shown->overlay(), Overlay::Failed);
    EXPECT_EQ(shown->overlayMessage(), message);
    EXPECT_TRUE(shown->thumbnailDimmed());
    EXPECT_FALSE(shown->frameEnabled());
    EXPECT_EQ(shown->latestLine(), LatestLine::None) << "a failed stream is not listening";
    EXPECT_TRUE(shown->isActive()) << "the session stays active until it is stopped";

    // The stop shows at once, without a turn of the event loop.
    tab->stop();
    EXPECT_FALSE(shown->isActive());
}

TEST_F(LiveTabPresenterTest, KeywordsAndAlertsShowOnlyWhenThereAreSome)
{
    const struct {
        const char *name;
        QStringList keywords;
        bool keywordsShown;
        QString keywordsText;
    } cases[] = {
        {"no_keywords", {}, false, {}},
        {"three_keywords",
         {QStringLiteral("budget"), QStringLiteral("vote"), QStringLiteral("Senate")},
         true,
         QStringLiteral("budget, vote, Senate")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto tab = playingTab(c.keywords);
        auto shown = presenterFor(tab.get());
        EXPECT_EQ(shown->keywordsShown(), c.keywordsShown);
        EXPECT_EQ(shown->keywordsText(), c.keywordsText);
        EXPECT_FALSE(shown->alertBadgeShown());
        EXPECT_FALSE(shown->latestAlertShown());
    }

    // The first alert: the badge counts 1, the row shows its time and keyword (not
    // the matched text); a later one takes the row.
    auto tab = playingTab({QStringLiteral("vote"), QStringLiteral("budget")});
    auto shown = presenterFor(tab.get());
    // Arriving at 25, the window covers 20 to 25, and the alert takes the start, hence 0:20.
    givenSegmentAt(*tab, 25, QStringLiteral("the Vote is close"));
    tab->scanForAlerts();
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown->alertBadgeShown());
    EXPECT_EQ(shown->alertCount(), 1);
    EXPECT_TRUE(shown->latestAlertShown());
    EXPECT_EQ(shown->latestAlertText(), QStringLiteral("[0:20] \"vote\""));

    // 3730 less five is 3725 seconds, or 3600 + 120 + 5, which the label writes as 1:02:05.
    givenSegmentAt(*tab, 3730, QStringLiteral("the budget passed"));
    tab->scanForAlerts();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown->alertCount(), 2);
    EXPECT_EQ(shown->latestAlertText(), QStringLiteral("[1:02:05] \"budget\""));
}

TEST_F(LiveTabPresenterTest, TimeLabelsDropTheFractionAndShowNoNumberAsZero)
{
    // 59.9 would read 1:00 if it were rounded. NaN and infinity have no integer value, and
    // converting them is undefined in C++, so they must be caught before the seconds are split up.
    const struct {
        double seconds;
        const char *label;
    } cases[] = {
        {0, "0:00"},
        {59.9, "0:59"},
        {65, "1:05"},
        {3600, "1:00:00"},
        {3725, "1:02:05"},
        {std::numeric_limits<double>::quiet_NaN(), "0:00"},
        {std::numeric_limits<double>::infinity(), "0:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LiveTabPresenter::timeLabel(c.seconds), QString::fromUtf8(c.label)) << c.seconds;
}

TEST_F(LiveTabPresenterTest, PinAndFocusButtonsSayWhatAPressWillDo)
{
    // Symbol and tint show the present state, while the tooltip names the next action: a pinned
    // stream has a sounding speaker in the accent tint and offers to unpin.
    const struct {
        bool pinned, focused;
        const char *pinSymbol;
        Tint pinTint;
        const char *pinTooltip;
        const char *focusSymbol;
        Tint focusTint;
        const char *focusTooltip;
    } cases[] = {
        {false, false, "speaker.slash.fill", Tint::Secondary, "Pin audio to this stream",
         "arrow.up.left.and.arrow.down.right", Tint::Secondary, "Focus this stream"},
        {true, true, "speaker.wave.2.fill", Tint::Accent, "Unpin audio (mutes all)", "arrow.down.right.and.arrow.up.left",
         Tint::Accent, "Return to grid"},
    };
    auto tab = playingTab();
    for (const auto &c : cases) {
        auto shown = presenterFor(tab.get());
        shown->setIsPinned(c.pinned);
        shown->setIsFocused(c.focused);
        EXPECT_EQ(shown->pinSymbol(), QString::fromUtf8(c.pinSymbol));
        EXPECT_EQ(shown->pinTint(), c.pinTint);
        EXPECT_EQ(shown->pinTooltip(), QString::fromUtf8(c.pinTooltip));
        EXPECT_EQ(shown->focusSymbol(), QString::fromUtf8(c.focusSymbol));
        EXPECT_EQ(shown->focusTint(), c.focusTint);
        EXPECT_EQ(shown->focusTooltip(), QString::fromUtf8(c.focusTooltip));
    }
}

TEST_F(LiveTabPresenterTest, TwoQuotePressesCallTwiceAndTheConfirmationEndsAfterTheFirstPressesTime)
{
    using namespace std::chrono_literals;
    auto tab = playingTab();
    // The quote button needs a transcript, so without this segment the presses would do nothing.
    givenSegmentAt(*tab, 5, QStringLiteral("on the record"));
    auto shown = presenterFor(tab.get());
    QSignalSpy quotes(shown.get(), &LiveTabPresenter::captureQuoteRequested);
    QSignalSpy frames(shown.get(), &LiveTabPresenter::captureFrameRequested);

    // WHEN the quote button is pressed at 0 and at 0.3 s
    shown->pressQuote();
    EXPECT_TRUE(shown->quoteCaptureFlash());
    EXPECT_EQ(shown->quoteSymbol(), QStringLiteral("quote.bubble.fill"));
    EXPECT_EQ(shown->quoteTint(), Tint::Green);
    scheduler.advanceTo(300ms);
    shown->pressQuote();

    // THEN two captures were asked for, and the confirmation ends at 0.6 s
    EXPECT_EQ(quotes.count(), 2);
    // The end stays at 600 ms; had the second press started the time over, it would be 900.
    scheduler.advanceTo(599ms);
    EXPECT_TRUE(shown->quoteCaptureFlash());
    scheduler.advanceTo(600ms);
    EXPECT_FALSE(shown->quoteCaptureFlash());
    EXPECT_EQ(shown->quoteSymbol(), QStringLiteral("quote.bubble"));
    EXPECT_EQ(shown->quoteTint(), Tint::Secondary);
    // A second end, due now if the second press set one, must leave the flag off; a toggle would
    // light it again.
    scheduler.advanceTo(900ms);
    EXPECT_FALSE(shown->quoteCaptureFlash());

    // The frame button confirms on its own flag.
    EXPECT_FALSE(shown->frameCaptureFlash());
    shown->pressFrame();
    EXPECT_EQ(frames.count(), 1);
    EXPECT_EQ(shown->frameSymbol(), QStringLiteral("camera.fill"));
    EXPECT_FALSE(shown->quoteCaptureFlash());

    // A stream gone while a confirmation runs: the confirmation still ends.
    tab.reset();
    // The frame was pressed at 900 ms, so 700 ms have passed. The call's context cannot be the
    // tab, or the tab's end would have dropped the call and left the flag on.
    scheduler.advanceTo(1600ms);
    EXPECT_FALSE(shown->frameCaptureFlash());
}

TEST_F(LiveTabPresenterTest, DisabledButtonsAskForNothing)
{
    // GIVEN a stream that failed, with no transcript
    auto tab = makeTab(storedSession(kWatchPage));
    ASSERT_TRUE(started(*tab));
    auto shown = presenterFor(tab.get());
    QSignalSpy quotes(shown.get(), &LiveTabPresenter::captureQuoteRequested);
    QSignalSpy frames(shown.get(), &LiveTabPresenter::captureFrameRequested);
    // The methods are called directly, so the refusal has to come from the presenter and not from
    // a disabled button in the view.
    shown->pressQuote();
    shown->pressFrame();
    shown->toggleTranscript();
    EXPECT_EQ(quotes.count(), 0);
    EXPECT_EQ(frames.count(), 0);
    EXPECT_FALSE(shown->quoteCaptureFlash());
    EXPECT_FALSE(shown->isExpanded()) << "an empty transcript panel opened";
}

TEST_F(LiveTabPresenterTest, TheTranscriptButtonOpensAndClosesThePanel)
{
    auto tab = playingTab();
    // toggleTranscript is ignored while the transcript is empty, so a segment comes first. The
    // presenter is made after it and takes up what the tab already holds.
    givenSegmentAt(*tab, 5, QStringLiteral("first"));
    auto shown = presenterFor(tab.get());
    EXPECT_EQ(shown->transcriptSymbol(), QStringLiteral("text.bubble"));
    EXPECT_EQ(shown->transcriptTooltip(), QStringLiteral("Show transcript"));
    EXPECT_FALSE(shown->transcriptPanelShown());

    shown->toggleTranscript();
    EXPECT_TRUE(shown->transcriptPanelShown());
    EXPECT_EQ(shown->transcriptSymbol(), QStringLiteral("chevron.up.circle"));
    EXPECT_EQ(shown->transcriptTooltip(), QStringLiteral("Hide transcript"));

    shown->toggleTranscript();
    EXPECT_FALSE(shown->transcriptPanelShown());
}

TEST_F(LiveTabPresenterTest, TheSegmentCountChangesOnlyWhenTheTabHoldsMoreSegments)
{
    auto tab = playingTab();
    auto shown = presenterFor(tab.get());
    QSignalSpy counted(shown.get(), &LiveTabPresenter::segmentCountChanged);
    for (int i = 1; i <= int(LiveTab::kRecentSegments); ++i)
        givenSegmentAt(*tab, 5.0 * i, QStringLiteral("s%1").arg(i));
    EXPECT_EQ(shown->segmentCount(), 60);
    // Each givenSegmentAt lets the event loop turn, so the refreshes are not merged and the sixty
    // segments give sixty signals.
    EXPECT_EQ(counted.count(), 60);

    // At the cap a new segment replaces the oldest: the count stays, and says nothing.
    counted.clear();
    givenSegmentAt(*tab, 305, QStringLiteral("s61"));
    EXPECT_EQ(counted.count(), 0);
    EXPECT_EQ(shown->segmentCount(), 60);
    // The refresh still runs at the cap: only the count's own signal keeps quiet.
    EXPECT_EQ(shown->latestLineText(), QStringLiteral("s61"));
}

} // namespace
} // namespace quillora
