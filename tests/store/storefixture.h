#pragma once

#include "store/appdatabase.h"
#include "support/temphome.h"

#include <gtest/gtest.h>

#include <memory>

namespace quillora::test {

// A real database file in a fresh home, migrated like the application's.
class StoreTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        auto opened = AppDatabase::open(home.path() + QStringLiteral("/quillora.sqlite"));
        ASSERT_TRUE(opened.ok()) << qPrintable(opened.error().message);
        db = std::move(*opened);
    }

    // Runs SQL straight on the connection, past the record layer, to plant rows
    // that the records themselves would never write.
    void raw(std::string_view sql, const SqlArguments &values = {})
    {
        auto done = db->dbQueue().write([&](Connection &c) { return c.execute(sql, values); });
        ASSERT_TRUE(done.ok()) << qPrintable(done.error().message);
    }

    std::int64_t count(std::string_view sql, const SqlArguments &values = {})
    {
        auto found = db->dbQueue().read([&](Connection &c) { return c.fetchInt(sql, values); });
        EXPECT_TRUE(found.ok());
        return found.ok() ? found->value_or(-1) : -1;
    }

    static Video video(const QString &id, std::int64_t openedAt = 100)
    {
        return Video{id, "/media/" + id + ".mp4", id + ".mp4", 60, 0, 100, openedAt, std::nullopt};
    }

    void addVideo(const QString &id, std::int64_t openedAt = 100)
    {
        auto inserted = db->insertVideo(video(id, openedAt));
        ASSERT_TRUE(inserted.ok()) << qPrintable(inserted.error().message);
    }

    std::unique_ptr<AppDatabase> db;
};

} // namespace quillora::test
