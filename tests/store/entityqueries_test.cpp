/*
 * Exercises the entity side of the store: saving, name lookup, appearances in videos, merging two
 * entities and ranking entities by how many videos mention them. Each test starts with three
 * videos, because an appearance is refused unless both its entity and its video exist. Writes go
 * through the store's methods, and results are checked partly through those methods and partly
 * with raw SQL, which shows the stored text and the rows left after a failure. Several tests make
 * a write of several steps fail and check that nothing of it remains.
 */
#include "store/entity.h"
#include "store/storefixture.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

class EntityQueriesTest : public test::StoreTest {
protected:
    // The base set-up has to run before addVideo, which writes to the store. The three ids are the
    // ones the tests below use for their appearances.
    void SetUp() override
    {
        StoreTest::SetUp();
        for (const char *id : {"v1", "v2", "v3"})
            addVideo(id);
    }

    static Entity entity(const QString &id, const QString &name, QStringList aliases = {})
    {
        return Entity{id, name, "tool", std::move(aliases), std::nullopt, std::nullopt, 1700000000};
    }

    // A failed ASSERT leaves only this helper, not the test that called it, so the test runs on
    // after the failure is recorded.
    void addEntity(const Entity &e) { ASSERT_TRUE(db->saveEntity(e).ok()); }

    void addAppearance(const QString &id, const QString &entityId, const QString &videoId)
    {
        auto inserted = db->insertEntityAppearance(EntityAppearance{id, entityId, videoId, std::nullopt, std::nullopt});
        ASSERT_TRUE(inserted.ok()) << qPrintable(inserted.error().message);
    }

    QString text(std::string_view sql, const SqlArguments &values = {})
    {
        auto found = db->dbQueue().read([&](Connection &c) { return c.fetchStrings(sql, values); });
        return found.ok() && !found->empty() ? found->front() : QStringLiteral("<none>");
    }

    // This returns a value, so it cannot use ASSERT. It records the failure with EXPECT and
    // returns an empty list, without touching the entities of a failed result.
    QStringList ids(const Result<std::vector<Entity>, StoreError> &entities)
    {
        EXPECT_TRUE(entities.ok());
        QStringList out;
        if (entities.ok())
            for (const Entity &e : *entities)
                out << e.id;
        return out;
    }
};

TEST_F(EntityQueriesTest, NewEntityStoresEmptyAliasesAndNullOptionals)
{
    addEntity(entity("E1", "OpenAI"));
    EXPECT_EQ(text("SELECT aliases FROM entities WHERE id = 'E1'"), "[]");
    EXPECT_EQ(count("SELECT COUNT(*) FROM entities WHERE enrichment IS NULL AND enrichmentCachedAt IS NULL"), 1);

    Entity twoAliases = entity("E2", "Machine Learning", {"ML", "machine-learning/AI"});
    addEntity(twoAliases);
    // The slash is stored escaped, as \/, and the read below must give the alias back without the
    // backslash.
    EXPECT_EQ(text("SELECT aliases FROM entities WHERE id = 'E2'"), R"(["ML","machine-learning\/AI"])");
    auto back = db->findEntityByName("machine learning");
    ASSERT_TRUE(back.ok() && back->has_value());
    EXPECT_EQ((*back)->aliases, twoAliases.aliases);
    EXPECT_FALSE((*back)->enrichment);
}

TEST_F(EntityQueriesTest, UnreadableAliasesFailTheFetch)
{
    addEntity(entity("E1", "OpenAI"));
    // Four ways to be unreadable: empty text, text that is not JSON, an array holding a number,
    // and an object instead of an array. They are written with raw SQL because saveEntity would
    // produce a proper list.
    for (const char *aliases : {"", "not json", "[1]", "{}"}) {
        SCOPED_TRACE(aliases);
        raw("UPDATE entities SET aliases = ?", {QString(aliases)});
        auto all = db->fetchAllEntities();
        ASSERT_FALSE(all.ok());
        // One bad row fails the whole fetch, and the kind marks it as a decoding problem rather
        // than a database one.
        EXPECT_EQ(all.error().kind, StoreError::Kind::Decoding);
    }
}

TEST_F(EntityQueriesTest, JsonOfAnEntityLeavesAbsentOptionalsOutAndNeedsItsLists)
{
    EXPECT_EQ(*toJsonText(entity("E1", "OpenAI")),
              R"({"aliases":[],"canonicalName":"OpenAI","createdAt":1700000000,"id":"E1","type":"tool"})");
    // A null enrichment reads as absent and the unknown key "extra" is ignored. Leaving out
    // aliases, as in the last check, is an error and not an empty list.
    auto withNull = fromJson<Entity>(nlohmann::json::parse(
        R"({"id":"E1","canonicalName":"A","type":"t","aliases":[],"enrichment":null,"createdAt":1,"extra":true})"));
    ASSERT_TRUE(withNull.ok());
    EXPECT_FALSE(withNull->enrichment);
    EXPECT_FALSE(fromJson<Entity>(nlohmann::json::parse(R"({"id":"E1","canonicalName":"A","type":"t","createdAt":1})")).ok());
}

TEST_F(EntityQueriesTest, NameLookupIgnoresAsciiCaseButNotAliases)
{
    addEntity(entity("E1", "OpenAI", {"Open AI"}));
    auto found = db->findEntityByName("openai");
    ASSERT_TRUE(found.ok() && found->has_value());
    EXPECT_EQ((*found)->id, "E1");
    // Finding nothing is a success without a value, so callers must check both ok() and
    // has_value().
    auto byAlias = db->findEntityByName("Open AI");
    ASSERT_TRUE(byAlias.ok());
    EXPECT_FALSE(byAlias->has_value());
}

TEST_F(EntityQueriesTest, AllEntitiesSortByteWiseAndSaveUpdatesInPlace)
{
    addEntity(entity("E1", "beta"));
    addEntity(entity("E2", "Zeta"));
    addEntity(entity("E3", "alpha"));
    // Capitals sort before lower case in byte order: "Zeta" starts with 0x5A and "alpha" with
    // 0x61, which gives E2, E3, E1.
    EXPECT_EQ(ids(db->fetchAllEntities()), QStringList({"E2", "E3", "E1"}));

    // The id E1 is already taken, so this save must change that row and leave the count at three.
    Entity renamed = entity("E1", "beta", {"Beta"});
    addEntity(renamed);
    EXPECT_EQ(count("SELECT COUNT(*) FROM entities"), 3);
    EXPECT_EQ(text("SELECT aliases FROM entities WHERE id = 'E1'"), R"(["Beta"])");
}

TEST_F(EntityQueriesTest, AppearancesKeepZeroApartFromAbsentAndNeedTheirRows)
{
    addEntity(entity("E1", "OpenAI"));
    ASSERT_TRUE(db->insertEntityAppearance({"A2", "E1", "v2", 0.0, QStringLiteral("ctx")}).ok());
    ASSERT_TRUE(db->insertEntityAppearance({"A1", "E1", "v1", std::nullopt, std::nullopt}).ok());
    ASSERT_TRUE(db->insertEntityAppearance({"A3", "E1", "v1", 5.0, std::nullopt}).ok());
    // A repeated id is refused, unlike saveEntity, which updates. The two inserts after it fail
    // for a missing entity and a missing video.
    EXPECT_FALSE(db->insertEntityAppearance({"A1", "E1", "v1", std::nullopt, std::nullopt}).ok());
    EXPECT_FALSE(db->insertEntityAppearance({"A4", "missing", "v1", std::nullopt, std::nullopt}).ok());
    EXPECT_FALSE(db->insertEntityAppearance({"A5", "E1", "missing", std::nullopt, std::nullopt}).ok());

    auto appearances = db->fetchEntityAppearances("E1");
    ASSERT_TRUE(appearances.ok());
    ASSERT_EQ(appearances->size(), 3u);
    // A1 and A3 share a video and their order is left open, so only the video is checked here and
    // the loop below finds A1 by its id.
    EXPECT_EQ((*appearances)[0].videoId, "v1");
    EXPECT_EQ((*appearances)[1].videoId, "v1");
    EXPECT_EQ((*appearances)[2].id, "A2");
    ASSERT_TRUE((*appearances)[2].timestampSeconds);
    EXPECT_EQ(*(*appearances)[2].timestampSeconds, 0.0);
    for (const EntityAppearance &a : *appearances) {
        if (a.id == "A1") {
            EXPECT_FALSE(a.timestampSeconds);
            EXPECT_FALSE(a.contextSnippet);
        }
    }
}

TEST_F(EntityQueriesTest, ReplacingAVideosAppearancesLeavesOtherVideosAndKeepsAllOnAFailedInsert)
{
    addEntity(entity("E1", "OpenAI"));
    addEntity(entity("E2", "Anthropic"));
    addAppearance("A1", "E1", "v1");
    addAppearance("A2", "E2", "v1");
    addAppearance("A3", "E1", "v2");

    // Both v1 rows give way to B1, whichever entity they named, while A3 survives because it
    // belongs to v2.
    ASSERT_TRUE(db->replaceEntityAppearances("v1", {{"B1", "E2", "v1", 3.0, QStringLiteral("now")}}).ok());
    EXPECT_EQ(text("SELECT group_concat(id, ' ') FROM (SELECT id FROM entity_appearances ORDER BY id)"), "A3 B1");

    // The second row names no entity: the whole write goes, the rows before it stay.
    EXPECT_FALSE(db->replaceEntityAppearances(
                       "v1", {{"C1", "E1", "v1", std::nullopt, std::nullopt}, {"C2", "missing", "v1", std::nullopt, std::nullopt}})
                     .ok());
    // C1 was valid by itself, so its absence and the return of B1 show that the delete and the
    // inserts succeed or fail together.
    EXPECT_EQ(text("SELECT group_concat(id, ' ') FROM (SELECT id FROM entity_appearances ORDER BY id)"), "A3 B1");

    // An empty list is a valid replacement and simply clears the video.
    ASSERT_TRUE(db->replaceEntityAppearances("v1", {}).ok());
    EXPECT_EQ(text("SELECT group_concat(id, ' ') FROM entity_appearances"), "A3");
}

TEST_F(EntityQueriesTest, MergeMovesAppearancesAndAddsOnlyNewNames)
{
    // The source's name and then its aliases are offered to the target. The target already knows
    // "Machine Learning" and "deep LEARNING", compared without case, so three of the five offers
    // drop out and "ML" and "ml" are appended after the existing alias.
    addEntity(entity("SRC", "ML", {"machine learning", "Machine Learning", "ml", "Deep learning"}));
    Entity target = entity("DST", "Machine Learning", {"deep LEARNING"});
    // Set so that the test can tell whether rewriting the target's aliases disturbs its other
    // columns.
    target.enrichment = QStringLiteral("kept");
    target.enrichmentCachedAt = 42;
    addEntity(target);
    addAppearance("A1", "SRC", "v1");
    addAppearance("A2", "SRC", "v2");
    addAppearance("A3", "DST", "v1");

    ASSERT_TRUE(db->mergeEntities("SRC", "DST").ok());

    EXPECT_EQ(count("SELECT COUNT(*) FROM entities WHERE id = 'SRC'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM entity_appearances WHERE entityId = 'DST'"), 3);
    auto merged = db->findEntityByName("machine learning");
    ASSERT_TRUE(merged.ok() && merged->has_value());
    // "ML" and "ml" differ only in case and are both new: the known names are fixed before the walk.
    EXPECT_EQ((*merged)->aliases, QStringList({"deep LEARNING", "ML", "ml"}));
    EXPECT_EQ((*merged)->canonicalName, "Machine Learning");
    EXPECT_EQ((*merged)->enrichment, "kept");
    EXPECT_EQ((*merged)->enrichmentCachedAt, 42);
}

TEST_F(EntityQueriesTest, MergeWithNothingNewLeavesTheTargetRowAsItWas)
{
    // The names differ only in case, so the source's name is no new alias and the list stays
    // empty.
    addEntity(entity("SRC", "openai"));
    addEntity(entity("DST", "OpenAI"));
    ASSERT_TRUE(db->mergeEntities("SRC", "DST").ok());
    EXPECT_EQ(text("SELECT aliases FROM entities WHERE id = 'DST'"), "[]");
    EXPECT_EQ(count("SELECT COUNT(*) FROM entities"), 1);
}

TEST_F(EntityQueriesTest, MergeWithAMissingEntityChangesNothing)
{
    addEntity(entity("E1", "OpenAI"));
    addAppearance("A1", "E1", "v1");
    // A missing side is reported as success. With the target missing, the source must neither be
    // deleted nor lose its appearance.
    ASSERT_TRUE(db->mergeEntities("E1", "nope").ok());
    ASSERT_TRUE(db->mergeEntities("nope", "E1").ok());
    EXPECT_EQ(count("SELECT COUNT(*) FROM entities"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM entity_appearances WHERE entityId = 'E1'"), 1);
}

TEST_F(EntityQueriesTest, MergingAnEntityIntoItselfChangesNothing)
{
    addEntity(entity("E1", "OpenAI", {"Open AI"}));
    addAppearance("A1", "E1", "v1");
    addAppearance("A2", "E1", "v2");

    // A merge ends by deleting the source, which here is also the target, so going through the
    // usual steps would lose the entity.
    ASSERT_TRUE(db->mergeEntities("E1", "E1").ok());

    EXPECT_EQ(count("SELECT COUNT(*) FROM entities WHERE id = 'E1'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM entity_appearances WHERE entityId = 'E1'"), 2);
    EXPECT_EQ(text("SELECT aliases FROM entities WHERE id = 'E1'"), "[\"Open AI\"]");
}

TEST_F(EntityQueriesTest, FailedMergeRollsBackEveryStep)
{
    addEntity(entity("SRC", "ML"));
    addEntity(entity("DST", "Machine Learning"));
    addAppearance("A1", "SRC", "v1");
    // The delete of the source is the last step; refusing it must undo the move and the new alias.
    raw("CREATE TRIGGER refuse_delete BEFORE DELETE ON entities BEGIN SELECT RAISE(ABORT, 'refused'); END");

    EXPECT_FALSE(db->mergeEntities("SRC", "DST").ok());
    // The appearance is back with SRC and the alias "ML" is gone from DST, so the steps before the
    // refused delete were undone too.
    EXPECT_EQ(count("SELECT COUNT(*) FROM entity_appearances WHERE entityId = 'SRC'"), 1);
    EXPECT_EQ(text("SELECT aliases FROM entities WHERE id = 'DST'"), "[]");
    EXPECT_EQ(count("SELECT COUNT(*) FROM entities"), 2);
}

TEST_F(EntityQueriesTest, CrossVideoEntitiesCountDistinctVideosMostFirst)
{
    addEntity(entity("ONE", "Three mentions in one video"));
    addEntity(entity("TWO", "Two videos"));
    addEntity(entity("ALL", "Three videos"));
    addEntity(entity("NONE", "No appearances"));
    // Three appearances but one video, so ONE must count as 1. Counting rows would tie it with
    // ALL.
    for (const char *id : {"a1", "a2", "a3"})
        addAppearance(id, "ONE", "v1");
    addAppearance("b1", "TWO", "v1");
    addAppearance("b2", "TWO", "v3");
    addAppearance("c1", "ALL", "v1");
    addAppearance("c2", "ALL", "v2");
    addAppearance("c3", "ALL", "v3");

    // The minimum is inclusive: TWO is in exactly two videos and is listed here, but drops out at
    // three.
    EXPECT_EQ(ids(db->fetchCrossVideoEntities(2)), QStringList({"ALL", "TWO"}));
    EXPECT_EQ(ids(db->fetchCrossVideoEntities(3)), QStringList({"ALL"}));
    const QStringList atLeastOne = ids(db->fetchCrossVideoEntities(1));
    ASSERT_EQ(atLeastOne.size(), 3);
    EXPECT_EQ(atLeastOne.mid(0, 2), QStringList({"ALL", "TWO"}));
    EXPECT_EQ(atLeastOne[2], "ONE");
    // Even a minimum of zero does not bring in NONE, which has no appearance to be counted from.
    EXPECT_EQ(ids(db->fetchCrossVideoEntities(0)).size(), 3);
}

} // namespace
} // namespace quillora
