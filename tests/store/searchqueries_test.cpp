/*
 * Checks the full-text searches over notes, transcript segments, live quotes and live alerts
 * against a real database. The fixture plants video v1 and live session s1 first, because the rows
 * added later name one of them as their source. Tests then write rows through the database's
 * methods or raw SQL, search, and compare the ids that come back. Together they pin down the query
 * syntax, the error for malformed text, the index following row changes, and the ranking across
 * video and live segments.
 */
#include "storefixture.h"

namespace quillora {
namespace {

class SearchQueriesTest : public test::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        addVideo("v1");
        ASSERT_TRUE(db->saveLiveSession({"s1", "Central Bank Hearing", "https://example.invalid/live", LiveSessionState::Active,
                                         1, std::nullopt, 0, {"inflation"}, 1, std::nullopt})
                        .ok());
    }
    // A failed search is recorded as a test failure and yields an empty list, so a caller that
    // expects no hits still fails when the query itself broke.
    template <typename R>
    static std::vector<QString> idsOf(const Result<std::vector<R>, StoreError> &result)
    {
        EXPECT_TRUE(result.ok()) << (result.ok() ? "" : qPrintable(result.error().message));
        std::vector<QString> out;
        if (result.ok())
            for (const R &record : *result)
                out.push_back(record.id);
        return out;
    }
    void addNote(const QString &id, const QString &body)
    {
        ASSERT_TRUE(db->insertNote({id, "v1", 0, body, 1, 1}).ok());
    }
};

using Ids = std::vector<QString>;

TEST_F(SearchQueriesTest, NotesMatchWholeWordsAndPrefixesOfTheLastWordIgnoringCase)
{
    addNote("n1", "Gradient descent converges");
    addNote("n2", "Café au lait");
    struct Case {
        const char *text;
        Ids hits;
    };
    // Only the last word is open-ended: "descent conv" finds "converges", while "ent" finds
    // nothing because it sits inside "Gradient" and "descent", not at their start. "gradient NOT
    // desc" comes back empty since the prefix "desc" matches the same note and excludes it. "cafe"
    // has to find "Café", so accents are ignored as well as case.
    const Case cases[] = {
        {"gradient", {"n1"}}, {"GRAD", {"n1"}},        {"descent conv", {"n1"}}, {"converges", {"n1"}},
        {"ent", {}},          {"cafe", {"n2"}},        {"lait OR desc", {"n2", "n1"}},
        {"gradient NOT desc", {}}, {"body: conv", {"n1"}},
    };
    for (const Case &c : cases) {
        auto hits = idsOf(db->searchNotes(c.text));
        // Both sides are sorted because the order of hits is not under test here.
        std::sort(hits.begin(), hits.end());
        Ids expected = c.hits;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(hits, expected) << c.text;
    }
}

TEST_F(SearchQueriesTest, InvalidQueryTextFailsWithSqlitesErrorAndEmptyTablesGiveNothing)
{
    // A search of an empty table has to succeed with no hits; idsOf would report an error as a
    // failure.
    EXPECT_TRUE(idsOf(db->searchNotes("anything")).empty());
    EXPECT_TRUE(idsOf(db->searchTranscriptSegments("anything")).empty());
    EXPECT_TRUE(idsOf(db->searchLiveQuotes("anything")).empty());
    EXPECT_TRUE(idsOf(db->searchLiveAlerts("anything")).empty());
    addNote("n1", "a \"quoted\" word");
    // In turn: an unclosed quote, an operator without operands, a column that does not exist, and
    // an unclosed parenthesis.
    for (const char *text : {"\"", "AND", "nosuchcolumn: word", "(word"}) {
        auto hits = db->searchNotes(text);
        ASSERT_FALSE(hits.ok()) << text;
        EXPECT_EQ(hits.error().kind, StoreError::Kind::Sqlite) << text;
    }
    // Text that would break SQL is only ever a bound match expression.
    EXPECT_FALSE(db->searchNotes("'; DROP TABLE notes; --").ok());
    // count gives -1 when the read fails, so 1 shows that both the table and its row are still
    // there.
    EXPECT_EQ(count("SELECT COUNT(*) FROM notes"), 1);
}

TEST_F(SearchQueriesTest, EverySearchFollowsInsertUpdateAndDelete)
{
    addNote("n1", "eigenvalue decomposition");
    EXPECT_EQ(idsOf(db->searchNotes("eigen")), (Ids{"n1"}));
    // An edit must remove the old words from the index as well as add the new ones, so both are
    // searched.
    ASSERT_TRUE(db->updateNoteBody("n1", "singular values").ok());
    EXPECT_TRUE(idsOf(db->searchNotes("eigen")).empty());
    EXPECT_EQ(idsOf(db->searchNotes("singular")), (Ids{"n1"}));
    ASSERT_TRUE(*db->deleteNote("n1"));
    EXPECT_TRUE(idsOf(db->searchNotes("singular")).empty());

    ASSERT_TRUE(db->insertTranscriptSegments({{"t1", "v1", 0, 1, "backpropagation explained", 1}}).ok());
    EXPECT_EQ(idsOf(db->searchTranscriptSegments("backprop")), (Ids{"t1"}));
    ASSERT_TRUE(db->deleteTranscriptSegments("v1").ok());
    EXPECT_TRUE(idsOf(db->searchTranscriptSegments("backprop")).empty());

    LiveQuote quote{"q1", "s1", "rates will hold", 1, 2, "Evening Briefing", "https://example.invalid", 1};
    ASSERT_TRUE(db->insertLiveQuote(quote).ok());
    EXPECT_EQ(idsOf(db->searchLiveQuotes("hold")), (Ids{"q1"}));
    // "evening" occurs only in the stream title, so the title is searched along with the quote
    // text. The column filters confirm it: the title filter finds the quote and the text filter
    // does not.
    EXPECT_EQ(idsOf(db->searchLiveQuotes("evening")), (Ids{"q1"}));
    EXPECT_EQ(idsOf(db->searchLiveQuotes("streamTitle: brief")), (Ids{"q1"}));
    EXPECT_TRUE(idsOf(db->searchLiveQuotes("text: evening")).empty());
    EXPECT_EQ(*db->deleteLiveQuote("q1"), 1);
    EXPECT_TRUE(idsOf(db->searchLiveQuotes("hold")).empty());

    ASSERT_TRUE(db->insertLiveAlert({"a1", "s1", "inflation", "core prices are sticky", 5, 1}).ok());
    EXPECT_EQ(idsOf(db->searchLiveAlerts("inflat")), (Ids{"a1"}));
    EXPECT_EQ(idsOf(db->searchLiveAlerts("sticky")), (Ids{"a1"}));
    // Raw SQL goes past the record methods, so the index has to follow changes to the table
    // itself, whoever makes them.
    raw("UPDATE live_alerts SET matchedText = 'wages grow' WHERE id = 'a1'");
    EXPECT_TRUE(idsOf(db->searchLiveAlerts("sticky")).empty());
    EXPECT_EQ(idsOf(db->searchLiveAlerts("wages")), (Ids{"a1"}));
    raw("DELETE FROM live_alerts");
    EXPECT_TRUE(idsOf(db->searchLiveAlerts("wages")).empty());
}

TEST_F(SearchQueriesTest, TranscriptSearchRanksVideoAndLiveSegmentsTogether)
{
    ASSERT_TRUE(db->insertTranscriptSegments({{"video-weak", "v1", 0, 1,
                                               "a long passage that mentions tariffs once among many other words", 1},
                                              {"video-none", "v1", 1, 2, "nothing relevant", 1}})
                    .ok());
    // Inserted last but expected first: three occurrences in a short text outrank one in a long
    // passage, so insertion order cannot produce the expected result by chance.
    ASSERT_TRUE(db->insertTranscriptSegments({{"live-strong", "s1", 0, 5, "tariffs tariffs tariffs", 1}}).ok());
    auto hits = db->searchTranscriptSegments("tariff");
    ASSERT_TRUE(hits.ok()) << qPrintable(hits.error().message);
    ASSERT_EQ(idsOf(hits), (Ids{"live-strong", "video-weak"}));
    EXPECT_EQ((*hits)[0].videoId, "s1");
    EXPECT_EQ((*hits)[0].text, "tariffs tariffs tariffs");

    // The search page names a live hit by its session.
    EXPECT_EQ(*db->fetchSourceTitle((*hits)[0].videoId), QStringLiteral("Central Bank Hearing"));
    EXPECT_EQ(*db->fetchSourceTitle("v1"), QStringLiteral("v1.mp4"));
    // An unknown source is a successful lookup with no title, not an error.
    EXPECT_FALSE(db->fetchSourceTitle("unknown")->has_value());
    EXPECT_FALSE(db->searchTranscriptSegments("\"").ok());
}

} // namespace
} // namespace quillora
