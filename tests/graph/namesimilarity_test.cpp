/*
 * Pins down how alike two names are: the edit distance over user-perceived characters, the ratio
 * built on it, and the comparison of whole names that ignores case.
 */
#include "graph/namesimilarity.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

TEST(NameSimilarity, EditDistanceCountsUserPerceivedCharacters)
{
    struct Case {
        const char *name;
        QString a;
        QString b;
        int distance;
    };
    // From kitten to sitting, k becomes s, e becomes i and a g is added, which makes 3.
    const Case cases[] = {
        {"both empty", "", "", 0},
        {"one empty", "", "abc", 3},
        {"classic", "kitten", "sitting", 3},
        {"one insertion", "openai", "open ai", 1},
        {"composed and decomposed e acute are one character", QStringLiteral("caf\u00e9"), QStringLiteral("cafe\u0301"), 0},
        {"a combining mark makes a different character", QStringLiteral("cafe"), QStringLiteral("cafe\u0301"), 1},
        {"an emoji family is one character", QStringLiteral("a\U0001F468\u200D\U0001F469\u200D\U0001F467"), "ab", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(editDistance(graphemeClusters(c.a), graphemeClusters(c.b)), c.distance);
        // The distance must not depend on which name comes first.
        EXPECT_EQ(editDistance(graphemeClusters(c.b), graphemeClusters(c.a)), c.distance);
    }
}

TEST(NameSimilarity, SimilarityIsOneMinusDistanceOverTheLongerName)
{
    // The longer name has 7 characters and one inserted space, so the result is about 0.857.
    EXPECT_DOUBLE_EQ(nameSimilarity("openai", "open ai"), 1.0 - 1.0 / 7.0);
    EXPECT_DOUBLE_EQ(nameSimilarity("gpt-4", "gpt-4o"), 1.0 - 1.0 / 6.0);
    EXPECT_DOUBLE_EQ(nameSimilarity("", ""), 1.0);
    // 20 characters at distance 3: exactly the threshold, which is not above it.
    EXPECT_FALSE(nameSimilarity("abcdefghijklmnopqrst", "abcdefghijklmnopqxyz") > 0.85);
    // Composed and decomposed accents match across case, but a space still makes names differ.
    EXPECT_TRUE(sameNameIgnoringCase(QStringLiteral("CAF\u00c9"), QStringLiteral("cafe\u0301")));
    EXPECT_FALSE(sameNameIgnoringCase("Open AI", "OpenAI"));
}

} // namespace
} // namespace quillora
