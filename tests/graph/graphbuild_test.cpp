/*
 * Tests the graph built from stored entities and their appearances: nodes are entities sized by
 * the number of videos they occur in, and edges join entities that share videos. The fixture fills
 * a small library, and the tests build from it with or without a scope, a set of video ids that
 * limits what counts. Helpers turn nodes and edges into plain strings, so one comparison covers
 * content and order. Some tests change rows with raw SQL to reach states such as an unreadable
 * video.
 */
#include "graph/entityservice.h"
#include "store/storefixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillora {
namespace {

// A small library: Alpha in all three videos, Beta in the first two, Gamma in the
// third, Epsilon three times in the first, Delta nowhere.
class GraphBuildTest : public test::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        addTitledVideo("v1", "First talk");
        addTitledVideo("v2", "Second talk");
        addTitledVideo("v3", "Third talk");
        addEntity("A", "Alpha", "person");
        addEntity("B", "Beta", "book");
        addEntity("C", "Gamma", "tool");
        addEntity("D", "Delta", "paper");
        addEntity("E", "Epsilon", "gadget");
        for (const char *v : {"v1", "v2", "v3"})
            appear("A", v);
        appear("B", "v1");
        appear("B", "v2");
        appear("C", "v3");
        // Repeated rows in one video, to show that they raise neither the node's size nor an
        // edge's weight.
        for (int i = 0; i < 3; ++i)
            appear("E", "v1");
    }

    // Edges list the titles of shared videos, so every video needs one that can be recognised.
    void addTitledVideo(const QString &id, const QString &title)
    {
        Video v = video(id);
        v.title = title;
        ASSERT_TRUE(db->insertVideo(v).ok());
    }

    void addEntity(const QString &id, const QString &name, const QString &type)
    {
        ASSERT_TRUE(db->saveEntity(Entity{id, name, type, {}, std::nullopt, std::nullopt, 1}).ok());
    }

    // The running number keeps ids unique when the same pair is added again: the three Epsilon
    // rows become E-v1-7, E-v1-8 and E-v1-9.
    void appear(const QString &entityId, const QString &videoId)
    {
        const QString id = QStringLiteral("%1-%2-%3").arg(entityId, videoId).arg(++m_appearances);
        ASSERT_TRUE(db->insertEntityAppearance({id, entityId, videoId, std::nullopt, std::nullopt}).ok());
    }

    // No scope means the whole library, while an empty set is a scope that lets nothing through.
    GraphData build(const std::optional<QSet<QString>> &scope = std::nullopt) { return EntityService(*db).buildGraph(scope); }

    static QStringList nodeIds(const GraphData &g)
    {
        QStringList ids;
        for (const GraphNode &n : g.nodes)
            ids << n.id;
        return ids;
    }

    // Writes an edge as "A-B 2 [First talk, Second talk]": the two ids, the weight, then the
    // shared titles in their order.
    static QStringList edgeText(const GraphData &g)
    {
        QStringList out;
        for (const GraphEdge &e : g.edges)
            out << QStringLiteral("%1-%2 %3 [%4]").arg(e.source, e.target).arg(e.weight).arg(e.sharedVideos.join(", "));
        return out;
    }

    int m_appearances = 0;
};

TEST_F(GraphBuildTest, NodesCountVideosAndEdgesCountSharedVideos)
{
    const GraphData g = build();
    // Alpha (3 videos), Beta (2), then Gamma and Epsilon (1 each) by id; Delta has no appearance.
    EXPECT_EQ(nodeIds(g), QStringList({"A", "B", "C", "E"}));
    ASSERT_EQ(g.nodes.size(), 4u);
    EXPECT_EQ(g.nodes[0].size, 3.0);
    EXPECT_EQ(g.nodes[1].size, 2.0);
    // Epsilon has three rows but all in v1, so its size is 1.
    EXPECT_EQ(g.nodes[3].size, 1.0);
    EXPECT_EQ(g.nodes[0].label, "Alpha");
    EXPECT_EQ(g.nodes[3].type, "gadget");
    EXPECT_EQ(g.nodes[3].group, "gadget");
    // Gamma and Epsilon have no video in common and get no edge. In each pair the smaller id comes
    // first.
    EXPECT_EQ(edgeText(g), QStringList({"A-B 2 [First talk, Second talk]", "A-C 1 [Third talk]", "A-E 1 [First talk]",
                                        "B-E 1 [First talk]"}));
}

TEST_F(GraphBuildTest, ScopeCountsOnlyItsVideos)
{
    // Sizes are counted within the scope: Alpha drops from 3 to 1, and entities that do not occur
    // in v3 disappear.
    const GraphData third = build(QSet<QString>{"v3"});
    EXPECT_EQ(nodeIds(third), QStringList({"A", "C"}));
    EXPECT_EQ(third.nodes[0].size, 1.0);
    EXPECT_EQ(edgeText(third), QStringList({"A-C 1 [Third talk]"}));

    // An id that matches no video is ignored. Alpha and Beta now both have size 2, and the tie is
    // ordered by id.
    const GraphData firstTwo = build(QSet<QString>{"v1", "v2", "not-a-video"});
    EXPECT_EQ(nodeIds(firstTwo), QStringList({"A", "B", "E"}));
    EXPECT_EQ(firstTwo.nodes[0].size, 2.0);

    const GraphData single = build(QSet<QString>{"v2"});
    EXPECT_EQ(nodeIds(single), QStringList({"A", "B"}));
    EXPECT_EQ(edgeText(single), QStringList({"A-B 1 [Second talk]"}));

    EXPECT_TRUE(build(QSet<QString>{}).isEmpty());
}

TEST_F(GraphBuildTest, EmptyStoreAndSingleEntity)
{
    // All five entities remain, but four have lost their appearances, so Gamma alone becomes a
    // node and has nothing to be joined to.
    raw("DELETE FROM entity_appearances WHERE entityId <> 'C'");
    const GraphData one = build();
    EXPECT_EQ(nodeIds(one), QStringList({"C"}));
    EXPECT_TRUE(one.edges.empty());
    raw("DELETE FROM entities");
    EXPECT_TRUE(build().isEmpty());
}

TEST_F(GraphBuildTest, UnreadableVideoListKeepsWeightsWithoutTitles)
{
    // One video row that does not decode fails the whole video list.
    raw("UPDATE videos SET durationSeconds = 'long' WHERE id = 'v3'");
    // Makes sure that the list really fails to load; otherwise the check below would not exercise
    // the case without titles.
    ASSERT_FALSE(db->fetchAllVideos().ok());
    const GraphData g = build();
    // Weights come from the appearance rows and stay right. Titles are missing on every edge, even
    // those of v1 and v2, whose rows are still readable.
    EXPECT_EQ(edgeText(g), QStringList({"A-B 2 []", "A-C 1 []", "A-E 1 []", "B-E 1 []"}));
}

TEST_F(GraphBuildTest, SameLibraryInAnotherRowOrderGivesTheSameGraph)
{
    // Reading and assembling are separate steps, so the test can reorder the rows in between
    // without touching the store.
    GraphSource source = EntityService(*db).readGraphSource();
    const QString expected = *graphJsonText(assembleGraph(source, std::nullopt));
    std::vector<std::size_t> order(source.entities.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::reverse(order.begin(), order.end());
    GraphSource reversed;
    reversed.videoTitles = source.videoTitles;
    // The two lists run in parallel: the appearances at a position belong to the entity at that
    // position. Both are filled from the same index to keep the pairs together, while the rows
    // inside each list are reversed too.
    for (std::size_t i : order) {
        reversed.entities.push_back(source.entities[i]);
        std::vector<EntityAppearance> appearances = source.appearances[i];
        std::reverse(appearances.begin(), appearances.end());
        reversed.appearances.push_back(appearances);
    }
    // Comparing the JSON text also catches a difference in the order of nodes or edges.
    EXPECT_EQ(*graphJsonText(assembleGraph(reversed, std::nullopt)), expected);
}

TEST_F(GraphBuildTest, EveryEdgeJoinsTwoDifferentNodesOnceWithinTheirSizes)
{
    const GraphData g = build();
    QSet<QString> pairs;
    for (const GraphEdge &e : g.edges) {
        const auto source = std::find_if(g.nodes.begin(), g.nodes.end(), [&](const GraphNode &n) { return n.id == e.source; });
        const auto target = std::find_if(g.nodes.begin(), g.nodes.end(), [&](const GraphNode &n) { return n.id == e.target; });
        // Both ends must be found before the checks below dereference them.
        ASSERT_NE(source, g.nodes.end());
        ASSERT_NE(target, g.nodes.end());
        EXPECT_NE(e.source, e.target);
        // Two entities cannot share more videos than either occurs in: Alpha and Beta have weight
        // 2, within min(3, 2).
        EXPECT_LE(e.weight, std::min(source->size, target->size));
        // Edges have no direction, so a pair seen before counts as a duplicate in either order.
        EXPECT_FALSE(pairs.contains(e.target + "|" + e.source));
        EXPECT_FALSE(pairs.contains(e.source + "|" + e.target));
        pairs.insert(e.source + "|" + e.target);
    }
}

} // namespace
} // namespace quillora
