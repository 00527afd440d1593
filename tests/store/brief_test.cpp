/*
 * Pins down how briefs and their parts move between JSON, C++ values and the briefs table. The
 * first group decodes AI replies, where a bad field falls back to a default and a bad list becomes
 * empty, and checks the JSON written for single elements. The second group saves, replaces,
 * fetches and deletes whole briefs, often reading the raw columns so that the stored format is
 * tested apart from the decoder. The two groups differ on purpose-built damage: a list that a
 * reply would merely lose makes a stored brief fail to load.
 */
#include "store/brief.h"
#include "store/storefixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillora {
namespace {

// The text must be valid JSON, as the parser throws otherwise. A failed decode is recorded as a
// test failure and yields an empty extraction, so callers assert the list sizes before they index
// into them.
SegmentExtraction extraction(const char *reply)
{
    auto decoded = fromJson<SegmentExtraction>(nlohmann::json::parse(reply));
    EXPECT_TRUE(decoded.ok()) << qPrintable(decoded.error().message);
    return decoded.ok() ? *decoded : SegmentExtraction{};
}

// ---- tolerant decoding of AI replies ----

TEST(BriefParts, MessyReplyDecodesFieldByFieldWithDefaults)
{
    const SegmentExtraction e = extraction(R"({
        "claims": [
            {"text": "Water boils at 100 C", "type": "opinion", "timestampSeconds": "1:30"},
            {"Text": "capital T is another key", "type": 7, "timestampSeconds": true},
            {"text": "empty type stays empty", "type": "", "timestampSeconds": null},
            {}
        ],
        "quotes": [
            {"text": "Stay hungry", "speaker": 42, "timestampSeconds": 90},
            {"text": "Ship it", "speaker": "Ada", "timestampSeconds": {"at": 3}}
        ],
        "entities": [
            {"name": "OpenAI", "type": "company", "context": "a lab", "timestampSeconds": " 01:02:03 "},
            {"name": 5, "context": ["x"], "timestampSeconds": [1]}
        ],
        "openQuestions": ["Why?", "How?"],
        "unknownKey": 1
    })");

    // All four claims survive, even the bare {}, because a faulty field costs only that field and
    // not its element.
    ASSERT_EQ(e.claims.size(), 4u);
    EXPECT_EQ(e.claims[0].text, "Water boils at 100 C");
    EXPECT_EQ(e.claims[0].type, "opinion");
    // Clock text becomes seconds: "1:30" is 1 * 60 + 30 = 90.
    EXPECT_EQ(e.claims[0].timestampSeconds, 90.0);
    // Keys are case-sensitive, so "Text" does not fill text. The number 7 is not turned into a
    // string either; type takes its default, and true does not count as a timestamp.
    EXPECT_EQ(e.claims[1].text, "");
    EXPECT_EQ(e.claims[1].type, "factual");
    EXPECT_FALSE(e.claims[1].timestampSeconds);
    EXPECT_EQ(e.claims[2].type, "");
    EXPECT_FALSE(e.claims[2].timestampSeconds);
    EXPECT_EQ(e.claims[3].text, "");
    EXPECT_EQ(e.claims[3].type, "factual");

    ASSERT_EQ(e.quotes.size(), 2u);
    // The number 42 is not converted to text. As speaker is optional, it ends up absent where a
    // required field would get a default.
    EXPECT_FALSE(e.quotes[0].speaker);
    EXPECT_EQ(e.quotes[0].timestampSeconds, 90.0);
    EXPECT_EQ(e.quotes[1].speaker, "Ada");
    EXPECT_FALSE(e.quotes[1].timestampSeconds);

    ASSERT_EQ(e.entities.size(), 2u);
    EXPECT_EQ(e.entities[0].name, "OpenAI");
    EXPECT_EQ(e.entities[0].type, "company");
    EXPECT_EQ(e.entities[0].context, "a lab");
    // Three parts are read as hours, minutes and seconds, with the surrounding blanks ignored: 1 *
    // 3600 + 2 * 60 + 3 = 3723.
    EXPECT_EQ(e.entities[0].timestampSeconds, 3723.0);
    EXPECT_EQ(e.entities[1].name, "");
    EXPECT_EQ(e.entities[1].type, "unknown");
    EXPECT_FALSE(e.entities[1].context);
    EXPECT_FALSE(e.entities[1].timestampSeconds);

    EXPECT_EQ(e.openQuestions, QStringList({"Why?", "How?"}));
}

TEST(BriefParts, OneBadElementEmptiesOnlyItsOwnList)
{
    const SegmentExtraction e = extraction(R"({
        "claims": [{"text": "a"}, "not an object", {"text": "b"}],
        "quotes": [{"text": "q"}],
        "entities": [{"name": "n"}],
        "openQuestions": ["kept?", 3]
    })");
    // The valid claims "a" and "b" go too: an element of the wrong kind discards its whole list
    // rather than being skipped, while the neighbouring lists keep their content.
    EXPECT_TRUE(e.claims.empty());
    EXPECT_EQ(e.quotes.size(), 1u);
    EXPECT_EQ(e.entities.size(), 1u);
    EXPECT_TRUE(e.openQuestions.isEmpty());

    // A list key holding an object, null or a string gives an empty list, and so does a key that
    // is absent, as openQuestions is here.
    const SegmentExtraction odd = extraction(R"({"claims": {"text": "a"}, "quotes": null, "entities": "x"})");
    EXPECT_TRUE(odd.claims.empty());
    EXPECT_TRUE(odd.quotes.empty());
    EXPECT_TRUE(odd.entities.empty());
    EXPECT_TRUE(odd.openQuestions.isEmpty());
}

TEST(BriefParts, ReplyOrElementThatIsNotAnObjectFails)
{
    // Tolerance stops at the outermost value: an array, a string, null or a number fails the
    // decode instead of producing an empty extraction. That lets a caller tell an unusable reply
    // from one with nothing in it.
    for (const char *reply : {R"([{"claims": []}])", R"("claims")", "null", "3"}) {
        SCOPED_TRACE(reply);
        EXPECT_FALSE(fromJson<SegmentExtraction>(nlohmann::json::parse(reply)).ok());
    }
    EXPECT_FALSE(fromJson<Flashcard>(nlohmann::json::parse(R"(["q", "a"])")).ok());
    // Decoded on its own, a vector accepts objects with missing or mistyped fields but fails as a
    // whole on an element that is not an object. Inside an extraction the same fault shows up as
    // an empty list.
    auto cards = fromJson<std::vector<Flashcard>>(nlohmann::json::parse(R"([{}, {"question": "Q", "answer": 1}])"));
    ASSERT_TRUE(cards.ok());
    ASSERT_EQ(cards->size(), 2u);
    EXPECT_EQ((*cards)[0].question, "");
    EXPECT_EQ((*cards)[1].question, "Q");
    EXPECT_EQ((*cards)[1].answer, "");
    EXPECT_FALSE(fromJson<std::vector<Flashcard>>(nlohmann::json::parse(R"([{}, 2])")).ok());
}

TEST(BriefParts, ElementsWriteSortedKeysAndLeaveAbsentOptionalsOut)
{
    struct Case {
        const char *name;
        // Holds the whole result rather than the text, so a failed encoding is reported in the
        // loop under its case name.
        Result<QString, StoreError> text;
        QString expected;
    };
    // A timestamp of 0.0 is a real position and must be written, whereas an absent one leaves its
    // key out altogether. Keys come in alphabetical order whatever the order of the struct's
    // fields.
    const Case cases[] = {
        {"claim without timestamp", toJsonText(BriefClaim{"c", "factual", std::nullopt}),
         R"({"text":"c","type":"factual"})"},
        {"claim at zero", toJsonText(BriefClaim{"c", "opinion", 0.0}),
         R"({"text":"c","timestampSeconds":0.0,"type":"opinion"})"},
        {"quote without speaker", toJsonText(BriefQuote{"q", std::nullopt, 1.5}), R"({"text":"q","timestampSeconds":1.5})"},
        {"full entity", toJsonText(BriefEntity{"n", "person", QStringLiteral("ctx"), 90.0}),
         R"({"context":"ctx","name":"n","timestampSeconds":90.0,"type":"person"})"},
        {"bare entity", toJsonText(BriefEntity{"n", "tool", std::nullopt, std::nullopt}), R"({"name":"n","type":"tool"})"},
        {"flashcard", toJsonText(Flashcard{"Q", "A"}), R"({"answer":"A","question":"Q"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.text.ok());
        EXPECT_EQ(*c.text, c.expected);
    }
}

// "inf" in a reply's clock text used to survive as an infinite timestamp, which no
// brief could then be written with.
TEST(BriefParts, NonFiniteClockTextIsAbsentSoTheElementStaysWritable)
{
    // "1e308:0" looks finite, but 1e308 minutes times 60 exceeds the largest double, about
    // 1.8e308, and becomes infinite. The check therefore has to look at the computed seconds and
    // not just at the parts of the text.
    const SegmentExtraction e = extraction(R"({"claims": [{"text": "a", "timestampSeconds": "inf"},
                                                          {"text": "b", "timestampSeconds": "1e308:0"}],
                                               "quotes": [{"text": "q", "timestampSeconds": "nan"}]})");
    ASSERT_EQ(e.claims.size(), 2u);
    EXPECT_FALSE(e.claims[0].timestampSeconds);
    EXPECT_FALSE(e.claims[1].timestampSeconds);
    ASSERT_EQ(e.quotes.size(), 1u);
    EXPECT_FALSE(e.quotes[0].timestampSeconds);
    EXPECT_TRUE(toJsonText(e.claims).ok());
}

// ---- the stored brief ----

class BriefStoreTest : public test::StoreTest {
protected:
    // The base set-up comes first because the videos are added to the store it prepares. Both
    // videos are needed, since a brief is refused when its video does not exist.
    void SetUp() override
    {
        StoreTest::SetUp();
        addVideo("v1");
        addVideo("v2");
    }

    // The values are picked to cover edge cases in one brief: optionals both set and absent, a
    // timestamp of exactly 0.0, an empty list, quotes and a slash inside text, and a letter
    // outside ASCII. Tests change single fields of the copy they get.
    static Brief sampleBrief(const QString &id, const QString &videoId)
    {
        Brief b;
        b.id = id;
        b.videoId = videoId;
        b.overview = "An overview with \"quotes\" and a/slash.";
        b.keyClaims = {{"Claim one", "factual", 12.5}, {"Claim two", "prediction", std::nullopt}};
        b.notableQuotes = {{"A quote", QStringLiteral("Ada"), std::nullopt}};
        b.topicMap = {"Intro", "Ärger"};
        b.entities = {{"OpenAI", "company", QStringLiteral("the lab"), 0.0}};
        b.readingList = {};
        b.openQuestions = {"Why?"};
        b.crossEpisodeNotes = std::nullopt;
        b.draftNote = QStringLiteral("# Note");
        b.flashcards = {{"Q?", "A."}};
        b.followUpQuestions = {"Next?"};
        b.createdAt = 1700000000;
        b.providerUsed = "Anthropic";
        return b;
    }

    QString column(const char *name, const QString &videoId)
    {
        auto found = db->dbQueue().read([&](Connection &c) {
            return c.fetchStrings("SELECT \"" + std::string(name) + "\" FROM briefs WHERE videoId = ?", {videoId});
        });
        EXPECT_TRUE(found.ok());
        return found.ok() && !found->empty() ? found->front() : QStringLiteral("<none>");
    }

    // Lets two briefs be compared as text. The result is dereferenced unchecked, so it must not be
    // given a brief that cannot be encoded, such as one with an infinite timestamp.
    static QString json(const Brief &brief) { return *toJsonText(brief); }
};

TEST_F(BriefStoreTest, SavedBriefKeepsItsValuesAndStoresCompactSortedLists)
{
    const Brief brief = sampleBrief("B1", "v1");
    ASSERT_TRUE(db->saveBrief(brief).ok());

    // Comparing the raw column fixes the stored format itself; a round trip alone would also pass
    // if writer and reader changed together. The second claim has no timestamp and so no such key.
    EXPECT_EQ(column("keyClaims", "v1"),
              R"([{"text":"Claim one","timestampSeconds":12.5,"type":"factual"},{"text":"Claim two","type":"prediction"}])");
    EXPECT_EQ(column("notableQuotes", "v1"), R"([{"speaker":"Ada","text":"A quote"}])");
    EXPECT_EQ(column("entities", "v1"), R"([{"context":"the lab","name":"OpenAI","timestampSeconds":0.0,"type":"company"}])");
    EXPECT_EQ(column("readingList", "v1"), "[]");
    EXPECT_EQ(column("flashcards", "v1"), R"([{"answer":"A.","question":"Q?"}])");
    // The absent note has to be an SQL NULL, not the JSON text "null".
    EXPECT_EQ(count("SELECT COUNT(*) FROM briefs WHERE crossEpisodeNotes IS NULL"), 1);

    auto fetched = db->fetchBrief("v1");
    ASSERT_TRUE(fetched.ok()) << qPrintable(fetched.error().message);
    ASSERT_TRUE(fetched->has_value());
    // Two layers are unwrapped: the result, which tells whether the read worked, and the optional
    // inside it, which tells whether the video has a brief.
    const Brief &back = **fetched;
    EXPECT_EQ(json(back), json(brief));
    EXPECT_FALSE(back.crossEpisodeNotes);
    EXPECT_EQ(back.draftNote, "# Note");
    EXPECT_FALSE(back.keyClaims[1].timestampSeconds);
    // Guards against zero being taken for absent: the timestamp must come back present and equal
    // to 0.0.
    ASSERT_TRUE(back.entities[0].timestampSeconds);
    EXPECT_EQ(*back.entities[0].timestampSeconds, 0.0);
    EXPECT_EQ(back.topicMap, QStringList({"Intro", "Ärger"}));
}

TEST_F(BriefStoreTest, OneBriefPerVideoAndSavingTheSameIdReplaces)
{
    ASSERT_TRUE(db->saveBrief(sampleBrief("B1", "v1")).ok());

    // A new id for a video that already has a brief is refused by the database, and the stored row
    // stays as it was. Changing to another id takes replaceBrief.
    Brief intruder = sampleBrief("B2", "v1");
    intruder.overview = "second";
    auto refused = db->saveBrief(intruder);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, StoreError::Kind::Sqlite);
    EXPECT_EQ(column("id", "v1"), "B1");
    EXPECT_EQ(column("overview", "v1"), sampleBrief("B1", "v1").overview);

    // With the same id the save overwrites the row. The cleared claims must come back empty, which
    // shows that nothing of the old list is merged in.
    Brief revised = sampleBrief("B1", "v1");
    revised.overview = "revised";
    revised.keyClaims.clear();
    ASSERT_TRUE(db->saveBrief(revised).ok());
    EXPECT_EQ(count("SELECT COUNT(*) FROM briefs"), 1);
    auto fetched = db->fetchBrief("v1");
    ASSERT_TRUE(fetched.ok() && fetched->has_value());
    EXPECT_EQ((*fetched)->overview, "revised");
    EXPECT_TRUE((*fetched)->keyClaims.empty());
}

TEST_F(BriefStoreTest, FetchDeleteAndListByVideo)
{
    // A video without a brief is a successful read with an empty optional, not an error.
    auto none = db->fetchBrief("v2");
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->has_value());

    ASSERT_TRUE(db->saveBrief(sampleBrief("B1", "v1")).ok());
    ASSERT_TRUE(db->saveBrief(sampleBrief("B2", "v2")).ok());
    auto all = db->fetchAllBriefs();
    ASSERT_TRUE(all.ok());
    EXPECT_EQ(all->size(), 2u);

    ASSERT_TRUE(db->deleteBrief("v1").ok());
    // Deleting again when the brief is already gone still succeeds, so callers need not check for
    // it first.
    ASSERT_TRUE(db->deleteBrief("v1").ok());
    EXPECT_FALSE(db->fetchBrief("v1")->has_value());
    EXPECT_TRUE(db->fetchBrief("v2")->has_value());
}

TEST_F(BriefStoreTest, ReplacingGivesTheVideoTheNewBriefOrKeepsTheOldOne)
{
    ASSERT_TRUE(db->saveBrief(sampleBrief("B1", "v1")).ok());
    ASSERT_TRUE(db->saveBrief(sampleBrief("B2", "v2")).ok());

    // An insert that fails (the id is v2's) rolls the delete back with it.
    Brief clash = sampleBrief("B2", "v1");
    clash.overview = "clash";
    ASSERT_FALSE(db->replaceBrief(clash).ok());
    EXPECT_EQ(column("id", "v1"), "B1");
    EXPECT_EQ(column("overview", "v2"), sampleBrief("B2", "v2").overview);

    // The id B3 is new while v1 still has B1, the very combination saveBrief refuses. Here the old
    // row makes way, leaving one brief for the video.
    Brief fresh = sampleBrief("B3", "v1");
    fresh.overview = "fresh";
    ASSERT_TRUE(db->replaceBrief(fresh).ok());
    EXPECT_EQ(count("SELECT COUNT(*) FROM briefs WHERE videoId = 'v1'"), 1);
    EXPECT_EQ(column("id", "v1"), "B3");
    EXPECT_EQ(column("overview", "v1"), "fresh");
    EXPECT_EQ(column("id", "v2"), "B2");

    // A video with no stored brief simply gets one.
    raw("DELETE FROM briefs WHERE videoId = 'v2'");
    ASSERT_TRUE(db->replaceBrief(sampleBrief("B4", "v2")).ok());
    EXPECT_EQ(column("id", "v2"), "B4");
}

TEST_F(BriefStoreTest, BriefOfAMissingVideoIsRefused)
{
    // The set-up adds only v1 and v2, so this id matches no video. The count confirms that the
    // refused save left no row behind.
    EXPECT_FALSE(db->saveBrief(sampleBrief("B1", "no-such-video")).ok());
    EXPECT_EQ(count("SELECT COUNT(*) FROM briefs"), 0);
}

TEST_F(BriefStoreTest, NonFiniteTimestampFailsTheSaveAndKeepsTheStoredBrief)
{
    ASSERT_TRUE(db->saveBrief(sampleBrief("B1", "v1")).ok());
    Brief broken = sampleBrief("B1", "v1");
    broken.overview = "broken";
    // JSON has no number for infinity, so this one field makes the entire brief impossible to
    // write.
    broken.notableQuotes[0].timestampSeconds = std::numeric_limits<double>::infinity();
    auto saved = db->saveBrief(broken);
    ASSERT_FALSE(saved.ok());
    // The kind sets a value that cannot be encoded apart from a refusal by the database, which is
    // reported as Sqlite in the duplicate test above.
    EXPECT_EQ(saved.error().kind, StoreError::Kind::InvalidValue);
    EXPECT_EQ(column("overview", "v1"), sampleBrief("B1", "v1").overview);
}

TEST_F(BriefStoreTest, DamagedStoredBriefFailsToDecodeAndIsNotRepaired)
{
    struct Case {
        const char *name;
        const char *sql;
        SqlValue value;
    };
    // Each case damages one column of an otherwise good row. The list cases cover text that does
    // not parse, JSON of the wrong kind and a wrong element among good ones; the last two put the
    // wrong SQL type into plain columns.
    const Case cases[] = {
        {"empty list text", "UPDATE briefs SET keyClaims = ?", QString("")},
        {"JSON null", "UPDATE briefs SET notableQuotes = ?", QString("null")},
        {"not JSON", "UPDATE briefs SET entities = ?", QString("[{\"name\":")},
        {"an object, not an array", "UPDATE briefs SET flashcards = ?", QString("{\"question\":\"q\"}")},
        {"an element that is not an object", "UPDATE briefs SET keyClaims = ?", QString("[{\"text\":\"a\"},\"b\"]")},
        {"a number among texts", "UPDATE briefs SET topicMap = ?", QString("[\"a\",2]")},
        // The column's text affinity turns the integer into the text "0", a JSON number.
        {"list stored as a number", "UPDATE briefs SET readingList = ?", std::int64_t(0)},
        {"createdAt as text", "UPDATE briefs SET createdAt = ?", QString("yesterday")},
        {"overview as a blob", "UPDATE briefs SET overview = ?", QByteArray("overview")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a freshly saved brief, so damage from the previous one cannot
        // cause the failure being tested.
        raw("DELETE FROM briefs");
        ASSERT_TRUE(db->saveBrief(sampleBrief("B1", "v1")).ok());
        raw(c.sql, {c.value});

        auto fetched = db->fetchBrief("v1");
        // Stored data is held to a stricter rule than replies: a broken list is an error, because
        // loading it as empty would hide the loss and a later save could make it permanent.
        ASSERT_FALSE(fetched.ok());
        EXPECT_EQ(fetched.error().kind, StoreError::Kind::Decoding);
        // One damaged row makes the listing of all briefs fail rather than being left out of it.
        EXPECT_FALSE(db->fetchAllBriefs().ok());
        // The failed reads must not have removed the row.
        EXPECT_EQ(count("SELECT COUNT(*) FROM briefs"), 1);
    }
}

TEST_F(BriefStoreTest, StoredElementsDecodeTolerantlyLikeReplies)
{
    ASSERT_TRUE(db->saveBrief(sampleBrief("B1", "v1")).ok());
    // Strictness applies to the list and the kind of its elements, not to the fields inside them:
    // {} is accepted with its defaults, and "2:00" is read as 2 * 60 = 120 seconds. The update has
    // no WHERE clause, which is fine with a single brief in the table.
    raw("UPDATE briefs SET keyClaims = ?, entities = ?, flashcards = ?",
        {QString(R"([{}, {"text": "t", "timestampSeconds": "2:00"}])"), QString("[{}]"), QString("[]")});
    auto fetched = db->fetchBrief("v1");
    ASSERT_TRUE(fetched.ok()) << qPrintable(fetched.error().message);
    const Brief &b = **fetched;
    ASSERT_EQ(b.keyClaims.size(), 2u);
    EXPECT_EQ(b.keyClaims[0].type, "factual");
    EXPECT_EQ(b.keyClaims[1].timestampSeconds, 120.0);
    ASSERT_EQ(b.entities.size(), 1u);
    EXPECT_EQ(b.entities[0].type, "unknown");
    EXPECT_TRUE(b.flashcards.empty());
}

} // namespace
} // namespace quillora
