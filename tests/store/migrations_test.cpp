#include "store/appdatabase.h"
#include "store/schema.h"
#include "support/temphome.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

const std::vector<QString> allMigrations = {
    "v1", "v2-transcripts", "v2-captures", "v3-briefs", "v4-compiled-docs", "v5-entities", "v6-courses", "v7-live",
    "v8-playlists", "v9-formula-corrections", "v10-live-quotes", "v11-live-captures", "v12-coverage-sessions",
    "v13-coverage-briefs", "v14-live-fts", "v15-video-bookmarks", "v16-chat-messages",
};

class MigrationsTest : public test::TempHomeTest {
protected:
    QString dbPath() const { return home.path() + "/quillora.sqlite"; }
};

TEST_F(MigrationsTest, FreshFileGetsEveryMigrationInOrder)
{
    auto db = AppDatabase::open(dbPath());
    ASSERT_TRUE(db) << db.error().message.toStdString();
    auto applied = Migrator::appliedMigrations((*db)->dbQueue());
    ASSERT_TRUE(applied);
    std::vector<QString> firstSeventeen(applied->begin(), applied->begin() + std::min<size_t>(applied->size(), 17));
    EXPECT_EQ(firstSeventeen, allMigrations);
}

} // namespace
} // namespace quillora
