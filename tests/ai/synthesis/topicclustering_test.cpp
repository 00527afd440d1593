/*
 * Pins down how claims from several video briefs are grouped into topics by the words they share.
 * The tests follow the data upwards: topicKeywords cuts a claim's text into words,
 * firstClassification judges a group of claims, and buildTopicClusters turns briefs and videos
 * into finished clusters. Small builders make the inputs. Tests that compare the list of topic
 * names check the number of clusters and their order at the same time.
 */
#include "ai/synthesis/topicclustering.h"
#include "ai/briefclaim.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

namespace quillora {
namespace {

using test::claim;

// The id follows from the video, so two briefs of one video share their id too.
Brief brief(const QString &videoId, std::vector<BriefClaim> claims)
{
    Brief made;
    made.id = QStringLiteral("brief-") + videoId;
    made.videoId = videoId;
    made.keyClaims = std::move(claims);
    return made;
}

Video video(const QString &id, const QString &title)
{
    return Video{id, QStringLiteral("/media/") + id, title, 60, 0, 100, 100, std::nullopt};
}

QStringList topics(const std::vector<TopicCluster> &clusters)
{
    QStringList list;
    for (const TopicCluster &cluster : clusters)
        list.append(cluster.topic);
    return list;
}

// Each case gives the exact list, so order and repeats count as well. Length is measured in
// characters as a reader sees them: "cafe" with a combining accent is five code points but four
// characters and stays, while "ete" with two combining accents is also five code points but only
// three characters and goes.
TEST(TopicKeywordsTest, KeepsLowerCasedWordsOfFourCharactersThatAreNotStopWords)
{
    struct Case {
        const char *name;
        QString text;
        QStringList expected;
    };
    // A split can leave a piece too short to keep: "government's" gives "government" and "s", and
    // the "s" is dropped. UTF-16 units do not count either: U+1D400 with "bc" takes four of them
    // but is three characters.
    const Case cases[] = {
        {"repeats stay in order", QStringLiteral("energy prices drive energy policy"),
         {"energy", "prices", "drive", "energy", "policy"}},
        {"any letter case", QStringLiteral("RENEWABLE Renewable renewable"), {"renewable", "renewable", "renewable"}},
        {"short words go", QStringLiteral("War, tax and AI: a new deal"), {"deal"}},
        {"stop words of four letters or more go, in any case",
         QStringLiteral("Their about were been being have does will would could should might shall from into "
                        "through this that these those they them your than very just also with"),
         {}},
        {"hyphens and apostrophes split", QStringLiteral("long-term government's"), {"long", "term", "government"}},
        {"punctuation and symbols split", QStringLiteral("solar\u2014wind\U0001F31Etide;hydro(2024)"),
         {"solar", "wind", "tide", "hydro", "2024"}},
        {"digits of any script are word characters", QStringLiteral("\u0661\u0662\u0663\u0664 x1y2"),
         {"\u0661\u0662\u0663\u0664", "x1y2"}},
        {"unicode lower-casing", QStringLiteral("\u00DCBER STRASSE"), {"\u00FCber", "strasse"}},
        {"a combining mark stays in its word", QStringLiteral("cafe\u0301 na\u00EFve"), {"cafe\u0301", "na\u00EFve"}},
        {"length counts user-perceived characters", QStringLiteral("e\u0301te\u0301 \u00E9t\u00E9 \U0001D400bc"),
         {}},
        {"four code points of a wide script are enough", QStringLiteral("\U00010330\U00010331\U00010332\U00010333"),
         {"\U00010330\U00010331\U00010332\U00010333"}},
        {"only separators", QStringLiteral(" -- ... !!"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(topicKeywords(c.text), c.expected);
    }
}

// The cases together fix the rule. Claims that are all "factual" agree, even five of them;
// otherwise one "opinion" or a fourth claim makes the group contested. Three mixed claims without
// an opinion still agree.
TEST(FirstClassificationTest, FactualAgreesAndCrowdsOrOpinionsAreContested)
{
    struct Case {
        const char *name;
        QStringList types;
        ClusterClassification expected;
    };
    const Case cases[] = {
        {"three factual", {"factual", "factual", "factual"}, ClusterClassification::Consensus},
        {"five factual", {"factual", "factual", "factual", "factual", "factual"}, ClusterClassification::Consensus},
        {"factual and speculative", {"factual", "speculative"}, ClusterClassification::Consensus},
        {"three of mixed kinds", {"factual", "speculative", "prediction"}, ClusterClassification::Consensus},
        {"a fourth claim", {"factual", "speculative", "factual", "factual"}, ClusterClassification::Contested},
        {"four predictions", {"prediction", "prediction", "prediction", "prediction"},
         ClusterClassification::Contested},
        {"any opinion", {"factual", "opinion"}, ClusterClassification::Contested},
        {"opinions only", {"opinion", "opinion"}, ClusterClassification::Contested},
        {"kinds compare exactly", {"Factual", "factual"}, ClusterClassification::Consensus},
        {"an opinion spelt otherwise is not one", {"Opinion", "factual"}, ClusterClassification::Consensus},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ClusterClaim> claims;
        for (const QString &type : c.types)
            claims.push_back({QStringLiteral("claim"), type, QStringLiteral("v"), QStringLiteral("V"), std::nullopt});
        EXPECT_EQ(firstClassification(claims), c.expected);
    }
}

// The claims share one word, "renewable", in different letter cases, so one cluster comes out.
// "power", "cheap", "subsidies" and "sources" each occur in one video and form none. The opinion
// makes the cluster contested.
TEST(TopicClusteringTest, GroupsClaimsOfDifferentVideosThatShareAWord)
{
    const std::vector<Video> videos{video("v1", "Video One"), video("v2", "Video Two")};
    const std::vector<Brief> briefs{
        brief("v1", {claim("Renewable power is cheap", "factual", 12.5)}),
        brief("v2", {claim("Subsidies for RENEWABLE sources", "opinion")}),
    };
    const std::vector<TopicCluster> clusters = buildTopicClusters(briefs, videos);
    ASSERT_EQ(clusters.size(), 1u);
    const TopicCluster &cluster = clusters.front();
    EXPECT_EQ(cluster.topic, QStringLiteral("Renewable"));
    EXPECT_EQ(cluster.classification, ClusterClassification::Contested);
    EXPECT_FALSE(cluster.userDecision.has_value());
    // The id must be a UUID in upper-case hex digits, without braces.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(cluster.id)
                    .hasMatch())
        << qPrintable(cluster.id);
    ASSERT_EQ(cluster.claims.size(), 2u);
    EXPECT_EQ(cluster.claims[0].text, QStringLiteral("Renewable power is cheap"));
    EXPECT_EQ(cluster.claims[0].type, QStringLiteral("factual"));
    EXPECT_EQ(cluster.claims[0].videoId, QStringLiteral("v1"));
    EXPECT_EQ(cluster.claims[0].videoTitle, QStringLiteral("Video One"));
    // An empty optional never equals a number, so this also checks that the time is present.
    EXPECT_EQ(cluster.claims[0].timestampSeconds, 12.5);
    EXPECT_EQ(cluster.claims[1].videoId, QStringLiteral("v2"));
    EXPECT_EQ(cluster.claims[1].videoTitle, QStringLiteral("Video Two"));
    EXPECT_FALSE(cluster.claims[1].timestampSeconds.has_value());
}

// A video that is not in the list is replaced by a placeholder with the id "unknown". Briefs of x1
// and x2 therefore count as one video, which is too few, while x1 with v2 gives "unknown" and "v2"
// and makes a cluster.
TEST(TopicClusteringTest, NeedsTwoDistinctVideosWithMissingVideosCountingAsOne)
{
    const std::vector<Video> videos{video("v1", "Video One"), video("v2", "Video Two")};
    struct Case {
        const char *name;
        std::vector<Brief> briefs;
        QStringList expectedTopics;
    };
    const Case cases[] = {
        {"two briefs of one video", {brief("v1", {claim("inflation rises")}), brief("v1", {claim("inflation falls")})},
         {}},
        {"two videos both missing", {brief("x1", {claim("inflation rises")}), brief("x2", {claim("inflation falls")})},
         {}},
        {"one video missing, one known",
         {brief("x1", {claim("inflation rises")}), brief("v2", {claim("inflation falls")})},
         {"Inflation"}},
        {"one brief's own claims never cluster",
         {brief("v1", {claim("inflation rises"), claim("inflation falls")}), brief("v2", {claim("nothing shared")})},
         {}},
        {"briefs without claims", {brief("v1", {}), brief("v2", {})}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(topics(buildTopicClusters(c.briefs, videos)), c.expectedTopics);
    }

    // The table compares topics only, so the mixed case runs again to look at the claims, which
    // follow the order of the briefs.
    const std::vector<TopicCluster> withPlaceholder = buildTopicClusters(
        {brief("x1", {claim("inflation rises")}), brief("v2", {claim("inflation falls")})}, videos);
    ASSERT_EQ(withPlaceholder.size(), 1u);
    ASSERT_EQ(withPlaceholder[0].claims.size(), 2u);
    EXPECT_EQ(withPlaceholder[0].claims[0].videoId, QStringLiteral("unknown"));
    EXPECT_EQ(withPlaceholder[0].claims[0].videoTitle, QStringLiteral("Unknown Video"));
}

TEST(TopicClusteringTest, AClaimJoinsEachOfItsWordsAndAWordTwice)
{
    const std::vector<Video> videos{video("v1", "Video One"), video("v2", "Video Two")};
    const std::vector<Brief> briefs{
        brief("v1", {claim("energy prices drive energy policy")}),
        brief("v2", {claim("Energy policy and prices")}),
    };
    const std::vector<TopicCluster> clusters = buildTopicClusters(briefs, videos);
    // "energy" holds three claims; "policy" and "prices" two each, in word order; "drive" is one video's only.
    EXPECT_EQ(topics(clusters), (QStringList{"Energy", "Policy", "Prices"}));
    // Two of the three entries are the same claim of v1, once for each "energy" in its text; the
    // ranking counts both.
    ASSERT_EQ(clusters[0].claims.size(), 3u);
    EXPECT_EQ(clusters[0].claims[0].videoId, QStringLiteral("v1"));
    EXPECT_EQ(clusters[0].claims[1].videoId, QStringLiteral("v1"));
    EXPECT_EQ(clusters[0].claims[2].videoId, QStringLiteral("v2"));
    QSet<QString> ids;
    for (const TopicCluster &cluster : clusters)
        ids.insert(cluster.id);
    EXPECT_EQ(ids.size(), 3);
}

TEST(TopicClusteringTest, KeepsTheThirtyLargestMostClaimsFirstAndTiesInWordOrder)
{
    // Forty words "wordaa" to "wordbn"; word i is in one claim of v1 and in 1 + i/2
    // claims of v2, so words 2k and 2k+1 tie with 2 + k claims.
    const auto word = [](int i) {
        return QStringLiteral("word") + QChar(u'a' + i / 26) + QChar(u'a' + i % 26);
    };
    std::vector<BriefClaim> first;
    std::vector<BriefClaim> second;
    // Later words get more claims, so the input runs from smallest to largest and the expected
    // order can come only from sorting. The extra word "claim" stands in 420 claims, but all of
    // them belong to v2, so it takes none of the thirty places.
    for (int i = 0; i < 40; ++i) {
        first.push_back(claim(word(i)));
        for (int n = 0; n < 1 + i / 2; ++n)
            second.push_back(claim(word(i) + QStringLiteral(" claim")));
    }
    const std::vector<Video> videos{video("v1", "Video One"), video("v2", "Video Two")};
    const std::vector<TopicCluster> clusters =
        buildTopicClusters({brief("v1", first), brief("v2", second)}, videos);

    QStringList expected;
    // Fifteen pairs fill the thirty places. k = 19 stands for words 38 and 39 with 2 + 19 = 21
    // claims, k = 5 for words 10 and 11 with 7; words 0 to 9 are cut.
    for (int k = 19; k >= 5; --k) {
        expected.append(QStringLiteral("W") + word(2 * k).mid(1));
        expected.append(QStringLiteral("W") + word(2 * k + 1).mid(1));
    }
    EXPECT_EQ(topics(clusters), expected);
    ASSERT_EQ(clusters.size(), 30u);
    EXPECT_EQ(clusters.front().claims.size(), 21u);
    EXPECT_EQ(clusters.back().claims.size(), 7u);
}

TEST(TopicClusteringTest, CapitalisesTheFirstCharacterOfTheTopic)
{
    const std::vector<Video> videos{video("v1", "Video One"), video("v2", "Video Two")};
    // The same single word in both videos makes just one cluster. Capitals go beyond ASCII, and a
    // topic that starts with a digit stays as it is.
    const auto topicOf = [&](const QString &text) {
        return topics(buildTopicClusters({brief("v1", {claim(text)}), brief("v2", {claim(text)})}, videos));
    };
    EXPECT_EQ(topicOf(QStringLiteral("\u00E9cole")), QStringList{QStringLiteral("\u00C9cole")});
    EXPECT_EQ(topicOf(QStringLiteral("2024")), QStringList{QStringLiteral("2024")});
}

} // namespace
} // namespace quillora
