/*
 * Pins down how compiled documents and courses are stored and how strictly their JSON is read
 * back. The document tests save through the store, then read the raw columns with SQL, so a change
 * in key order or number format fails even where a round trip would still pass. The cluster
 * decoding test needs no database and feeds JSON straight to the decoder. The course test mixes
 * record inserts with hand-written rows to check nulls and booleans in both directions.
 */
#include "store/compileddocument.h"
#include "store/course.h"
#include "store/storefixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillora {
namespace {

class DocumentRecordsTest : public test::StoreTest {
protected:
    // The clusters are the one thing a test can vary. The id stays D1, so a second save of the
    // result meets the row of the first.
    static CompiledDocument document(std::vector<TopicCluster> clusters)
    {
        return CompiledDocument{"D1", "Research Synthesis", "all", "# Body", std::move(clusters), {"v1", "v2"},
                                1700000000, std::nullopt, false};
    }

    QString text(std::string_view sql)
    {
        auto found = db->dbQueue().read([&](Connection &c) { return c.fetchStrings(sql); });
        return found.ok() && !found->empty() ? found->front() : QStringLiteral("<none>");
    }
};

TEST_F(DocumentRecordsTest, DocumentStoresClustersWithSortedKeysAndOptionalsLeftOut)
{
    // One claim has no timestamp and the other has 0.0, so the stored text shows whether zero is
    // mistaken for absent.
    TopicCluster undecided{"C1", "Energy", ClusterClassification::SingleSource,
                           {{"Claim", "factual", "v1", "Talk", std::nullopt}, {"Zero", "opinion", "v2", "Other", 0.0}},
                           std::nullopt};
    TopicCluster merged{"C2", "Water", ClusterClassification::Contested, {}, ClusterDecision::Merge};
    ASSERT_TRUE(db->saveCompiledDocument(document({undecided, merged})).ok());

    // Keys come out in alphabetical order at each level, and an empty optional drops its key:
    // "Claim" has no timestampSeconds and C1 has no userDecision, while "Zero" keeps 0.0.
    EXPECT_EQ(text("SELECT clusters FROM compiled_documents"),
              R"([{"claims":[{"text":"Claim","type":"factual","videoId":"v1","videoTitle":"Talk"},)"
              R"({"text":"Zero","timestampSeconds":0.0,"type":"opinion","videoId":"v2","videoTitle":"Other"}],)"
              R"("classification":"single_source","id":"C1","topic":"Energy"},)"
              R"({"claims":[],"classification":"contested","id":"C2","topic":"Water","userDecision":"merge"}])");
    EXPECT_EQ(text("SELECT sourceVideoIds FROM compiled_documents"), R"(["v1","v2"])");
    EXPECT_EQ(count("SELECT COUNT(*) FROM compiled_documents WHERE regeneratedAt IS NULL AND isStale = 0"), 1);

    // Saving the same document again rewrites the same text.
    const QString first = text("SELECT clusters FROM compiled_documents");
    ASSERT_TRUE(db->saveCompiledDocument(document({undecided, merged})).ok());
    EXPECT_EQ(text("SELECT clusters FROM compiled_documents"), first);
    EXPECT_EQ(count("SELECT COUNT(*) FROM compiled_documents"), 1);

    // An empty cluster list must be stored as an empty array, not as null or empty text.
    ASSERT_TRUE(db->saveCompiledDocument(CompiledDocument{"D2", "t", "all", "", {}, {}, 1, std::nullopt, false}).ok());
    EXPECT_EQ(text("SELECT clusters FROM compiled_documents WHERE id = 'D2'"), "[]");
}

TEST_F(DocumentRecordsTest, ClusterWithNonFiniteTimestampStoresNothing)
{
    // JSON has no form for NaN, so the save has to report failure and leave no row behind, rather
    // than store a null in place of the number.
    TopicCluster cluster{"C1", "t", ClusterClassification::Consensus,
                         {{"c", "factual", "v1", "T", std::numeric_limits<double>::quiet_NaN()}}, std::nullopt};
    EXPECT_FALSE(db->saveCompiledDocument(document({cluster})).ok());
    EXPECT_EQ(count("SELECT COUNT(*) FROM compiled_documents"), 0);
}

TEST(TopicClusterJson, DecodesStrictlyWithExactRawValues)
{
    struct Case {
        const char *name;
        const char *json;
        bool decodes;
    };
    // Enum texts must match exactly, including case, and required keys must be present. A null
    // userDecision counts as no decision, but an unknown word there is an error.
    const Case cases[] = {
        {"single_source", R"({"id":"C","topic":"t","classification":"single_source","claims":[]})", true},
        {"capitalised classification", R"({"id":"C","topic":"t","classification":"Contested","claims":[]})", false},
        {"unknown classification", R"({"id":"C","topic":"t","classification":"agreed","claims":[]})", false},
        {"missing claims", R"({"id":"C","topic":"t","classification":"consensus"})", false},
        {"null decision", R"({"id":"C","topic":"t","classification":"consensus","claims":[],"userDecision":null})", true},
        {"unknown decision", R"({"id":"C","topic":"t","classification":"consensus","claims":[],"userDecision":"Keep"})",
         false},
        {"claim missing its title",
         R"({"id":"C","topic":"t","classification":"consensus","claims":[{"text":"a","type":"b","videoId":"v"}]})", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each text is well-formed JSON, so parse does not throw and the outcome comes from
        // fromJson alone.
        EXPECT_EQ(fromJson<TopicCluster>(nlohmann::json::parse(c.json)).ok(), c.decodes);
    }
    auto decoded = fromJson<TopicCluster>(nlohmann::json::parse(
        R"({"id":"C","topic":"t","classification":"single_source","claims":[],"userDecision":"exclude"})"));
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded->classification, ClusterClassification::SingleSource);
    EXPECT_EQ(decoded->userDecision, ClusterDecision::Exclude);
}

TEST_F(DocumentRecordsTest, CourseRowsKeepNullsAndBooleans)
{
    addVideo("v1");
    // The count of 12 is a stored value: only two lectures are added below, and it must still read
    // back as 12.
    const Course course{"K1", "Algorithms", "manual", std::nullopt, std::nullopt, 12, 0, 1700000000};
    ASSERT_TRUE(db->dbQueue().write([&](Connection &c) { return insertRecord(c, course); }).ok());
    EXPECT_EQ(count("SELECT COUNT(*) FROM courses WHERE sourceURL IS NULL AND description IS NULL"), 1);
    raw("INSERT INTO course_lectures (id, courseId, videoId, lectureNumber, title, isCompleted) "
        "VALUES ('L1', 'K1', 'v1', 1, 'One', 1), ('L2', 'K1', 'v1', 2, 'Two', 0)");

    auto lectures = db->dbQueue().read(
        [](Connection &c) { return fetchAll<CourseLecture>(c, "SELECT * FROM course_lectures ORDER BY lectureNumber"); });
    ASSERT_TRUE(lectures.ok());
    ASSERT_EQ(lectures->size(), 2u);
    EXPECT_TRUE((*lectures)[0].isCompleted);
    EXPECT_FALSE((*lectures)[1].isCompleted);
    auto back = db->dbQueue().read([](Connection &c) { return fetchById<Course>(c, "K1"); });
    ASSERT_TRUE(back.ok() && back->has_value());
    EXPECT_FALSE((*back)->sourceURL);
    EXPECT_EQ((*back)->lectureCount, 12);

    // The object carries five of the eight values a Course is built from. Decoding must fail here
    // instead of filling the gap with a default.
    EXPECT_FALSE(fromJson<Course>(nlohmann::json::parse(
                     R"({"id":"K","title":"t","source":"s","lectureCount":1,"createdAt":1})"))
                     .ok());
}

} // namespace
} // namespace quillora
