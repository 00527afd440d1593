/*
 * Checks the steps between the per-chunk extractions and a finished brief: merging the
 * extractions, writing the merged lists into the synthesis request, and decoding the synthesis
 * reply. The inputs are built by hand and the functions called directly, so no provider or store
 * takes part. Small helpers fill the structs and flatten results into string lists, which lets one
 * comparison check order, content and the surviving duplicate together.
 */
#include "ai/brief/briefmerging.h"
#include "ai/brief/briefprompts.h"
#include "ai/brief/synthesisoutput.h"
#include "ai/briefclaim.h"
#include "ai/providers/jsonreply.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

using test::claim;

// The default type matters to the merge test: first-chunk entities are left as "company" and later
// ones marked "tool", so the type tells which copy survived.
BriefEntity entity(QString name, QString type = QStringLiteral("company"),
                   std::optional<QString> context = std::nullopt)
{
    return BriefEntity{std::move(name), std::move(type), std::move(context), std::nullopt};
}
BriefQuote quote(QString text, std::optional<QString> speaker = std::nullopt)
{
    return BriefQuote{std::move(text), std::move(speaker), std::nullopt};
}

// Joins type and text, because duplicates here differ in type: the joined string shows which of
// the two claims was kept.
QStringList claimTexts(const std::vector<BriefClaim> &claims)
{
    QStringList texts;
    for (const BriefClaim &c : claims)
        texts.append(c.type + QLatin1Char('|') + c.text);
    return texts;
}
QStringList entityNames(const std::vector<BriefEntity> &entities)
{
    QStringList names;
    for (const BriefEntity &e : entities)
        names.append(e.name + QLatin1Char('|') + e.type);
    return names;
}

TEST(BriefMerging, KeepsTheFirstOfEachKeyInChunkOrder)
{
    SegmentExtraction first;
    // The claim of three spaces has no text once trimmed and must not reach the merged list; the
    // same goes for the blank quote below.
    first.claims = {claim(QStringLiteral("Water boils at 100 C"), QStringLiteral("factual"), 12),
                    claim(QStringLiteral("   ")), claim(QStringLiteral("Second claim"), QStringLiteral("opinion"))};
    first.quotes = {quote(QStringLiteral("To be"), QStringLiteral("Ham")), quote(QStringLiteral(" \n"))};
    first.entities = {entity(QStringLiteral("Acme")), entity(QString()), entity(QStringLiteral("Zed"))};
    first.openQuestions = {QStringLiteral("Why?"), QStringLiteral("How?")};
    SegmentExtraction second;
    // Equal to the first chunk's claim once trimmed and lower-cased. Its type and its second, 99,
    // must both be lost, since the earlier claim wins whole and nothing is blended.
    second.claims = {claim(QStringLiteral(" water boils at 100 c "), QStringLiteral("prediction"), 99)};
    second.quotes = {quote(QStringLiteral("TO BE "), QStringLiteral("Other"))};
    // " acme" keeps its leading space, so it is a key of its own, while "ACME" falls together with
    // "Acme" from the first chunk.
    second.entities = {entity(QStringLiteral(" acme"), QStringLiteral("tool")), entity(QStringLiteral("ACME"), QStringLiteral("tool")),
                       entity(QString(), QStringLiteral("tool"))};
    second.openQuestions = {QStringLiteral("How?"), QStringLiteral("why?"), QStringLiteral("Why? ")};

    const MergedExtraction merged = mergeExtractions({first, second});

    EXPECT_EQ(claimTexts(merged.claims),
              (QStringList{QStringLiteral("factual|Water boils at 100 C"), QStringLiteral("opinion|Second claim")}));
    // An assertion that stops the test, because the next line indexes into the list.
    ASSERT_EQ(merged.claims.size(), 2u);
    EXPECT_EQ(merged.claims[0].timestampSeconds, 12);
    ASSERT_EQ(merged.quotes.size(), 1u);
    EXPECT_EQ(merged.quotes[0].speaker, QStringLiteral("Ham"));
    // Names are lower-cased but not trimmed; an empty name is a key like any other.
    EXPECT_EQ(entityNames(merged.entities),
              (QStringList{QStringLiteral("Acme|company"), QStringLiteral("|company"), QStringLiteral("Zed|company"),
                           QStringLiteral(" acme|tool")}));
    // Exact duplicates only, each where it first appeared.
    EXPECT_EQ(merged.openQuestions, (QStringList{QStringLiteral("Why?"), QStringLiteral("How?"), QStringLiteral("why?"),
                                                 QStringLiteral("Why? ")}));
}

TEST(BriefMerging, WritesTheSynthesisRequestByteForByte)
{
    MergedExtraction merged;
    merged.claims = {claim(QStringLiteral("Looms came first")),
                     claim(QStringLiteral("Engines will win"), QStringLiteral("prediction"))};
    merged.entities = {entity(QStringLiteral("Ada"), QStringLiteral("person"), QStringLiteral("pioneer")),
                       entity(QStringLiteral("Loom"), QStringLiteral("tool"))};
    merged.quotes = {quote(QStringLiteral("It weaves"), QStringLiteral("Ada")), quote(QStringLiteral("No speaker"))};
    merged.openQuestions = {QStringLiteral("Why looms?")};

    // 3725.8 s is one hour (3600), two minutes (120) and 5.8 s; the fraction is cut, giving
    // 1:02:05. The entity without context keeps its colon and trailing space, and the quote
    // without a speaker is credited to "unknown".
    EXPECT_EQ(synthesisUserText(QStringLiteral("Talk"), 3725.8, false, merged),
              QStringLiteral("Video: Talk\nDuration: 1:02:05\nSource: video transcript\n\n"
                             "Claims (2):\n- [factual] Looms came first\n- [prediction] Engines will win\n\n"
                             "Entities (2):\n- [person] Ada: pioneer\n- [tool] Loom: \n\n"
                             "Notable quotes (2):\n- \"It weaves\" — Ada\n- \"No speaker\" — unknown\n\n"
                             "Open questions (1):\n- Why looms?"));

    // One second below an hour, so no hours field is written. Empty lists keep their headings with
    // a count of 0, and the blank lines around them stay.
    EXPECT_EQ(synthesisUserText(QStringLiteral("Notes only"), 3599, true, MergedExtraction{}),
              QStringLiteral("Video: Notes only\nDuration: 59:59\nSource: viewer's notes\n\n"
                             "Claims (0):\n\n\nEntities (0):\n\n\nNotable quotes (0):\n\n\nOpen questions (0):\n"));
    // Minutes and seconds are padded to two digits once there is an hours field.
    EXPECT_TRUE(synthesisUserText(QStringLiteral("T"), 7200, false, MergedExtraction{})
                    .startsWith(QStringLiteral("Video: T\nDuration: 2:00:00\n")));
}

TEST(BriefMerging, DecodesEachSynthesisFieldOnItsOwn)
{
    const auto decode = [](const char *reply) { return decodeJSONReply<SynthesisOutput>(QString::fromUtf8(reply)); };

    auto onlyOverview = decode(R"({"overview": "Short."})");
    ASSERT_TRUE(onlyOverview.ok());
    EXPECT_EQ(onlyOverview->overview, QStringLiteral("Short."));
    EXPECT_TRUE(onlyOverview->topicMap.isEmpty());
    EXPECT_TRUE(onlyOverview->readingList.isEmpty());
    EXPECT_TRUE(onlyOverview->flashcards.empty());
    EXPECT_TRUE(onlyOverview->followUpQuestions.isEmpty());
    EXPECT_FALSE(onlyOverview->draftNote.has_value());

    // Text before the object is skipped. A field of the wrong type falls back to empty by itself:
    // the number costs the overview, and the single 2 costs the whole topicMap, while readingList
    // and draftNote survive.
    auto mixed = decode(R"(Here: {"overview": 3, "topicMap": ["a", 2], "readingList": ["Book"],
        "draftNote": "# Note", "flashcards": [{"question": "q", "answer": "a"}, 7],
        "followUpQuestions": ["Next?"]})");
    ASSERT_TRUE(mixed.ok());
    EXPECT_EQ(mixed->overview, QString());
    EXPECT_TRUE(mixed->topicMap.isEmpty());
    EXPECT_EQ(mixed->readingList, QStringList{QStringLiteral("Book")});
    EXPECT_EQ(mixed->draftNote, QStringLiteral("# Note"));
    EXPECT_TRUE(mixed->flashcards.empty()); // one bad card loses the array, not the reply
    EXPECT_EQ(mixed->followUpQuestions, QStringList{QStringLiteral("Next?")});

    // Fourteen cards are more than the ten the prompt asks for; decoding keeps them all and leaves
    // any limit to other code.
    QString fourteen = QStringLiteral("{\"flashcards\": [");
    for (int i = 0; i < 14; ++i)
        fourteen += QStringLiteral("%1{\"question\": \"q%2\", \"answer\": \"a%2\"}").arg(i ? "," : "").arg(i);
    fourteen += QStringLiteral("]}");
    auto many = decodeJSONReply<SynthesisOutput>(fourteen);
    ASSERT_TRUE(many.ok());
    ASSERT_EQ(many->flashcards.size(), 14u);
    EXPECT_EQ(many->flashcards[13].answer, QStringLiteral("a13"));

    // An empty object is a valid reply with nothing in it, whereas an array or plain prose is a
    // failed decode.
    EXPECT_TRUE(decode("{}").ok());
    EXPECT_FALSE(decode("[1, 2]").ok());
    EXPECT_FALSE(decode("no JSON at all").ok());
}

} // namespace
} // namespace quillora
