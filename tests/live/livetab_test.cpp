/*
 * Feeds audio windows to a LiveTab and checks the segments, alerts and quotes that come out, both
 * in the tab's lists and in a real database. A window of 80000 samples becomes one five-second
 * segment, placed by the fixture's clock. givenWindowAt sets that clock and the recogniser's
 * answer, then waits until nothing is pending, so its windows finish one after another. Tests
 * about queueing call handleAudioChunk themselves with the recogniser holding, and must release
 * the passes before the tab can finish.
 */
#include "livetabfixture.h"
#include "support/waitceiling.h"

#include <QSignalSpy>

namespace quillora {
namespace {

using test::LiveTabTest;

const QString kAddress = QStringLiteral("https://cdn.example/live/index.m3u8");

TEST_F(LiveTabTest, AWindowCoversTheFiveSecondsBeforeItArrived)
{
    const struct {
        const char *name;
        double arrival;
        // A window's end is its arrival and its start is five seconds earlier, but not below zero:
        // arrival 3 would start at -2, so the start is moved to 0 and the end becomes 5, later
        // than the arrival.
        double start, end;
    } cases[] = {
        {"three_seconds_in", 3.0, 0.0, 5.0},
        {"at_42.5_seconds", 42.5, 37.5, 42.5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto tab = makeTab(storedSession(kAddress));
        givenWindowAt(*tab, c.arrival, QStringLiteral("a sentence"));
        ASSERT_EQ(tab->recentTranscript().size(), 1u);
        const TranscriptSegment &segment = tab->recentTranscript().front();
        EXPECT_EQ(segment.startSeconds, c.start);
        EXPECT_EQ(segment.endSeconds, c.end);
        EXPECT_EQ(segment.videoId, tab->sessionId());
        EXPECT_EQ(segment.createdAt, std::int64_t(clockSeconds));

        // Stored under the live session, where the search finds it.
        const auto stored = db->fetchTranscriptSegments(tab->sessionId());
        ASSERT_TRUE(stored.ok());
        ASSERT_EQ(stored->size(), 1u);
        EXPECT_EQ(stored->front().id, segment.id);
    }
}

TEST_F(LiveTabTest, AThirdWindowWhileTwoAreInFlightIsDroppedAndTheNextAfterAFinishIsTaken)
{
    recognizer->holding = true;
    auto tab = makeTab(storedSession(kAddress));
    for (float marker : {1.f, 2.f, 3.f})
        tab->handleAudioChunk(std::vector<float>(80000, marker));
    EXPECT_EQ(tab->pendingChunks(), 2);

    recognizer->releaseOne();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->pendingChunks() == 1; }, test::waitCeiling()));
    tab->handleAudioChunk(std::vector<float>(80000, 4.f));
    EXPECT_EQ(tab->pendingChunks(), 2);

    // The next pass may not have reached its gate yet, and releaseOne does nothing when none is
    // held, so the loop lets the event loop turn and tries again.
    while (tab->pendingChunks() > 0) {
        recognizer->releaseOne();
        QTest::qWait(20);
    }
    EXPECT_EQ(recognizer->firstSamples, (QList<float>{1.f, 2.f, 4.f}));
    EXPECT_EQ(tab->recentTranscript().size(), 3u);
}

TEST_F(LiveTabTest, TheSixtyFirstSegmentPushesOutTheOldest)
{
    auto tab = makeTab(storedSession(kAddress));
    QSignalSpy sessionChanges(tab.get(), &LiveTab::sessionChanged);
    for (int i = 1; i <= 61; ++i)
        givenWindowAt(*tab, 5.0 * i, QStringLiteral("window %1").arg(i));

    ASSERT_EQ(tab->recentTranscript().size(), 60u);
    EXPECT_EQ(tab->recentTranscript().front().text, QStringLiteral("window 2"));
    EXPECT_EQ(tab->recentTranscript().back().text, QStringLiteral("window 61"));
    EXPECT_EQ(tab->recentTranscriptModel()->rowCount(), 60);
    // The session counts the segments the tab holds, 60, not the 61 that were transcribed.
    EXPECT_EQ(tab->session().transcriptSegmentCount, 60);
    EXPECT_EQ(sessionChanges.count(), 61);
    // The store keeps every window.
    EXPECT_EQ(db->fetchTranscriptSegments(tab->sessionId())->size(), 61u);
}

TEST_F(LiveTabTest, AnEmptyOrMissingTextMakesNoSegment)
{
    auto tab = makeTab(storedSession(kAddress));
    // A null QString still makes a filled optional with empty text, a different answer from the
    // std::nullopt below.
    givenWindowAt(*tab, 5, QString());
    recognizer->answer = std::nullopt;
    tab->handleAudioChunk(std::vector<float>(80000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->pendingChunks() == 0; }, test::waitCeiling()));
    EXPECT_TRUE(tab->recentTranscript().empty());
    // Two model requests show that both windows reached the recogniser, so the list is empty
    // because of the answers and not because a window was dropped.
    EXPECT_EQ(recognizer->requestedModels, (QStringList{"openai_whisper-small", "openai_whisper-small"}));
}

TEST_F(LiveTabTest, KeywordsRaiseOneAlertPerKeywordWithinTenSeconds)
{
    struct Segment {
        double start;
        const char *text;
    };
    struct Alert {
        const char *keyword;
        double timestamp;
    };
    const struct {
        const char *name;
        QStringList keywords;
        std::vector<Segment> segments;
        // An alert carries the start of its segment. After one at 20, a segment at 28 is 8 seconds
        // on and raises nothing, while one at 31 is 11 seconds on and does. Two keywords in one
        // segment alert in the order of the keyword list, not of the text.
        std::vector<Alert> alerts;
    } cases[] = {
        {"lower_case_keyword_against_capitals", {"ukraine"}, {{0, "Talks on UKRAINE resume"}}, {{"ukraine", 0}}},
        {"accented_capitals_fold_too", {"élysée"}, {{0, "Statement from the ÉLYSÉE today"}}, {{"élysée", 0}}},
        {"two_keywords_in_one_segment",
         {"tariff", "senate"},
         {{0, "The Senate passed the tariff bill"}},
         {{"tariff", 0}, {"senate", 0}}},
        {"same_keyword_eight_seconds_apart", {"vote"}, {{20, "a vote now"}, {28, "the vote again"}}, {{"vote", 20}}},
        {"same_keyword_eleven_seconds_apart",
         {"vote"},
         {{20, "a vote now"}, {31, "the vote again"}},
         {{"vote", 20}, {"vote", 31}}},
        {"no_keywords", {}, {{0, "anything at all"}}, {}},
        {"an_empty_keyword", {""}, {{0, "anything at all"}}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto tab = makeTab(storedSession(kAddress, c.keywords));
        QList<LiveAlert> fired;
        tab->setOnAlertFired([&](const LiveAlert &alert) { fired.append(alert); });
        for (const Segment &segment : c.segments)
            givenWindowAt(*tab, segment.start + 5.0, QString::fromUtf8(segment.text));

        // A segment stays among the newest five for several scans.
        tab->scanForAlerts();
        // In the eleven-second case this scan meets the segment at 20 again while the newest alert
        // is at 31, and must still add nothing.
        tab->scanForAlerts();

        ASSERT_EQ(tab->alerts().size(), c.alerts.size());
        ASSERT_EQ(size_t(fired.size()), c.alerts.size());
        const auto stored = db->fetchLiveAlerts(tab->sessionId());
        ASSERT_TRUE(stored.ok());
        ASSERT_EQ(stored->size(), c.alerts.size());
        for (size_t i = 0; i < c.alerts.size(); ++i) {
            const LiveAlert &alert = tab->alerts()[i];
            EXPECT_EQ(alert.keyword, QString::fromUtf8(c.alerts[i].keyword));
            EXPECT_EQ(alert.timestampSeconds, c.alerts[i].timestamp);
            EXPECT_EQ(alert.sessionId, tab->sessionId());
            EXPECT_EQ(fired[qsizetype(i)].id, alert.id);
            EXPECT_EQ((*stored)[i].matchedText, alert.matchedText);
        }
    }
}

TEST_F(LiveTabTest, QuoteWindowsAreCutFromTheRecentTranscript)
{
    auto tab = makeTab(storedSession(kAddress));
    EXPECT_EQ(tab->recentQuoteText(30), std::nullopt);
    // Segments ending at 5, 10, …, 120, each named by its end.
    for (int end = 5; end <= 120; end += 5)
        givenWindowAt(*tab, end, QStringLiteral("e%1").arg(end));

    // Thirty seconds back from the last end, 120, is 90. The segment ending exactly there counts,
    // and whole segments are taken, so the quote starts at 85.
    EXPECT_EQ(tab->recentQuoteText(30),
              (LiveTextWindow{QStringLiteral("e90 e95 e100 e105 e110 e115 e120"), 85, 120}));

    LiveAlert alert;
    alert.timestampSeconds = 50;
    // The range is 35 to 65, and touching an edge is enough: e35 ends at 35 and e70 starts at 65,
    // which widens the quote to 30 to 70.
    EXPECT_EQ(tab->quoteTextAroundAlert(alert, 15, 15),
              (LiveTextWindow{QStringLiteral("e35 e40 e45 e50 e55 e60 e65 e70"), 30, 70}));
    alert.timestampSeconds = 500;
    EXPECT_EQ(tab->quoteTextAroundAlert(alert, 15, 15), std::nullopt);
}

TEST_F(LiveTabTest, AStoreThatRefusesWritesLeavesTheListsUpdated)
{
    auto tab = makeTab(storedSession(kAddress, {"budget"}));
    // Temporary triggers belong to this connection and leave reads alone; RAISE(ABORT) makes the
    // insert or update fail with an error. The session itself has to be stored before they exist.
    auto refused = db->dbQueue().write([](Connection &c) {
        return c.executeScript(
            "CREATE TEMP TRIGGER refuse_segments BEFORE INSERT ON live_transcript_segments BEGIN SELECT RAISE(ABORT, 'refused'); END;"
            "CREATE TEMP TRIGGER refuse_alerts BEFORE INSERT ON live_alerts BEGIN SELECT RAISE(ABORT, 'refused'); END;"
            "CREATE TEMP TRIGGER refuse_sessions BEFORE UPDATE ON live_sessions BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    });
    ASSERT_TRUE(refused.ok()) << qPrintable(refused.error().message);
    int fired = 0;
    tab->setOnAlertFired([&](const LiveAlert &) { ++fired; });

    givenWindowAt(*tab, 5, QStringLiteral("the budget vote"));
    tab->scanForAlerts();
    tab->stop();

    EXPECT_EQ(tab->recentTranscript().size(), 1u);
    EXPECT_EQ(tab->session().transcriptSegmentCount, 1);
    EXPECT_EQ(tab->alerts().size(), 1u);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(tab->session().state, LiveSessionState::Ended);
    // The empty tables show that the triggers did refuse the writes, so the checks above were made
    // against a failing store.
    EXPECT_TRUE(db->fetchTranscriptSegments(tab->sessionId())->empty());
    EXPECT_TRUE(db->fetchLiveAlerts(tab->sessionId())->empty());
}

TEST_F(LiveTabTest, FiveStreamsShareOneRecognizerPassAtATimeInArrivalOrder)
{
    // With each pass held, the fifteen windows are in before the first pass ends.
    recognizer->holding = true;
    std::vector<std::unique_ptr<LiveTab>> tabs;
    for (int i = 0; i < 5; ++i)
        tabs.push_back(makeTab(storedSession(kAddress)));
    // Three windows each, a round at a time; each tab drops its third.
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 5; ++i)
            tabs[size_t(i)]->handleAudioChunk(std::vector<float>(80000, float(round * 10 + i)));

    // Markers are the round times ten plus the tab: 0 to 4, then 10 to 14. The windows 20 to 24
    // are the dropped third ones.
    QList<float> expectedOrder;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 5; ++i)
            expectedOrder.append(float(round * 10 + i));
    for (int pass = 0; pass < 10; ++pass) {
        // Exactly one pass may be held: were the tabs to run side by side, several would be, and
        // the wait would time out.
        ASSERT_TRUE(QTest::qWaitFor([&] { return recognizer->held.size() == 1; }, test::waitCeiling())) << "pass " << pass;
        EXPECT_EQ(recognizer->running, 1);
        recognizer->releaseOne();
    }
    for (const auto &tab : tabs)
        ASSERT_TRUE(QTest::qWaitFor([&] { return tab->pendingChunks() == 0; }, test::waitCeiling()));
    EXPECT_EQ(recognizer->mostAtOnce, 1);
    EXPECT_EQ(recognizer->firstSamples, expectedOrder);
    for (const auto &tab : tabs)
        EXPECT_EQ(tab->recentTranscript().size(), 2u);
}

} // namespace
} // namespace quillora
