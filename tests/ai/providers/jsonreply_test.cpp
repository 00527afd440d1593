/*
 * Checks how a typed value is read from a model's free-form reply. decodeJSONReply removes code
 * fences, cuts out the first JSON value and converts it through the target type's from_json;
 * extractJSONValue does the cutting and is also tested alone. The failure tests pin the wording of
 * the error, which ends in a snippet of the text that could not be decoded.
 */
#include "ai/providers/jsonreply.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace quillora {
namespace {

struct Answer {
    std::string title;
    int count = 0;
};

// at() throws for a missing member, so the default of `count` never hides an incomplete reply.
void from_json(const nlohmann::json &json, Answer &answer)
{
    json.at("title").get_to(answer.title);
    json.at("count").get_to(answer.count);
}

TEST(DecodeJSONReplyTest, ReadsTheObjectHoweverTheModelWrappedIt)
{
    struct Case {
        const char *name;
        QString reply;
        std::string title;
    };
    // Brackets inside strings do not count and text after the first complete value is ignored, so
    // "{not json" does no harm. Fences are removed from the whole text before parsing, which is
    // why "a```b" comes out as "ab".
    const Case cases[] = {
        {"plain", QStringLiteral(R"({"title":"a","count":1})"), "a"},
        {"fenced", QStringLiteral("```json\n{\"title\": \"b\", \"count\": 1}\n```"), "b"},
        {"bare fence", QStringLiteral("```\n{\"title\": \"c\", \"count\": 1}\n```\n"), "c"},
        {"prose around, brace inside a string",
         QStringLiteral("Here you go: {\"title\": \"x } y\", \"count\": 1} Hope it helps {not json"), "x } y"},
        {"escaped quote inside a string", QStringLiteral(R"(ok {"title": "say \"}\" now", "count": 1})"), "say \"}\" now"},
        {"square brackets inside an object are not counted", QStringLiteral(R"({"title": "[", "count": 1} ])"), "["},
        {"backticks inside a string are removed", QStringLiteral("{\"title\": \"a```b\", \"count\": 1}"), "ab"},
        {"non-ASCII", QStringLiteral("Voilà: {\"title\": \"café 🔑\", \"count\": 1}"), "café 🔑"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Result<Answer, AIProviderError> decoded = decodeJSONReply<Answer>(c.reply);
        ASSERT_TRUE(decoded.ok()) << decoded.error().description().toStdString();
        EXPECT_EQ(decoded->title, c.title);
        EXPECT_EQ(decoded->count, 1);
    }
}

TEST(DecodeJSONReplyTest, AnEmptyReplyIsAnEmptyResponse)
{
    // Once fences, the "json" tag and whitespace are gone, nothing is left of any of these.
    for (const QString &reply : {QString(), QStringLiteral("  \n\t "), QStringLiteral("```json\n```"), QStringLiteral("``````")}) {
        SCOPED_TRACE(reply.toStdString());
        const Result<Answer, AIProviderError> decoded = decodeJSONReply<Answer>(reply);
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(decoded.error().kind, AIProviderError::Kind::DecodingError);
        EXPECT_EQ(decoded.error().description(), QStringLiteral("Failed to decode response: Empty response"));
    }
}

TEST(DecodeJSONReplyTest, AnArrayBeforeTheObjectWinsAndThenFailsForAnObjectType)
{
    // The first bracket in the text decides what is cut out, here "[1, 2]". The later object is
    // not tried, even when the target type would need it.
    const QString reply = QStringLiteral(R"(Counts [1, 2] and then {"title": "a", "count": 1})");

    const Result<std::vector<int>, AIProviderError> asArray = decodeJSONReply<std::vector<int>>(reply);
    ASSERT_TRUE(asArray.ok());
    EXPECT_EQ(*asArray, (std::vector<int>{1, 2}));

    const Result<Answer, AIProviderError> asObject = decodeJSONReply<Answer>(reply);
    ASSERT_FALSE(asObject.ok());
    EXPECT_TRUE(asObject.error().description().endsWith(QStringLiteral(" \u2014 response snippet: [1, 2]")));
}

TEST(DecodeJSONReplyTest, AnUnclosedObjectFailsWithTheFirst200CharactersOfTheWholeText)
{
    // 250 characters after the brace, one of them a letter with a combining accent,
    // which counts as one character.
    const QString tail = QStringLiteral("e\u0301") + QString(249, u'x');
    // The object never closes, so there is no value to cut out and the whole text is used, trimmed
    // of its leading blanks.
    const QString reply = QStringLiteral("  {\"title\": \"") + tail + QStringLiteral("\n");

    const Result<Answer, AIProviderError> decoded = decodeJSONReply<Answer>(reply);

    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error().kind, AIProviderError::Kind::DecodingError);
    const QString description = decoded.error().description();
    ASSERT_TRUE(description.startsWith(QStringLiteral("Failed to decode response: ")));
    const QString marker = QStringLiteral(" \u2014 response snippet: ");
    const qsizetype at = description.indexOf(marker);
    ASSERT_GT(at, 0);
    // The decoder's own words stand between the prefix and the snippet.
    EXPECT_GT(at, QStringLiteral("Failed to decode response: ").size());
    // The opening up to the title's quote is 11 characters and the accented letter is 1, which
    // leaves 200 - 12 = 188 for the x's.
    const QString expectedSnippet = QStringLiteral("{\"title\": \"e\u0301") + QString(200 - 12, u'x');
    EXPECT_EQ(description.mid(at + marker.size()), expectedSnippet);
}

TEST(DecodeJSONReplyTest, AMissingMemberFailsWithTheWholeShortCandidate)
{
    const Result<Answer, AIProviderError> decoded = decodeJSONReply<Answer>(QStringLiteral(R"({"title": "a"})"));

    ASSERT_FALSE(decoded.ok());
    EXPECT_TRUE(decoded.error().description().endsWith(QStringLiteral(R"( — response snippet: {"title": "a"})")));
}

// Without a complete value the result is nullopt, not an empty string.
TEST(ExtractJSONValueTest, CutsTheFirstValueOrNothing)
{
    struct Case {
        const char *name;
        QString text;
        std::optional<QString> expected;
    };
    // Only brackets of the opening kind are counted: in "[1, {"a": 2}]" the brace closes nothing.
    // In "{\} }" the backslash hides the first brace, so the second one ends the value.
    const Case cases[] = {
        {"no bracket", QStringLiteral("just words"), std::nullopt},
        {"never closes", QStringLiteral("{\"a\": {\"b\": 1}"), std::nullopt},
        {"nested", QStringLiteral("x {\"a\": {\"b\": [1]}} y"), QStringLiteral("{\"a\": {\"b\": [1]}}")},
        {"closing bracket of the other kind is ignored", QStringLiteral("[1, {\"a\": 2}] tail"),
         QStringLiteral("[1, {\"a\": 2}]")},
        {"backslash outside a string skips the next character", QStringLiteral("{\\} }"), QStringLiteral("{\\} }")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(extractJSONValue(c.text), c.expected);
    }
}

} // namespace
} // namespace quillora
