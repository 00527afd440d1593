/*
 * Tests the page model behind the live monitor window without loading any QML. The model keeps the
 * forms, the focus and the questions asked before closing, and takes its streams from the service
 * given to it by setMonitor. Tests call the model as the window's controls would, then check both
 * its derived state, such as the stream area, the texts and the enabled flags, and what reached
 * the service. Some steps go straight to the service or a tab, to show that the page follows
 * changes it did not make itself.
 */
#include "live/livepagemodel.h"
#include "livemonitorfixture.h"
#include "support/waitceiling.h"

#include <QSignalSpy>

namespace quillora {
namespace {

using StreamArea = LivePageModel::StreamArea;

// The page over a live monitor of fake tabs (see LiveMonitorTest).
class LivePageModelTest : public test::LiveMonitorTest {
protected:
    // The base is set up first because makeService draws on it. The page only borrows the service,
    // so no test may use the page before setMonitor has run.
    void SetUp() override
    {
        LiveMonitorTest::SetUp();
        service = makeService();
        page.setMonitor(service.get());
    }

    // Adds a stream through the page's form, as the user would.
    LiveTab *typeAndStart(const QString &url, const QString &title = {}, const QString &keywords = {})
    {
        page.setShowAddStream(true);
        page.setNewStreamURL(url);
        page.setNewStreamTitle(title);
        page.setNewAlertKeywords(keywords);
        page.startMonitoring();
        // A refused form adds nothing. The result is then the stream that was already last, or
        // null when there is none, so a caller that expects a refusal must look at the count
        // instead.
        return service->activeSessions().empty() ? nullptr : service->activeSessions().back();
    }
    // The counter gives each stream its own address: s1.m3u8, s2.m3u8 and so on.
    LiveTab *addDirectStream() { return typeAndStart(QStringLiteral("https://cdn.example/s%1.m3u8").arg(++m_added)); }
    // Reads the ids through the model's role, as a view would, so it checks the strip's rows and
    // their order and not the service's list.
    QStringList stripIds()
    {
        QStringList ids;
        const QAbstractItemModel *strip = page.stripTabs();
        for (int row = 0; row < strip->rowCount(); ++row)
            ids << strip->index(row, 0).data(LiveTabListModel::SessionIdRole).toString();
        return ids;
    }

    // Declared before the page, so it is destroyed after the page that points to it.
    std::unique_ptr<LiveMonitorService> service;
    LivePageModel page;

private:
    int m_added = 0;
};

TEST_F(LivePageModelTest, AFreshPageIsEmptyWithNothingToOpen)
{
    EXPECT_EQ(page.streamArea(), StreamArea::Empty);
    EXPECT_EQ(page.streamCounterText(), QStringLiteral("0/5 streams"));
    EXPECT_TRUE(page.canAddStream());
    EXPECT_EQ(page.quotesButtonText(), QStringLiteral("Quotes (0)"));
    EXPECT_FALSE(page.quotesEnabled());
    EXPECT_EQ(page.capturesButtonText(), QStringLiteral("Captures (0)"));
    EXPECT_FALSE(page.capturesEnabled());
    EXPECT_FALSE(page.hasCoverage());
    EXPECT_FALSE(page.canStartMonitoring());
}

TEST_F(LivePageModelTest, FiveStreamsFillThePageAndStoppingOneMakesRoomAgain)
{
    // Five is the page's limit: at five the counter is full and no further stream may be added, at
    // four there is room again.
    for (int i = 0; i < 5; ++i)
        addDirectStream();
    EXPECT_EQ(page.streamCounterText(), QStringLiteral("5/5 streams"));
    EXPECT_FALSE(page.canAddStream());
    EXPECT_EQ(page.streamArea(), StreamArea::Grid);

    page.stopStream(service->activeSessions()[2]->sessionId());
    EXPECT_EQ(page.streamCounterText(), QStringLiteral("4/5 streams"));
    EXPECT_TRUE(page.canAddStream());
}

TEST_F(LivePageModelTest, KeywordsAreTheTrimmedPiecesBetweenCommasInTheOrderTyped)
{
    // The text is cut at the commas, each piece is trimmed, and pieces left empty are dropped. The
    // second row gives five pieces; the third is empty and the fourth only a space, so budget,
    // vote and Senate remain. Repeated words and words that differ only in case are all kept.
    const struct {
        const char *field;
        QStringList keywords;
    } cases[] = {
        {"", {}},
        {"  budget , \tvote,, ,Senate\t", {QStringLiteral("budget"), QStringLiteral("vote"), QStringLiteral("Senate")}},
        {"vote,Vote,vote", {QStringLiteral("vote"), QStringLiteral("Vote"), QStringLiteral("vote")}},
        // Only spaces and tabs are trimmed; a line break stays part of the keyword.
        {"rate\n, cut", {QStringLiteral("rate\n"), QStringLiteral("cut")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LivePageModel::parseKeywords(QString::fromUtf8(c.field)), c.keywords) << c.field;
}

TEST_F(LivePageModelTest, StartMonitoringAddsTheStreamAsTypedAndEmptiesTheForm)
{
    // GIVEN a URL of spaces: it still counts, and is passed on unchanged
    page.setNewStreamURL(QStringLiteral("   "));
    // The address only has to be non-empty. A coverage name is judged more strictly: spaces alone
    // do not count there.
    EXPECT_TRUE(page.canStartMonitoring());

    // WHEN Cancel is pressed, the typed text stays for the next opening
    page.setShowAddStream(true);
    page.setNewStreamTitle(QStringLiteral("Evening news"));
    page.setNewAlertKeywords(QStringLiteral("budget, vote"));
    page.cancelAddStream();
    EXPECT_FALSE(page.showAddStream());
    EXPECT_EQ(page.newStreamURL(), QStringLiteral("   "));
    EXPECT_EQ(page.newStreamTitle(), QStringLiteral("Evening news"));
    EXPECT_EQ(page.newAlertKeywords(), QStringLiteral("budget, vote"));

    // WHEN Start Monitoring is pressed
    page.setShowAddStream(true);
    // The form was not filled in again, so the stream gets exactly what Cancel left behind.
    page.startMonitoring();

    // THEN the stream is added as typed, the form emptied and the sheet closed
    ASSERT_EQ(service->activeSessions().size(), 1u);
    const LiveSession &session = service->activeSessions().front()->session();
    EXPECT_EQ(session.sourceURL, QStringLiteral("   "));
    EXPECT_EQ(session.title, QStringLiteral("Evening news"));
    EXPECT_EQ(session.alertKeywords, (QStringList{QStringLiteral("budget"), QStringLiteral("vote")}));
    EXPECT_TRUE(page.newStreamURL().isEmpty());
    EXPECT_TRUE(page.newStreamTitle().isEmpty());
    EXPECT_TRUE(page.newAlertKeywords().isEmpty());
    EXPECT_FALSE(page.showAddStream());

    // An empty title gives "Live Stream"; an empty URL adds nothing.
    EXPECT_EQ(typeAndStart(QStringLiteral("https://cdn.example/a.m3u8"))->title(), QStringLiteral("Live Stream"));
    typeAndStart(QString());
    // The stream of spaces and the one just added make two; the empty address added none.
    EXPECT_EQ(service->activeSessions().size(), 2u);
    EXPECT_TRUE(page.showAddStream()) << "a refused form closed its sheet";
}

TEST_F(LivePageModelTest, ACoverageNeedsANameOtherThanSpacesAndLosesTheSpacesAround)
{
    page.setShowNewCoverage(true);
    page.setNewCoverageName(QStringLiteral(" \t "));
    EXPECT_FALSE(page.canStartCoverage());
    // Called although the button would be disabled: the model refuses a blank name itself and does
    // not rely on the window for that.
    page.startCoverage();
    EXPECT_FALSE(page.hasCoverage());

    page.setNewCoverageName(QStringLiteral("  Fed Decision 2026-Q2\t"));
    EXPECT_TRUE(page.canStartCoverage());
    page.startCoverage();
    ASSERT_TRUE(page.hasCoverage());
    // Only the spaces and tabs at the ends are gone; those between the words stay.
    EXPECT_EQ(service->currentCoverageName(), QStringLiteral("Fed Decision 2026-Q2"));
    EXPECT_EQ(page.coveringText(), QStringLiteral("Covering: Fed Decision 2026-Q2"));
    EXPECT_TRUE(page.newCoverageName().isEmpty());
    EXPECT_FALSE(page.showNewCoverage());

    // Cancel empties the field.
    page.endCoverage();
    page.setShowNewCoverage(true);
    page.setNewCoverageName(QStringLiteral("Draft"));
    // Differs from Cancel on the add-stream form, which keeps what was typed.
    page.cancelNewCoverage();
    EXPECT_TRUE(page.newCoverageName().isEmpty());
    EXPECT_FALSE(page.showNewCoverage());
}

// Follows three streams down to none. Stopping the third while it is in focus leaves two in the
// grid; with the second in focus, stopping the first leaves focus mode on, now without any other
// stream; stopping the second leaves the page empty.
TEST_F(LivePageModelTest, FocusModeShowsTheOtherStreamsInOrderAndStoppingTheFocusedOneLeavesIt)
{
    LiveTab *first = addDirectStream();
    page.focusStream(first->sessionId());
    EXPECT_EQ(page.streamArea(), StreamArea::Focus);
    EXPECT_EQ(page.focusedTab(), first);
    EXPECT_FALSE(page.stripShown()) << "a strip for one stream";

    const QString second = addDirectStream()->sessionId();
    const QString third = addDirectStream()->sessionId();
    EXPECT_TRUE(page.stripShown());
    // The first stream has kept the focus while the others were added, so the strip holds just
    // those two, in the order they came.
    EXPECT_EQ(stripIds(), (QStringList{second, third}));

    // A thumbnail's tap switches focus; the strip follows.
    page.focusStream(third);
    EXPECT_EQ(stripIds(), (QStringList{first->sessionId(), second}));

    // Stopping the focused stream returns to the grid, and with the last one gone, to the empty state.
    page.stopFocusedStream(third);
    EXPECT_EQ(page.streamArea(), StreamArea::Grid);
    // No focus may be an absent id or an empty one; both are accepted here.
    EXPECT_TRUE(page.focusedTabId().value_or(QString()).isEmpty());
    page.focusStream(second);
    page.stopStripStream(first->sessionId());
    EXPECT_EQ(page.streamArea(), StreamArea::Focus) << "stopping a thumbnail left focus mode";
    page.stopFocusedStream(second);
    EXPECT_EQ(page.streamArea(), StreamArea::Empty);
}

// The area depends on whether the focus id matches a running stream, not on whether an id is set.
// Stopping through stopStream leaves the id in place, while stopFocusedStream clears it.
TEST_F(LivePageModelTest, AStaleFocusIdStaysAndShowsTheGrid)
{
    LiveTab *tab = addDirectStream();
    const QString gone = addDirectStream()->sessionId();
    page.focusStream(gone);
    // Stopped from its (hidden) grid tile: the id stays, but no stream matches it.
    page.stopStream(gone);
    EXPECT_EQ(page.focusedTabId(), gone);
    EXPECT_EQ(page.streamArea(), StreamArea::Grid);
    EXPECT_EQ(page.focusedTab(), nullptr);
    EXPECT_EQ(page.shortcutTargetTab(), tab) << "a stale focus id took the shortcut";
}

TEST_F(LivePageModelTest, TheShortcutsTakeTheFocusedThenThePinnedThenTheFirstStream)
{
    EXPECT_EQ(page.shortcutTargetTab(), nullptr);
    page.captureQuoteOfTarget(); // nothing to quote from, nothing happens
    LiveTab *first = addDirectStream();
    LiveTab *second = addDirectStream();
    LiveTab *third = addDirectStream();
    // Every stream gets something to quote, so a wrong target would show as a quote from the wrong
    // stream and not as a missing one.
    for (LiveTab *tab : {first, second, third})
        givenWindowAt(*tab, 5, QStringLiteral("from ") + tab->title());

    // The third row sets both a focus and a pin to show that focus wins; the last has a pin
    // without a stream, which must fall through to the first stream.
    const struct {
        const char *name;
        std::optional<QString> focused;
        std::optional<QString> pinned;
        LiveTab *target;
    } cases[] = {
        {"no_focus_and_no_pin", std::nullopt, std::nullopt, first},
        {"a_pinned_stream", std::nullopt, second->sessionId(), second},
        {"focus_mode", third->sessionId(), second->sessionId(), third},
        {"a_pin_that_matches_nothing", std::nullopt, QStringLiteral("NO-SUCH-STREAM"), first},
    };
    // The rows share one page, so each sets the focus and the pin anew. Without returnToGrid the
    // focus of the third row would still decide the fourth.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.focused)
            page.focusStream(*c.focused);
        else
            page.returnToGrid();
        service->pinAudio(c.pinned);
        EXPECT_EQ(page.shortcutTargetTab(), c.target);
        // Quotes pile up from row to row, so each row checks for exactly one more. Four rows end
        // at "Quotes (4)".
        const size_t before = service->sessionQuotes().size();
        page.captureQuoteOfTarget();
        ASSERT_EQ(service->sessionQuotes().size(), before + 1);
        EXPECT_EQ(service->sessionQuotes().back().sessionId, c.target->sessionId());
    }
    EXPECT_EQ(page.quotesButtonText(), QStringLiteral("Quotes (4)"));
    EXPECT_TRUE(page.quotesEnabled());
}

TEST_F(LivePageModelTest, PinningThePinnedStreamUnpinsIt)
{
    LiveTab *first = addDirectStream();
    LiveTab *second = addDirectStream();
    page.togglePinnedAudio(first->sessionId());
    EXPECT_TRUE(page.isPinned(first->sessionId()));
    // Toggling another stream moves the pin in one step; the first need not be unpinned before.
    page.togglePinnedAudio(second->sessionId());
    EXPECT_EQ(service->pinnedAudioTabId(), second->sessionId());
    page.togglePinnedAudio(second->sessionId());
    EXPECT_EQ(service->pinnedAudioTabId(), std::nullopt);
    EXPECT_TRUE(first->isMuted() && second->isMuted());
}

TEST_F(LivePageModelTest, EndingACoverageInFocusShowsTheStreamsLeftAndNewCoverageAgain)
{
    LiveTab *outside = addDirectStream();
    outside->setCoverageId(QStringLiteral("ANOTHER-COVERAGE"));
    page.setNewCoverageName(QStringLiteral("Summit"));
    page.startCoverage();
    const QString member = addDirectStream()->sessionId();
    page.focusStream(member);
    ASSERT_EQ(page.streamArea(), StreamArea::Focus);

    page.endCoverage();
    // Carries out pending deleteLater calls at once, so the checks below run after any tab
    // awaiting deletion is really destroyed. A pointer to it kept by the page would show up here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(page.hasCoverage());
    EXPECT_EQ(page.streamArea(), StreamArea::Grid);
    EXPECT_EQ(page.focusedTab(), nullptr);
    ASSERT_EQ(service->activeSessions().size(), 1u);
    EXPECT_EQ(service->activeSessions().front(), outside);

    // And with no stream left, the empty state.
    page.setNewCoverageName(QStringLiteral("Late night"));
    // Without a coverage of its own the stream joins the next one, so ending that coverage stops
    // it and leaves nothing running.
    outside->setCoverageId(std::nullopt);
    page.startCoverage();
    page.focusStream(outside->sessionId());
    page.endCoverage();
    EXPECT_EQ(page.streamArea(), StreamArea::Empty);
}

TEST_F(LivePageModelTest, NewCoverageSaysTheRunningStreamsJoinItAndTheyDo)
{
    const struct {
        const char *name;
        int running;
        const char *grouped;
    } cases[] = {
        {"none", 0, "Streams added from now on"},
        {"one", 1, "The stream running now and those added afterwards"},
        {"three", 3, "The 3 streams running now and those added afterwards"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a count that starts at 0, so it gets a new service, and the page must be
        // pointed to it before it is used again.
        service = makeService();
        page.setMonitor(service.get());
        for (int i = 0; i < c.running; ++i)
            addDirectStream();
        // The wording depends on the number of running streams: none leaves only later ones to
        // mention, one is put in the singular, and from there the number is written out.
        EXPECT_EQ(page.newCoverageExplanation(),
                  QStringLiteral("Name this coverage session. %1 will be grouped together and archived as a unit when "
                                 "you end the coverage.")
                      .arg(QString::fromUtf8(c.grouped)));

        page.setNewCoverageName(QStringLiteral("Summit"));
        page.startCoverage();
        ASSERT_TRUE(page.hasCoverage());
        for (const LiveTab *tab : service->activeSessions())
            EXPECT_EQ(tab->session().coverageId, std::optional<QString>(service->currentCoverageId()))
                << "a running stream stayed out";
    }
}

// mayClose() is more than a query: while streams run it returns false and also puts up the
// question. The question is answered by keepWatching() or by stopWatchingAndClose(), and only the
// second emits closeAccepted.
TEST_F(LivePageModelTest, TheWindowClosesAtOnceWithoutStreamsAndAsksFirstWhileTheyRun)
{
    QSignalSpy accepted(&page, &LivePageModel::closeAccepted);
    EXPECT_TRUE(page.mayClose()) << "an empty monitor asked";
    EXPECT_FALSE(page.closeQuestionShown());

    const struct {
        int streams;
        const char *question;
    } cases[] = {{1, "Stop watching 1 stream?"}, {5, "Stop watching 5 streams?"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.streams);
        // Tops up to the wanted number, since streams from the row before are still running: the
        // second row adds four to reach five.
        while (int(service->activeSessions().size()) < c.streams)
            addDirectStream();
        EXPECT_FALSE(page.mayClose());
        EXPECT_TRUE(page.closeQuestionShown());
        EXPECT_EQ(page.closeQuestion(), QString::fromUtf8(c.question));

        // "Keep Watching": everything runs on.
        page.keepWatching();
        EXPECT_FALSE(page.closeQuestionShown());
        EXPECT_EQ(int(service->activeSessions().size()), c.streams);
        EXPECT_EQ(accepted.count(), 0);
    }

    // "Stop Watching": the streams and the coverage end, and the window may close.
    page.setNewCoverageName(QStringLiteral("Summit"));
    page.startCoverage();
    // The id is copied now, because after the coverage has ended the service has no current one to
    // ask.
    const QString coverageId = service->currentCoverageId();
    const std::vector<LiveTab *> tabs = service->activeSessions();
    // The rows are looked up after the tabs have been stopped, so the ids are taken as strings and
    // the tab pointers are not used again.
    std::vector<QString> ids;
    for (const LiveTab *tab : tabs)
        ids.push_back(tab->sessionId());
    // Puts the question up again, since the last row's "Keep Watching" took it down.
    ASSERT_FALSE(page.mayClose());
    page.stopWatchingAndClose();
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_FALSE(page.closeQuestionShown());
    EXPECT_TRUE(service->activeSessions().empty());
    EXPECT_TRUE(page.mayClose());
    for (const QString &id : ids)
        EXPECT_EQ(sessionRow(id)->state, LiveSessionState::Ended) << qPrintable(id);
    const auto coverages = db->fetchAllCoverageSessions();
    ASSERT_TRUE(coverages.ok());
    ASSERT_EQ(coverages->size(), 1u);
    EXPECT_EQ(coverages->front().id, coverageId);
    // Releasing the service alone leaves an open coverage without an end; it is this answer that
    // closes it.
    EXPECT_TRUE(coverages->front().endedAt.has_value()) << "the coverage outlived its window";
}

TEST_F(LivePageModelTest, AQuitWaitsForTheQuestionOfAPageWithStreamsRunning)
{
    int quits = 0;
    // Counts instead of quitting, so the test can tell a quit that was held from one that was
    // passed on.
    const auto quit = [&] { ++quits; };
    // requestQuit is static: it is given only the action to run and has to find the page with
    // running streams by itself. With none running the action runs at once.
    LivePageModel::requestQuit(quit);
    EXPECT_EQ(quits, 1) << "a page without streams held the quit";

    // WHEN streams run: the page asks, and "Keep Watching" calls the quit off
    addDirectStream();
    addDirectStream();
    LivePageModel::requestQuit(quit);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(page.closeQuestionShown());
    EXPECT_EQ(page.closeQuestion(), QStringLiteral("Stop watching 2 streams?"));
    page.keepWatching();
    // Gives a quit that had been put off to the event loop the chance to run, so that one wrongly
    // left over would be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, 1) << "Keep Watching quit";
    EXPECT_EQ(service->activeSessions().size(), 2u);

    // WHEN asked again and answered "Stop Watching": the streams stop, then the quit goes on
    LivePageModel::requestQuit(quit);
    ASSERT_TRUE(page.closeQuestionShown());
    page.stopWatchingAndClose();
    EXPECT_TRUE(service->activeSessions().empty());
    // Exactly two: one from the start and one from this request. The request called off by "Keep
    // Watching" must not come back, which would make three. The wait allows for a quit that goes
    // through the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return quits == 2; }, test::waitCeiling()));
}

} // namespace
} // namespace quillora
