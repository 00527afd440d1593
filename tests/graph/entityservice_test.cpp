/*
 * Tests how the entities named in a video's brief are matched to stored ones, and which appearance
 * rows that leaves behind. A mention links to an entity by name, then by similarity to names and
 * aliases, and otherwise becomes a new entity. Ingesting a brief replaces the appearances of its
 * video, while entities and the aliases they have learned stay. The tests build briefs in memory,
 * run them through a service and read the outcome back from the store.
 */
#include "graph/entityservice.h"
#include "store/storefixture.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

// Sets up two videos because appearances are stored just for videos that exist, as the last test
// shows.
class EntityIngestionTest : public test::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        addVideo("v1");
        addVideo("v2");
    }

    // The type is fixed to "company" while mentions default to "tool", so a test can tell a stored
    // entity from one that a mention created.
    void addEntity(const QString &id, const QString &name, QStringList aliases = {})
    {
        ASSERT_TRUE(db->saveEntity(Entity{id, name, "company", std::move(aliases), std::nullopt, std::nullopt, 1}).ok());
    }

    // The brief's id derives from the video's, so a second brief for "v1" is again "B-v1", as when
    // a brief is regenerated.
    static Brief briefOf(const QString &videoId, std::vector<BriefEntity> entities)
    {
        Brief brief;
        brief.id = "B-" + videoId;
        brief.videoId = videoId;
        brief.entities = std::move(entities);
        return brief;
    }

    static BriefEntity mention(const QString &name, const QString &type = "tool")
    {
        return BriefEntity{name, type, std::nullopt, std::nullopt};
    }

    // A failed read looks like an empty store here, so the checks on counts and names fail instead
    // of the helper.
    std::vector<Entity> entities() { return db->fetchAllEntities().valueOr({}); }

    std::optional<Entity> named(const QString &canonicalName)
    {
        for (const Entity &e : entities())
            if (e.canonicalName == canonicalName)
                return e;
        return std::nullopt;
    }

    // The canonical name of the entity the last appearance row points to.
    QString lastLinkedName()
    {
        // The highest rowid is the row inserted last. The result is an empty string when there is
        // no row or the query fails, which matches no expected name.
        auto found = db->dbQueue().read([](Connection &c) {
            return c.fetchStrings("SELECT entities.canonicalName FROM entity_appearances "
                                  "JOIN entities ON entities.id = entity_appearances.entityId "
                                  "ORDER BY entity_appearances.rowid DESC LIMIT 1");
        });
        return found.ok() && !found->empty() ? found->front() : QString();
    }

    // A new service for each call, so whatever one ingestion passes on to the next has to go
    // through the store.
    EntityService service() { return EntityService(*db); }
};

TEST_F(EntityIngestionTest, MentionsLinkByExactNameSimilarNameOrBecomeNewEntities)
{
    addEntity("E-OPENAI", "OpenAI");
    addEntity("E-GPT4", "GPT-4");
    addEntity("E-LONG", "abcdefghijklmnopqrst");
    addEntity("E-AERGER", QStringLiteral("ärger"));

    // One mention and the state expected after it. The steps share a store and depend on their
    // order: the alias learned in the second is what the third one finds.
    struct Step {
        const char *name;
        QString mention;
        QString linkedTo;
        QStringList aliasesAfter;
        int entityCountAfter;
    };
    // Similarity must exceed 0.85. "open ai" is one edit from "openai" over 7 characters, 1 - 1/7
    // = 0.857, and matches. "gpt-4o" against "gpt-4" gives 1 - 1/6 = 0.833 and does not. The last
    // name differs from "abcdefghijklmnopqrst" in 3 of 20 letters, exactly 0.85, and so becomes a
    // new entity.
    const Step steps[] = {
        {"exact name in another case adds no alias", "OPENAI", "OpenAI", {}, 4},
        {"near miss becomes an alias", "Open AI", "OpenAI", {"Open AI"}, 4},
        {"known alias in another case adds nothing", "  open ai\n", "OpenAI", {"Open AI"}, 4},
        // The exact step ignores ASCII case only; the similar step lower-cases fully.
        {"non-ASCII case is found by similarity and kept as an alias", QStringLiteral("Ärger"), QStringLiteral("ärger"),
         {QStringLiteral("Ärger")}, 4},
        {"a different entity at 1 - 1/6", "GPT-4o", "GPT-4o", {}, 5},
        {"exactly the threshold is no match", "abcdefghijklmnopqxyz", "abcdefghijklmnopqxyz", {}, 6},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        // Every step is a new brief for the same video and replaces the row of the step before, so
        // the last row is this step's link.
        service().ingestBriefEntities(briefOf("v1", {mention(step.mention)}));
        EXPECT_EQ(lastLinkedName(), step.linkedTo);
        // Stops before the next line would dereference an entity that was not found.
        ASSERT_TRUE(named(step.linkedTo));
        EXPECT_EQ(named(step.linkedTo)->aliases, step.aliasesAfter);
        EXPECT_EQ(int(entities().size()), step.entityCountAfter);
    }
    // A new entity takes its type from the mention, whereas a matched one keeps its own: OpenAI
    // stays a "company" though it was mentioned as a "tool".
    const std::optional<Entity> created = named("GPT-4o");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->type, "tool");
    EXPECT_EQ(named("OpenAI")->type, "company");
    EXPECT_EQ(created->id.size(), 36);
}

TEST_F(EntityIngestionTest, FirstEntityInNameOrderWinsOverACloserAlias)
{
    // "Alpha" sorts first but is too unlike the mention to match. Beta's alias equals the mention
    // apart from case and still loses, so equality settles the link at once for canonical names,
    // not for aliases. "Neural Networkz" is one edit in 15 characters away, 1 - 1/15 = 0.93, which
    // is enough.
    addEntity("E-ALPHA", "Alpha", {});
    addEntity("E-BETA", "Beta", {"neural network"});
    addEntity("E-ALPHA2", "Alpha networks", {"Neural Networkz"});
    // Beta's alias is the same name in lower case, Alpha networks' alias one letter
    // off; "Alpha networks" sorts before "Beta", so it wins anyway.
    service().ingestBriefEntities(briefOf("v1", {mention("Neural Network")}));
    EXPECT_EQ(lastLinkedName(), "Alpha networks");
    EXPECT_EQ(named("Alpha networks")->aliases, QStringList({"Neural Networkz", "Neural Network"}));
    EXPECT_EQ(named("Beta")->aliases, QStringList({"neural network"}));
}

TEST_F(EntityIngestionTest, EveryMentionWritesOneAppearanceAndBlankNamesNone)
{
    // Three mentions of Kant and a blank one. The first creates the entity and the other two must
    // find it within the same ingestion, which gives one entity with three appearances.
    Brief brief = briefOf("v1", {BriefEntity{"Kant", "person", QStringLiteral("on duty"), 12.5}, mention(" \t\n"),
                                 mention("Kant"), mention("Kant")});
    service().ingestBriefEntities(brief);
    ASSERT_EQ(entities().size(), 1u);
    const QString kant = entities()[0].id;
    auto appearances = db->fetchEntityAppearances(kant);
    ASSERT_TRUE(appearances.ok());
    ASSERT_EQ(appearances->size(), 3u);
    // Counts the rows with a snippet instead of relying on the order in which they are returned.
    int withContext = 0;
    for (const EntityAppearance &a : *appearances) {
        EXPECT_EQ(a.videoId, "v1");
        if (a.contextSnippet) {
            ++withContext;
            EXPECT_EQ(*a.contextSnippet, "on duty");
            EXPECT_EQ(a.timestampSeconds, 12.5);
        }
    }
    EXPECT_EQ(withContext, 1);

    // The same brief again (a regeneration): the same entity and the same three rows.
    service().ingestBriefEntities(brief);
    EXPECT_EQ(entities().size(), 1u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM entity_appearances"), 3);
    const GraphData graph = service().buildGraph();
    ASSERT_EQ(graph.nodes.size(), 1u);
    // Three rows in one video still give size 1, since a node's size counts videos and not
    // mentions.
    EXPECT_EQ(graph.nodes[0].size, 1.0);
}

TEST_F(EntityIngestionTest, ARegeneratedBriefReplacesItsVideosAppearancesAndKeepsEverythingElse)
{
    addEntity("E-OPENAI", "OpenAI");
    // This brief leaves three rows for v1: Kant, Hume, and OpenAI, which also learns "Open AI" as
    // an alias.
    service().ingestBriefEntities(briefOf("v1", {BriefEntity{"Kant", "person", QStringLiteral("first take"), 10.0},
                                                 mention("Open AI"), mention("Hume")}));
    service().ingestBriefEntities(briefOf("v2", {BriefEntity{"Kant", "person", QStringLiteral("in v2"), 5.0}}));
    // Both ids are read before the merge, because afterwards Hume is no longer an entity of its
    // own.
    const QString kant = named("Kant")->id;
    const QString hume = named("Hume")->id;

    // Hume merged into Kant: Kant now holds Hume's v1 appearance as well.
    ASSERT_TRUE(db->mergeEntities(hume, kant).ok());
    // All three v1 rows must go, including the one that moved from Hume to Kant in the merge, and
    // a single new row takes their place.
    service().ingestBriefEntities(briefOf("v1", {BriefEntity{"Kant", "person", QStringLiteral("second take"), 20.0}}));

    EXPECT_EQ(count("SELECT COUNT(*) FROM entity_appearances WHERE videoId = 'v1'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM entity_appearances WHERE videoId = 'v1' AND entityId = ? "
                    "AND contextSnippet = 'second take' AND timestampSeconds = 20.0",
                    {kant}),
              1);
    // Kant's row in the other video is untouched, although it belongs to the same entity.
    EXPECT_EQ(count("SELECT COUNT(*) FROM entity_appearances WHERE videoId = 'v2' AND contextSnippet = 'in v2'"), 1);
    EXPECT_EQ(named("OpenAI")->aliases, QStringList{"Open AI"}) << "an alias the first brief taught stays";
    EXPECT_EQ(named("Kant")->aliases, QStringList{"Hume"});
    // OpenAI and Kant. OpenAI stays even though no appearance points to it any more.
    EXPECT_EQ(entities().size(), 2u);
}

TEST_F(EntityIngestionTest, BriefOfAMissingVideoLeavesEntitiesButNoAppearances)
{
    // The entities are saved although their appearances cannot be, so the later brief for v2 finds
    // Kant already stored and adds just the appearance.
    service().ingestBriefEntities(briefOf("no-such-video", {mention("Kant"), mention("Hume")}));
    EXPECT_EQ(entities().size(), 2u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM entity_appearances"), 0);
    service().ingestBriefEntities(briefOf("v2", {mention("Kant")}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM entity_appearances"), 1);
}

} // namespace
} // namespace quillora
