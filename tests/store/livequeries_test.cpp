/*
 * Covers what the store keeps of live streams: sessions, their quotes, alerts, captures and
 * transcript segments, and the coverages that group sessions and own briefs. The tests check list
 * orders, which rows need a parent, what goes along when a session or coverage is deleted, and how
 * records left running are closed. A session's link to its coverage is loose: it may name a
 * coverage that has no row, and it outlives the coverage. Quotes, alerts, captures and segments,
 * by contrast, need their session, and briefs need their coverage. Small builders fill the fixed
 * fields, so each test states just the ids and times it depends on.
 */
#include "storefixture.h"

#include <sqlite3.h>

namespace quillora {
namespace {

class LiveQueriesTest : public test::StoreTest {
protected:
    // Builds an active stream with no end, no keywords and no segments. Without a coverageId it
    // belongs to no coverage.
    static LiveSession session(const QString &id, std::int64_t startedAt, std::optional<QString> coverageId = {})
    {
        return LiveSession{id, "Stream " + id, "https://example.invalid/" + id, LiveSessionState::Active, startedAt,
                           std::nullopt, 0, {}, startedAt, std::move(coverageId)};
    }
    static LiveQuote quote(const QString &id, const QString &sessionId, std::int64_t createdAt)
    {
        return LiveQuote{id, sessionId, "quote " + id, 1, 2, "Stream", "https://example.invalid", createdAt};
    }
    // The position in the stream and the creation time are separate arguments, so a test can make
    // the two orders disagree.
    static LiveAlert alert(const QString &id, const QString &sessionId, double at, std::int64_t createdAt)
    {
        return LiveAlert{id, sessionId, "rates", "rates rise " + id, at, createdAt};
    }
    static LiveCapture capture(const QString &id, const QString &sessionId, std::int64_t createdAt)
    {
        return LiveCapture{id, sessionId, "/live-captures/" + id + ".png", 3, "Stream", "https://example.invalid",
                           createdAt};
    }
    void addSession(const LiveSession &s) { ASSERT_TRUE(db->saveLiveSession(s).ok()); }
    // Copies the ids out, because callers often pass the content of a temporary result that is
    // gone once the full expression ends.
    static std::vector<QString> ids(const auto &records)
    {
        std::vector<QString> out;
        for (const auto &record : records)
            out.push_back(record.id);
        return out;
    }
};

TEST_F(LiveQueriesTest, SavingASessionInsertsItThenUpdatesTheSameRow)
{
    LiveSession s = session("s1", 100);
    // Quotes, a comma, a slash and non-ASCII letters would each expose a list that is joined or
    // escaped carelessly. They are compared after the read at the end.
    s.alertKeywords = {"rate \"cut\"", "a,b", "Zürich/Genève"};
    addSession(s);
    EXPECT_EQ(count("SELECT COUNT(*) FROM live_sessions WHERE endedAt IS NULL AND coverageId IS NULL"), 1);
    s.state = LiveSessionState::Ended;
    s.endedAt = 500;
    s.transcriptSegmentCount = 12;
    addSession(s);
    EXPECT_EQ(count("SELECT COUNT(*) FROM live_sessions"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM live_sessions WHERE state = 'ended' AND endedAt = 500"), 1);

    // No coverage c1 is ever saved in this test. The session is still accepted and can be found by
    // that id.
    s.coverageId = "c1";
    addSession(s);
    auto stored = db->fetchCoverageLiveSessions("c1");
    ASSERT_TRUE(stored.ok()) << qPrintable(stored.error().message);
    ASSERT_EQ(stored->size(), 1u);
    EXPECT_EQ(stored->front().alertKeywords, s.alertKeywords);
    EXPECT_EQ(stored->front().state, LiveSessionState::Ended);
    EXPECT_EQ(stored->front().endedAt, 500);
    EXPECT_EQ(stored->front().transcriptSegmentCount, 12);
}

TEST_F(LiveQueriesTest, KeywordsAndStatesHaveTheirStoredForms)
{
    addSession(session("s1", 1, QString("c")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM live_sessions WHERE alertKeywords = '[]' AND state = 'active'"), 1);

    struct Case {
        const char *state;
        const char *keywords;
        bool decodes;
    };
    // State names are matched with case, and keywords must be a JSON array of strings. Each
    // rejected row has one column wrong and the other valid, so it is clear which one made the
    // fetch fail.
    const Case cases[] = {
        {"paused", "[]", true},
        {"archived", "[\"a\"]", true},
        {"Active", "[]", false},
        {"stopped", "[]", false},
        {"ended", "[1]", false},
        {"ended", "{\"a\":1}", false},
        {"ended", "not json", false},
    };
    for (const Case &c : cases) {
        // Written directly, since the typed save could not store an unknown state or broken
        // keywords. Both columns are set each time, so no case inherits a value from the one
        // before.
        raw("UPDATE live_sessions SET state = ?, alertKeywords = ? WHERE id = 's1'", {QString(c.state), QString(c.keywords)});
        auto fetched = db->fetchCoverageLiveSessions("c");
        EXPECT_EQ(fetched.ok(), c.decodes) << c.state << " " << c.keywords;
    }
}

TEST_F(LiveQueriesTest, PerStreamRowsComeInTheirOrdersAndNeedTheirSession)
{
    addSession(session("s1", 1));
    addSession(session("s2", 2));
    // Position and creation time run in opposite directions: a-late is at 90 but created first,
    // a-early is at 10 but created second. Getting a-early first shows that one stream's alerts
    // are sorted by position.
    ASSERT_TRUE(db->insertLiveAlert(alert("a-late", "s1", 90, 1)).ok());
    ASSERT_TRUE(db->insertLiveAlert(alert("a-early", "s1", 10, 2)).ok());
    ASSERT_TRUE(db->insertLiveAlert(alert("other", "s2", 5, 3)).ok());
    EXPECT_EQ(ids(*db->fetchLiveAlerts("s1")), (std::vector<QString>{"a-early", "a-late"}));

    // Inserted newest first, so the expected order cannot come from insertion order. The captures
    // below do the same.
    ASSERT_TRUE(db->insertLiveQuote(quote("q2", "s1", 20)).ok());
    ASSERT_TRUE(db->insertLiveQuote(quote("q1", "s1", 10)).ok());
    EXPECT_EQ(ids(*db->fetchLiveQuotes("s1")), (std::vector<QString>{"q1", "q2"}));
    ASSERT_TRUE(db->insertLiveCapture(capture("k2", "s1", 20)).ok());
    ASSERT_TRUE(db->insertLiveCapture(capture("k1", "s1", 10)).ok());
    EXPECT_EQ(ids(*db->fetchLiveCaptures("s1")), (std::vector<QString>{"k1", "k2"}));

    // The extended SQLite code is checked, so a failure for some other reason, such as a duplicate
    // id, would not pass.
    auto orphanQuote = db->insertLiveQuote(quote("q9", "no-session", 1));
    ASSERT_FALSE(orphanQuote.ok());
    EXPECT_EQ(orphanQuote.error().sqliteCode, SQLITE_CONSTRAINT_FOREIGNKEY);
    EXPECT_EQ(db->insertLiveAlert(alert("a9", "no-session", 1, 1)).error().sqliteCode, SQLITE_CONSTRAINT_FOREIGNKEY);
    EXPECT_EQ(db->insertLiveCapture(capture("k9", "no-session", 1)).error().sqliteCode, SQLITE_CONSTRAINT_FOREIGNKEY);

    // The result is the number of rows removed. Deleting the same quote again gives 0 and is not
    // an error.
    EXPECT_EQ(*db->deleteLiveQuote("q1"), 1);
    EXPECT_EQ(*db->deleteLiveQuote("q1"), 0);
    EXPECT_EQ(*db->deleteLiveCapture("k1"), 1);
    EXPECT_EQ(*db->deleteLiveCapture("unknown"), 0);
    EXPECT_EQ(ids(*db->fetchLiveQuotes("s1")), (std::vector<QString>{"q2"}));
}

TEST_F(LiveQueriesTest, CoverageListsMergeItsStreamsInCreationOrder)
{
    ASSERT_TRUE(db->saveCoverageSession({"c1", "Election night", 100, std::nullopt, 100}).ok());
    ASSERT_TRUE(db->saveCoverageSession({"c2", "Later", 200, std::nullopt, 200}).ok());
    // The stream that starts later is saved first, so the expected list has to come from sorting
    // by time. The streams "elsewhere" and "alone" must stay out of c1's lists.
    addSession(session("late-start", 50, QString("c1")));
    addSession(session("early-start", 10, QString("c1")));
    addSession(session("elsewhere", 5, QString("c2")));
    addSession(session("alone", 1));
    ASSERT_TRUE(db->insertLiveQuote(quote("q3", "late-start", 30)).ok());
    ASSERT_TRUE(db->insertLiveQuote(quote("q1", "early-start", 10)).ok());
    ASSERT_TRUE(db->insertLiveQuote(quote("q2", "late-start", 20)).ok());
    ASSERT_TRUE(db->insertLiveQuote(quote("qx", "elsewhere", 15)).ok());
    // k2 belongs to the stream that started first but was created after k1. A list that went
    // stream by stream would put k2 first, so this pair proves that the rows are merged.
    ASSERT_TRUE(db->insertLiveCapture(capture("k2", "early-start", 2)).ok());
    ASSERT_TRUE(db->insertLiveCapture(capture("k1", "late-start", 1)).ok());
    // Across a coverage, alerts go by creation time and not by position as within one stream: a1
    // sits at 99 but was created at 10, so it comes before a2, which sits at 1 and was created at
    // 20.
    ASSERT_TRUE(db->insertLiveAlert(alert("a2", "early-start", 1, 20)).ok());
    ASSERT_TRUE(db->insertLiveAlert(alert("a1", "late-start", 99, 10)).ok());

    // Coverages are listed newest first, the reverse of the streams inside them.
    EXPECT_EQ(ids(*db->fetchAllCoverageSessions()), (std::vector<QString>{"c2", "c1"}));
    EXPECT_EQ(ids(*db->fetchCoverageLiveSessions("c1")), (std::vector<QString>{"early-start", "late-start"}));
    EXPECT_EQ(ids(*db->fetchCoverageQuotes("c1")), (std::vector<QString>{"q1", "q2", "q3"}));
    EXPECT_EQ(ids(*db->fetchCoverageCaptures("c1")), (std::vector<QString>{"k1", "k2"}));
    EXPECT_EQ(ids(*db->fetchCoverageAlerts("c1")), (std::vector<QString>{"a1", "a2"}));
    EXPECT_TRUE(db->fetchCoverageQuotes("none")->empty());
}

TEST_F(LiveQueriesTest, DeletingACoverageRemovesItsBriefsAndKeepsItsStreams)
{
    ASSERT_TRUE(db->saveCoverageSession({"c1", "Night", 100, std::nullopt, 100}).ok());
    addSession(session("s1", 10, QString("c1")));
    ASSERT_TRUE(db->insertLiveQuote(quote("q1", "s1", 1)).ok());
    ASSERT_TRUE(db->saveCoverageBrief({"b1", "c1", "# Old", "Anthropic", 10}).ok());
    ASSERT_TRUE(db->saveCoverageBrief({"b2", "c1", "# New", "OpenAI", 20}).ok());
    // Saving b1 again replaces its text in place. Its time stays 10, so it still sorts behind b2,
    // which has 20.
    ASSERT_TRUE(db->saveCoverageBrief({"b1", "c1", "# Old, revised", "Anthropic", 10}).ok());
    auto briefs = *db->fetchCoverageBriefs("c1");
    EXPECT_EQ(ids(briefs), (std::vector<QString>{"b2", "b1"}));
    EXPECT_EQ(briefs[1].bodyMarkdown, "# Old, revised");
    // A brief cannot exist without its coverage, whereas a session can.
    EXPECT_EQ(db->saveCoverageBrief({"b3", "no-coverage", "x", "p", 1}).error().sqliteCode, SQLITE_CONSTRAINT_FOREIGNKEY);

    EXPECT_EQ(*db->deleteCoverageSession("c1"), 1);
    EXPECT_EQ(*db->deleteCoverageSession("c1"), 0);
    EXPECT_TRUE(db->fetchCoverageBriefs("c1")->empty());
    // The stream keeps the id of the deleted coverage, which is why this lookup still finds it and
    // its quote is untouched.
    auto streams = *db->fetchCoverageLiveSessions("c1");
    ASSERT_EQ(ids(streams), (std::vector<QString>{"s1"}));
    EXPECT_EQ(streams[0].coverageId, QStringLiteral("c1"));
    EXPECT_EQ(db->fetchLiveQuotes("s1")->size(), 1u);
}

TEST_F(LiveQueriesTest, DeletingACoveragesStreamsTakesTheirRowsAndLeavesOtherStreams)
{
    // Neither coverage has a row here, so the delete has to work from the coverageId stored on the
    // streams.
    addSession(session("s1", 1, QString("c1")));
    addSession(session("s2", 2, QString("c1")));
    addSession(session("other", 3, QString("c2")));
    addSession(session("alone", 4));
    ASSERT_TRUE(db->insertLiveQuote(quote("q1", "s1", 1)).ok());
    ASSERT_TRUE(db->insertLiveAlert(alert("a1", "s2", 1, 1)).ok());
    ASSERT_TRUE(db->insertLiveCapture(capture("k1", "s2", 1)).ok());
    ASSERT_TRUE(db->insertTranscriptSegments({{"t1", "s1", 5, 10, "live words", 1}}).ok());
    ASSERT_TRUE(db->insertTranscriptSegments({{"t2", "other", 0, 5, "other stream", 1}}).ok());

    // The function takes the connection of the running write, so a caller can put it in one write
    // together with other steps.
    auto deleted = db->dbQueue().write([](Connection &c) { return AppDatabase::deleteCoverageLiveSessions(c, "c1"); });

    ASSERT_TRUE(deleted.ok()) << qPrintable(deleted.error().message);
    EXPECT_EQ(*deleted, 2) << "the streams alone are counted, not what went with them";
    EXPECT_EQ(count("SELECT COUNT(*) FROM live_sessions"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM live_quotes") + count("SELECT COUNT(*) FROM live_alerts")
                  + count("SELECT COUNT(*) FROM live_captures"),
              0);
    // The deleted stream's words must also disappear from search, not just from the segment table.
    EXPECT_EQ(ids(*db->searchTranscriptSegments("live")), std::vector<QString>{});
    EXPECT_EQ(ids(*db->fetchTranscriptSegments("other")), (std::vector<QString>{"t2"}));
}

TEST_F(LiveQueriesTest, ASessionsRowsIncludingItsTranscriptGoWithIt)
{
    addSession(session("s1", 1));
    addSession(session("s2", 2));
    ASSERT_TRUE(db->insertLiveAlert(alert("a1", "s1", 1, 1)).ok());
    ASSERT_TRUE(db->insertLiveQuote(quote("q1", "s1", 1)).ok());
    ASSERT_TRUE(db->insertLiveCapture(capture("k1", "s1", 1)).ok());
    ASSERT_TRUE(db->insertTranscriptSegments({{"t1", "s1", 5, 10, "live words", 1}}).ok());
    ASSERT_TRUE(db->insertTranscriptSegments({{"t2", "s2", 0, 5, "other stream", 1}}).ok());
    EXPECT_EQ(ids(*db->fetchTranscriptSegments("s1")), (std::vector<QString>{"t1"}));
    EXPECT_TRUE(*db->hasTranscript("s1"));

    // A plain SQL delete bypasses the store's methods, so the removal of the dependent rows has to
    // come from the schema itself.
    raw("DELETE FROM live_sessions WHERE id = 's1'");
    EXPECT_EQ(count("SELECT COUNT(*) FROM live_alerts") + count("SELECT COUNT(*) FROM live_quotes")
                  + count("SELECT COUNT(*) FROM live_captures"),
              0);
    EXPECT_TRUE(db->fetchTranscriptSegments("s1")->empty());
    EXPECT_EQ(db->fetchTranscriptSegments("s2")->size(), 1u);
}

TEST_F(LiveQueriesTest, LiveAndVideoSegmentsAreKeptApartAndAListIsStillAllOrNothing)
{
    addVideo("v1");
    addSession(session("s1", 1));
    // One list may mix both kinds. The second field decides the table: v1 is a video and s1 a live
    // session, so the rows part ways.
    ASSERT_TRUE(db->insertTranscriptSegments({{"v-a", "v1", 0, 1, "video", 1}, {"l-a", "s1", 0, 1, "live", 1}}).ok());
    EXPECT_EQ(count("SELECT COUNT(*) FROM transcript_segments WHERE id = 'v-a'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM live_transcript_segments WHERE id = 'l-a'"), 1);

    // The first segment is valid and the second names neither a video nor a session. The count
    // below stays at 1, so l-b was rolled back with it.
    auto failed = db->insertTranscriptSegments({{"l-b", "s1", 1, 2, "kept?", 1}, {"x", "nowhere", 0, 1, "", 1}});
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().sqliteCode, SQLITE_CONSTRAINT_FOREIGNKEY);
    EXPECT_EQ(count("SELECT COUNT(*) FROM live_transcript_segments"), 1);
}

TEST_F(LiveQueriesTest, WhatAGoneProcessLeftRunningEndsAtItsLastStoredActivity)
{
    // GIVEN streams of a coverage left running, each with its newest row of another kind
    ASSERT_TRUE(db->saveCoverageSession({"c1", "Night", 100, std::nullopt, 100}).ok());
    ASSERT_TRUE(db->saveCoverageSession({"c2", "Quiet", 300, std::nullopt, 300}).ok());
    ASSERT_TRUE(db->saveCoverageSession({"c3", "Done", 50, 60, 50}).ok());
    addSession(session("nothing", 100, QString("c1")));
    addSession(session("words", 110, QString("c1")));
    addSession(session("alerted", 120, QString("c1")));
    addSession(session("quoted", 130));
    addSession(session("captured", 140));
    // A paused stream counts as left running too. It has no rows, so it ends at its own start,
    // 150.
    LiveSession paused = session("paused", 150);
    paused.state = LiveSessionState::Paused;
    addSession(paused);
    // Already ended, so it must keep 170 and stay out of the count.
    LiveSession ended = session("ended", 160, QString("c1"));
    ended.state = LiveSessionState::Ended;
    ended.endedAt = 170;
    addSession(ended);
    // What matters is the creation time in the last field, 900 for the later segment, and not its
    // offsets 5 and 10 within the stream.
    ASSERT_TRUE(db->insertTranscriptSegments({{"t1", "words", 0, 5, "early", 111}, {"t2", "words", 5, 10, "late", 900}})
                    .ok());
    // This stream has two kinds of rows, an alert at 950 and a segment at 940. The newest across
    // kinds wins, so it ends at 950.
    ASSERT_TRUE(db->insertLiveAlert(alert("a1", "alerted", 5, 950)).ok());
    ASSERT_TRUE(db->insertTranscriptSegments({{"t3", "alerted", 0, 5, "words", 940}}).ok());
    ASSERT_TRUE(db->insertLiveQuote(quote("q1", "quoted", 400)).ok());
    ASSERT_TRUE(db->insertLiveCapture(capture("k1", "captured", 500)).ok());
    // c2 has no streams, so its brief is its only activity after the start and moves its end from
    // 300 to 640.
    ASSERT_TRUE(db->saveCoverageBrief({"b1", "c2", "# Brief", "Fake", 640}).ok());

    // WHEN the next process starts
    const auto result = db->endLeftoverLiveRecords();
    ASSERT_TRUE(result.ok()) << qPrintable(result.error().message);
    // Six sessions were active or paused: the seven saved, less "ended". Of the three coverages,
    // c3 already had an end.
    EXPECT_EQ(result->sessions, 6);
    EXPECT_EQ(result->coverages, 2);

    // THEN each ends at its last activity, and a coverage no earlier than its last stream
    const struct {
        const char *id;
        std::int64_t endedAt;
    } sessions[] = {
        {"nothing", 100}, {"words", 900}, {"alerted", 950}, {"quoted", 400},
        {"captured", 500}, {"paused", 150}, {"ended", 170},
    };
    for (const auto &c : sessions) {
        SCOPED_TRACE(c.id);
        // Id, state and end time are matched in one query, so a count of 1 means that they hold
        // for the same row.
        EXPECT_EQ(count("SELECT COUNT(*) FROM live_sessions WHERE id = ? AND state = 'ended' AND endedAt = ?",
                        {QString::fromUtf8(c.id), c.endedAt}),
                  1);
    }
    // c1 takes the latest end among its streams, 100, 900, 950 and 170, which is 950. The end of
    // c3 stays at 60.
    const struct {
        const char *id;
        std::int64_t endedAt;
    } coverages[] = {{"c1", 950}, {"c2", 640}, {"c3", 60}};
    for (const auto &c : coverages) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(count("SELECT COUNT(*) FROM coverage_sessions WHERE id = ? AND endedAt = ?",
                        {QString::fromUtf8(c.id), c.endedAt}),
                  1);
    }

    // A second start finds nothing left.
    const auto again = db->endLeftoverLiveRecords();
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->sessions, 0);
    EXPECT_EQ(again->coverages, 0);
}

TEST_F(LiveQueriesTest, EndingOneCoverageEndsItsStreamsAndNothingElse)
{
    ASSERT_TRUE(db->saveCoverageSession({"c1", "Night", 100, std::nullopt, 100}).ok());
    ASSERT_TRUE(db->saveCoverageSession({"c2", "Other", 100, std::nullopt, 100}).ok());
    addSession(session("mine", 100, QString("c1")));
    addSession(session("theirs", 100, QString("c2")));
    addSession(session("loose", 100));
    // The quote is newer than the start of both the stream and the coverage, so 420 must become
    // the end of both.
    ASSERT_TRUE(db->insertLiveQuote(quote("q1", "mine", 420)).ok());

    // Like deleteCoverageLiveSessions, this runs on the caller's connection inside a write, and it
    // reports sessions and coverages separately.
    const auto result = db->dbQueue().write([](Connection &c) { return AppDatabase::endCoverageAtLastActivity(c, "c1"); });
    ASSERT_TRUE(result.ok()) << qPrintable(result.error().message);
    EXPECT_EQ(result->sessions, 1);
    EXPECT_EQ(result->coverages, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM live_sessions WHERE id = 'mine' AND state = 'ended' AND endedAt = 420"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM coverage_sessions WHERE id = 'c1' AND endedAt = 420"), 1);
    // The two still active are "theirs", which belongs to c2, and "loose", which has no coverage.
    // The one coverage still open is c2.
    EXPECT_EQ(count("SELECT COUNT(*) FROM live_sessions WHERE state = 'active'"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM coverage_sessions WHERE endedAt IS NULL"), 1);
}

TEST(CoverageSessionJson, LeavesOutEndedAtWhileRunning)
{
    // An absent end drops the key instead of writing null. Once set, endedAt takes its
    // alphabetical place between createdAt and id.
    auto running = toJsonText(CoverageSession{"C", "Night", 10, std::nullopt, 11});
    ASSERT_TRUE(running.ok());
    EXPECT_EQ(*running, QStringLiteral(R"({"createdAt":11,"id":"C","name":"Night","startedAt":10})"));
    auto ended = toJsonText(CoverageSession{"C", "Night", 10, 99, 11});
    EXPECT_EQ(*ended, QStringLiteral(R"({"createdAt":11,"endedAt":99,"id":"C","name":"Night","startedAt":10})"));
    // The round trip shows that the end time written as text is read back as the same number.
    auto back = fromJsonText<CoverageSession>(*ended);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->endedAt, 99);
}

} // namespace
} // namespace quillora
