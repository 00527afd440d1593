#include "storefixture.h"
#include "support/waitceiling.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace quillora::test {
namespace {

using namespace std::chrono_literals;

// Another program reading the database, as a backup or the sqlite3 shell does: its
// read transaction holds the file's shared lock until it ends.
class OutsideReader {
public:
    explicit OutsideReader(const QString &path)
    {
        const QByteArray uri = "file:" + path.toUtf8() + "?mode=ro";
        sqlite3_open_v2(uri.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        exec("BEGIN; SELECT count(*) FROM sqlite_master;");
    }
    ~OutsideReader() { sqlite3_close(m_db); }
    void finish() { exec("COMMIT;"); }

private:
    void exec(const char *sql) { ASSERT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
    sqlite3 *m_db = nullptr;
};

class OutsideReaderTest : public StoreTest {};

TEST_F(OutsideReaderTest, AWriteWaitsForAnotherProgramsReadInsteadOfFailing)
{
    raw("CREATE TABLE kept (x)");
    OutsideReader reader(home.path() + QStringLiteral("/quillora.sqlite"));
    std::promise<void> inserted;
    auto write = std::async(std::launch::async, [&] {
        return db->dbQueue().write([&](Connection &c) {
            auto done = c.execute("INSERT INTO kept (x) VALUES (1)");
            inserted.set_value();
            return done;
        });
    });
    inserted.get_future().wait();
    // The commit needs the reader gone. Without a wait for the lock it has failed
    // within microseconds; give it half a second to show that.
    (void)write.wait_for(500ms);
    reader.finish();
    ASSERT_EQ(write.wait_for(std::chrono::milliseconds(waitCeiling())), std::future_status::ready);
    const auto written = write.get();
    EXPECT_TRUE(written.ok()) << qPrintable(written.error().message);
    EXPECT_EQ(count("SELECT count(*) FROM kept"), 1);
}

} // namespace
} // namespace quillora::test
