/*
 * Checks which transcript segments a captured quote takes, and how quotes are listed, stored,
 * deleted and made automatically after an alert. A test feeds a tab recognised windows by their
 * end time in the stream and scans for alerts where it needs them. Where the age of an alert or of
 * the words matters, it also sets the clock relative to the session's start before asking for the
 * quote. Automatic quotes wait in a fake scheduler until the test runs them.
 */
#include "livemonitorfixture.h"

namespace quillora {
namespace {

using test::LiveMonitorTest;

// "s<start>" for every segment, the text the fixture's windows carry.
QString segmentTexts(std::initializer_list<int> starts)
{
    QStringList texts;
    // For example, {120, 125} gives "s120 s125".
    for (int start : starts)
        texts << QStringLiteral("s%1").arg(start);
    return texts.join(u' ');
}

using LiveQuoteTest = LiveMonitorTest;

TEST_F(LiveQuoteTest, AQuoteCentresOnAnAlertOfTheLastMinuteElseTakesTheLastThirtySeconds)
{
    auto service = makeService();
    LiveTab *tab = addStream(*service, {QStringLiteral("vote")});
    // Each window is given by its end and covers five seconds, so the last one ends at 155.
    // Scanning after each window finds the keyword once, in the segment that starts at 100.
    for (int start = 0; start <= 150; start += 5) {
        givenWindowAt(*tab, start + 5.0, start == 100 ? QStringLiteral("s100 vote") : QStringLiteral("s%1").arg(start));
        tab->scanForAlerts();
    }
    ASSERT_EQ(tab->alerts().size(), 1u);
    ASSERT_EQ(tab->alerts().front().timestampSeconds, 100.0);

    // Elapsed 155: the alert is recent; the segments overlapping 85 to 115.
    clockSeconds = tab->sessionStartedAt() + 155;
    // 30 seconds centred on the alert at 100 run from 85 to 115. Segments that only touch a bound
    // count too: s80 ends at 85 and s115 starts at 115. The quote's times are those of its whole
    // segments, so it spans 80 to 120.
    const std::optional<LiveQuote> around = service->captureQuote(tab, 30);
    ASSERT_TRUE(around);
    EXPECT_EQ(around->text, QStringLiteral("s80 s85 s90 s95 s100 vote s105 s110 s115"));
    EXPECT_EQ(around->startTimestamp, 80.0);
    EXPECT_EQ(around->endTimestamp, 120.0);

    // Elapsed 161: more than a minute after it; the last 30 seconds instead.
    clockSeconds = tab->sessionStartedAt() + 161;
    // The 30 seconds are counted back from the end of the transcript at 155, not from the clock at
    // 161. That gives 125 to 155, and s120 is included because it ends at 125.
    const std::optional<LiveQuote> recent = service->captureQuote(tab, 30);
    ASSERT_TRUE(recent);
    EXPECT_EQ(recent->text, segmentTexts({120, 125, 130, 135, 140, 145, 150}));
    EXPECT_EQ(recent->startTimestamp, 120.0);
    EXPECT_EQ(recent->endTimestamp, 155.0);

    // Both listed in order and stored with the stream's title and address.
    ASSERT_EQ(service->sessionQuotes().size(), 2u);
    EXPECT_EQ(service->sessionQuotes()[0].id, around->id);
    const auto stored = db->fetchLiveQuotes(tab->sessionId());
    ASSERT_TRUE(stored.ok());
    ASSERT_EQ(stored->size(), 2u);
    EXPECT_EQ((*stored)[1].text, recent->text);
    EXPECT_EQ((*stored)[1].streamTitle, tab->title());
    EXPECT_EQ((*stored)[1].sourceURL, tab->sourceURL());
    EXPECT_EQ((*stored)[1].sessionId, tab->sessionId());
    EXPECT_EQ((*stored)[1].createdAt, std::int64_t(clockSeconds));
}

TEST_F(LiveQuoteTest, ARecentAlertWithNoTranscriptAroundItFallsBackToTheLastThirtySeconds)
{
    auto service = makeService();
    LiveTab *tab = addStream(*service, {QStringLiteral("vote")});
    givenWindowAt(*tab, 105, QStringLiteral("s100 vote"));
    tab->scanForAlerts();
    ASSERT_EQ(tab->alerts().size(), 1u);
    // A burst of 60 later windows (ffmpeg catching up after a stall) pushes the alert's
    // segment out of the recent transcript, all of them after 115.
    for (int i = 0; i < 60; ++i)
        givenWindowAt(*tab, 121.0 + i * 0.5, QStringLiteral("b%1").arg(i));

    // The alert is 50.5 seconds old, recent enough to centre on, but the earliest segment left
    // starts at 116, after the range of 85 to 115.
    clockSeconds = tab->sessionStartedAt() + 150.5;
    const std::optional<LiveQuote> quote = service->captureQuote(tab, 30);
    ASSERT_TRUE(quote);
    // The last window ends at 121 + 59 * 0.5 = 150.5. Thirty seconds back is 120.5, which the
    // first window of the burst, 116 to 121, still overlaps.
    EXPECT_EQ(quote->endTimestamp, 150.5);
    EXPECT_EQ(quote->startTimestamp, 116.0);
    EXPECT_TRUE(quote->text.endsWith(QStringLiteral("b59")));
}

TEST_F(LiveQuoteTest, AQuoteOfTheLastSecondsWaitsForTheirWordsInsteadOfTakingOlderOnes)
{
    auto service = makeService();
    LiveTab *tab = addStream(*service);
    for (int start = 0; start < 60; start += 5)
        givenWindowAt(*tab, start + 5.0, QStringLiteral("s%1").arg(start));
    // Recognition stalls while the stream plays on for a minute.
    recognizer->holding = true;
    // Twelve windows reach the tab while the recognizer holds them, so the newest recognised words
    // still end at 60.
    for (int end = 65; end <= 120; end += 5) {
        clockSeconds = tab->sessionStartedAt() + end;
        tab->handleAudioChunk(std::vector<float>(80000));
    }

    clockSeconds = tab->sessionStartedAt() + 121;
    // The last 30 seconds begin after 60, so no recognised words fall in them. The tab then
    // reports the length that was asked for instead of a quote being made from older text.
    EXPECT_EQ(service->captureQuote(tab, 30), std::nullopt);
    EXPECT_TRUE(service->sessionQuotes().empty());
    EXPECT_EQ(tab->unreachedQuoteSeconds(), 30);
    // The notice goes after a few seconds.
    clockSeconds += LiveTab::kUnreachedQuoteShownSeconds + 0.5;
    // The clock is moved past the display time first, as this update is what the test relies on to
    // clear the notice.
    tab->updateTranscriptProgress();
    EXPECT_EQ(tab->unreachedQuoteSeconds(), 0);

    // Once recognition has caught up, the quote takes the words it names.
    recognizer->holding = false;
    recognizer->answer = QStringLiteral("caught up");
    ASSERT_TRUE(recognisedAllWaiting(*tab));
    givenWindowAt(*tab, 130, QStringLiteral("now"));
    const std::optional<LiveQuote> quote = service->captureQuote(tab, 30);
    ASSERT_TRUE(quote);
    // Thirty seconds back from 130 is 100, so the old segments, which end at 60, stay out.
    EXPECT_EQ(quote->text, QStringLiteral("caught up now"));
    EXPECT_EQ(quote->startTimestamp, 115.0);
    EXPECT_EQ(quote->endTimestamp, 130.0);
}

TEST_F(LiveQuoteTest, NoTranscriptGivesNoQuoteAndDeletingTwiceIsHarmless)
{
    auto service = makeService();
    LiveTab *silent = addStream(*service);
    EXPECT_EQ(service->captureQuote(silent, 30), std::nullopt);
    EXPECT_TRUE(service->sessionQuotes().empty());

    givenWindowAt(*silent, 5, QStringLiteral("at last"));
    const std::optional<LiveQuote> quote = service->captureQuote(silent, 30);
    ASSERT_TRUE(quote);
    service->deleteQuote(*quote);
    // By now both the list entry and the row are gone, and the second call must leave it so.
    service->deleteQuote(*quote);
    EXPECT_TRUE(service->sessionQuotes().empty());
    EXPECT_TRUE(db->fetchLiveQuotes(silent->sessionId())->empty());
}

TEST_F(LiveQuoteTest, AQuoteTheStoreRefusesIsListedAllTheSame)
{
    auto service = makeService();
    LiveTab *tab = addStream(*service);
    givenWindowAt(*tab, 5, QStringLiteral("on the record"));
    ASSERT_TRUE(db->dbQueue()
                    .write([](Connection &c) {
                        // The trigger makes each insert into the quotes table fail. Being TEMP, it
                        // belongs to this database connection and is not kept in the file.
                        return c.executeScript("CREATE TEMP TRIGGER refuse_quotes BEFORE INSERT ON live_quotes "
                                               "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
                    })
                    .ok());
    const std::optional<LiveQuote> quote = service->captureQuote(tab, 30);
    ASSERT_TRUE(quote);
    ASSERT_EQ(service->sessionQuotes().size(), 1u);
    EXPECT_EQ(service->sessionQuotes().front().text, QStringLiteral("on the record"));
    EXPECT_TRUE(db->fetchLiveQuotes(tab->sessionId())->empty());
}

TEST_F(LiveQuoteTest, AnAlertGivesItsAutomaticQuoteTwentySecondsLaterWhenTheSettingWasOnThen)
{
    // The setting at the moment of the alert decides: turning it on later adds no quote, and
    // turning it off later does not cancel one already scheduled.
    const struct {
        const char *name;
        bool onWhenFired;
        std::function<void(LiveMonitorService &, LiveTab *)> meanwhile;
        size_t quotes;
    } cases[] = {
        {"off_then_turned_on", false, [](LiveMonitorService &s, LiveTab *) { s.setAutoCaptureOnAlert(true); }, 0},
        {"on_then_turned_off", true, [](LiveMonitorService &s, LiveTab *) { s.setAutoCaptureOnAlert(false); }, 1},
        {"stream_stopped_and_released", true,
         [](LiveMonitorService &s, LiveTab *tab) {
             s.stopStream(tab->sessionId());
             // Deferred deletions are carried out here, so the scheduled capture runs after a
             // released tab is really gone. The tab pointer must not be used after this.
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         },
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The setting is stored before the service is made, which must start with it. The
        // scheduler is shared by the cases, so each relies on runAll() having emptied it.
        QSettings().setValue(QStringLiteral("autoCaptureOnAlert"), c.onWhenFired);
        auto service = makeService();
        EXPECT_EQ(service->autoCaptureOnAlert(), c.onWhenFired);
        LiveTab *tab = addStream(*service, {QStringLiteral("vote")});
        givenWindowAt(*tab, 25, QStringLiteral("the vote"));
        tab->scanForAlerts();
        ASSERT_EQ(tab->alerts().size(), 1u);
        ASSERT_EQ(scheduler.entries.size(), c.onWhenFired ? 1u : 0u);
        if (c.onWhenFired)
            EXPECT_EQ(scheduler.entries.front().delay, std::chrono::seconds(20));

        c.meanwhile(*service, tab);
        // Every change of the setting is written back.
        EXPECT_EQ(QSettings().value(QStringLiteral("autoCaptureOnAlert")).toBool(), service->autoCaptureOnAlert());
        scheduler.runAll();
        EXPECT_EQ(service->sessionQuotes().size(), c.quotes);
        if (c.quotes)
            EXPECT_EQ(service->sessionQuotes().front().text, QStringLiteral("the vote"));
    }
}

TEST_F(LiveQuoteTest, TwoCloseAlertsGiveTwoOverlappingQuotes)
{
    QSettings().setValue(QStringLiteral("autoCaptureOnAlert"), true);
    auto service = makeService();
    LiveTab *tab = addStream(*service, {QStringLiteral("vote")});
    for (int start = 0; start <= 40; start += 5) {
        givenWindowAt(*tab, start + 5.0,
                      start == 10 || start == 25 ? QStringLiteral("vote %1").arg(start) : QStringLiteral("s%1").arg(start));
        tab->scanForAlerts();
    }
    ASSERT_EQ(tab->alerts().size(), 2u);

    // Both captures run once all windows are in, and each centres on its own alert. For 10 the
    // range is -5 to 25, giving segments from 0 to 30; for 25 it is 10 to 40, giving 5 to 45.
    // Segments touching a bound count again, so the quotes share 5 to 30.
    scheduler.runAll();
    ASSERT_EQ(service->sessionQuotes().size(), 2u);
    const LiveQuote &first = service->sessionQuotes()[0];
    const LiveQuote &second = service->sessionQuotes()[1];
    EXPECT_EQ(first.startTimestamp, 0.0);
    EXPECT_EQ(first.endTimestamp, 30.0);
    EXPECT_EQ(second.startTimestamp, 5.0);
    EXPECT_EQ(second.endTimestamp, 45.0);
    EXPECT_EQ(db->fetchLiveQuotes(tab->sessionId())->size(), 2u);
}

} // namespace
} // namespace quillora
