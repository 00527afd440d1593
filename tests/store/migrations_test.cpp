/*
 * Runs the store's migrations on real SQLite files in a temporary home and checks what they leave
 * behind: recorded names, tables, cascades, search indexes and column order. Tests of the app's
 * schema open the file through openDatabase and then go through the database's queue, with count
 * for reads and execute for writes. Where a file must be prepared or altered outside the store, a
 * RawFile does it in a scope of its own, so its connection is closed before the store opens the
 * file. The rules of the migrator itself are tested with small hand-made migrations on a bare
 * DatabaseQueue.
 */
#include "store/appdatabase.h"
#include "store/schema.h"
#include "support/readonlyfile.h"
#include "support/temphome.h"

#include <QFile>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace quillora {
namespace {

// Written out by hand rather than taken from the migrator, so that renaming, dropping or
// reordering a migration fails a test. The order is that of the list, not of the numbers: two
// names start with "v2". A newly registered migration needs its name added here as well, at the
// same place.
const std::vector<QString> releasedMigrations = {
    "v1", "v2-transcripts", "v2-captures", "v3-briefs", "v4-compiled-docs", "v5-entities", "v6-courses", "v7-live",
    "v8-playlists", "v9-formula-corrections", "v10-live-quotes", "v11-live-captures", "v12-coverage-sessions",
    "v13-coverage-briefs", "v14-live-fts", "v15-video-bookmarks", "v16-chat-messages",
    // Live streams' transcripts, kept apart because their ids name live sessions.
    "v17-live-transcripts",
};

// Asks the migrator alone, without opening a file, so tests can compare the names a file has
// recorded with the names the code registers.
std::vector<QString> registeredNames()
{
    std::vector<QString> names;
    // Held in a named local so that it outlives the loop: if migrations() returns a reference, a
    // temporary migrator in the range expression could be gone before the first pass.
    const Migrator migrator = AppDatabase::migrator();
    for (const auto &migration : migrator.migrations())
        names.push_back(migration.name);
    return names;
}

// Statements made straight on the file, with nothing of the store layer in between.
class RawFile {
public:
    // sqlite3_open creates a missing file, which the read-only test relies on to make its
    // database.
    explicit RawFile(const QString &path) { sqlite3_open(path.toUtf8().constData(), &m_db); }
    ~RawFile() { sqlite3_close(m_db); }
    // Returns void because the ASSERT macros need it. A failure here ends exec and marks the test
    // as failed, but the calling test carries on.
    void exec(const char *sql)
    {
        char *message = nullptr;
        ASSERT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    }
    std::int64_t count(const char *sql)
    {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr);
        std::int64_t value = -1;
        if (stmt && sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        return value;
    }

private:
    sqlite3 *m_db = nullptr;
};

// A test may open the database several times. It is the same path each time, which is how
// reopening and outside changes are tested.
class MigrationsTest : public test::TempHomeTest {
protected:
    QString dbPath() const { return home.path() + "/quillora.sqlite"; }

    // Returns null when the open fails. The failure is recorded with EXPECT, since ASSERT cannot
    // be used in a function that returns a value, so a caller has to check the pointer before
    // using it.
    std::unique_ptr<AppDatabase> openDatabase()
    {
        auto db = AppDatabase::open(dbPath());
        EXPECT_TRUE(db) << (db ? "" : db.error().message.toStdString());
        return db ? std::move(*db) : nullptr;
    }

    // Reads one integer, whether a count or a plain column. A failed read, or one without a value,
    // gives -1, which no count(*) can return, so a check against 0 cannot pass by accident.
    std::int64_t count(AppDatabase &db, const char *sql)
    {
        auto value = db.dbQueue().read([sql](Connection &c) { return c.fetchInt(sql); });
        EXPECT_TRUE(value) << (value ? "" : value.error().message.toStdString());
        // Two layers are unwrapped: the result of the read, then the optional integer inside it.
        return value ? value->value_or(-1) : -1;
    }

    // The whole script goes through one write, so it shares a single transaction. As in RawFile, a
    // failed ASSERT leaves only this helper.
    void execute(AppDatabase &db, const char *sql)
    {
        auto done = db.dbQueue().write([sql](Connection &c) { return c.executeScript(sql); });
        ASSERT_TRUE(done) << done.error().message.toStdString();
    }
};

// Comparing the whole vectors also catches an extra migration at the end, not just a changed name.
TEST_F(MigrationsTest, RegistersEveryMigrationInItsReleasedOrder)
{
    EXPECT_EQ(registeredNames(), releasedMigrations);
}

TEST_F(MigrationsTest, FreshFileRecordsEveryMigrationInOrder)
{
    auto db = openDatabase();
    ASSERT_TRUE(db);
    auto applied = Migrator::appliedMigrations(db->dbQueue());
    ASSERT_TRUE(applied);
    EXPECT_EQ(*applied, registeredNames());
    // A name could be recorded without its SQL having had any effect, so one index is also looked
    // up in the schema itself.
    EXPECT_EQ(count(*db, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'idx_chat_messages_videoId'"), 1);
}

TEST_F(MigrationsTest, ReopeningRunsNothingAndKeepsRows)
{
    {
        // The inner scope closes this database before the raw connection below changes the file.
        auto db = openDatabase();
        execute(*db, "INSERT INTO videos (id, filePath, title, durationSeconds, createdAt, openedAt) "
                     "VALUES ('v', '/v.mp4', 'V', 10, 1, 1)");
    }
    // A trigger that fails any new bookkeeping row proves no migration runs again.
    {
        RawFile raw(dbPath());
        // RAISE(FAIL) turns an insert into this table into an error, so a migration that ran again
        // could not be recorded and the open below would fail.
        raw.exec("CREATE TRIGGER no_more BEFORE INSERT ON grdb_migrations BEGIN SELECT RAISE(FAIL, 'ran again'); END;");
    }
    // This open is the real check: it succeeds only if nothing tries to record a migration.
    auto db = openDatabase();
    ASSERT_TRUE(db);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM videos"), 1);
    EXPECT_EQ(count(*db, "SELECT lastPositionSeconds FROM videos"), 0); // the column default
}

TEST_F(MigrationsTest, OlderLibraryFromTheOtherEditionGetsOnlyTheMissingMigrations)
{
    // GIVEN a file that stopped after "v3-briefs", with its rows
    ASSERT_TRUE(QFile::copy(test::fixturePath("store/older-library.sqlite"), dbPath()));
    // QFile::copy carries the permissions over, and the fixture may be read-only where the sources
    // are. Without write access the migrations could not be applied.
    QFile::setPermissions(dbPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // WHEN it is opened
    auto db = openDatabase();
    ASSERT_TRUE(db);

    // THEN the rest were applied, in order, and nothing it had was lost or replayed
    auto applied = Migrator::appliedMigrations(db->dbQueue());
    ASSERT_TRUE(applied);
    // The list starts with what the file had already recorded and goes on with what was just
    // applied, so equality covers both the order and the absence of repeats.
    EXPECT_EQ(*applied, registeredNames());
    // The row was written before the bookmark column was added, so it must survive with NULL
    // there.
    EXPECT_EQ(count(*db, "SELECT count(*) FROM videos WHERE bookmark IS NULL"), 1);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM notes"), 1);
    // Rows written before the search table existed are indexed by its creation.
    EXPECT_EQ(count(*db, "SELECT count(*) FROM transcript_segments_fts WHERE transcript_segments_fts MATCH 'thermo*'"), 1);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM notes_fts WHERE notes_fts MATCH 'entropy'"), 1);
}

// Three migrations are registered: one that works, one that fails halfway and one that would work
// if it were reached. Only the first may leave a trace in the file.
TEST_F(MigrationsTest, FailingMigrationRollsBackAloneAndStopsTheRest)
{
    // A bare queue is opened instead of an AppDatabase, so that only the migrations registered
    // below run on the file.
    auto queue = DatabaseQueue::open(dbPath());
    ASSERT_TRUE(queue);
    Migrator migrator;
    migrator.registerMigration("first", [](Connection &c) { return c.executeScript("CREATE TABLE a (id TEXT PRIMARY KEY);"); });
    // The first statement succeeds on purpose. Table b then exists when the insert into a missing
    // table fails, so only a rollback can remove it.
    migrator.registerMigration("broken", [](Connection &c) {
        return c.executeScript("CREATE TABLE b (id TEXT PRIMARY KEY); INSERT INTO nowhere VALUES (1);");
    });
    migrator.registerMigration("after", [](Connection &c) { return c.executeScript("CREATE TABLE c (id TEXT PRIMARY KEY);"); });

    auto migrated = migrator.migrate(**queue);
    ASSERT_FALSE(migrated);
    // The message has to carry the name of the migration that failed, not just SQLite's own text.
    EXPECT_TRUE(migrated.error().message.contains("broken"));

    auto applied = Migrator::appliedMigrations(**queue);
    ASSERT_TRUE(applied);
    EXPECT_EQ(*applied, std::vector<QString>{"first"});
    // The schema is asked directly, because the recorded names alone would not show a table left
    // behind. Only "a" may remain: "b" was rolled back and "c" was never created.
    auto tables = (*queue)->read([](Connection &c) {
        return c.fetchStrings("SELECT name FROM sqlite_master WHERE type = 'table' AND name IN ('a', 'b', 'c') ORDER BY name");
    });
    ASSERT_TRUE(tables);
    EXPECT_EQ(*tables, std::vector<QString>{"a"});
}

TEST_F(MigrationsTest, MigrationLeavingABrokenForeignKeyIsRefused)
{
    auto queue = DatabaseQueue::open(dbPath());
    ASSERT_TRUE(queue);
    Migrator migrator;
    // The row in k names a parent that p does not have. REFERENCES p without a column means the
    // primary key of p.
    migrator.registerMigration("orphan", [](Connection &c) {
        return c.executeScript("CREATE TABLE p (id TEXT PRIMARY KEY);"
                               "CREATE TABLE k (id TEXT PRIMARY KEY, pid TEXT NOT NULL REFERENCES p ON DELETE CASCADE);"
                               "INSERT INTO k VALUES ('k', 'missing');");
    });
    EXPECT_FALSE(migrator.migrate(**queue));
    auto applied = Migrator::appliedMigrations(**queue);
    ASSERT_TRUE(applied);
    // A refused migration must not be recorded, or the next run would skip it.
    EXPECT_TRUE(applied->empty());
}

TEST_F(MigrationsTest, FileThatIsNotADatabaseFailsAndIsLeftUntouched)
{
    // The text must not be empty, because SQLite takes an empty file for a new database. Here it
    // is 29 bytes repeated 200 times, 5800 bytes, well past the 100-byte header that SQLite
    // checks.
    const QByteArray notes = QByteArray("my own notes, not a database\n").repeated(200);
    test::writeFile(dbPath(), notes);
    EXPECT_FALSE(AppDatabase::open(dbPath()));
    EXPECT_EQ(test::readFile(dbPath()), notes);
}

TEST_F(MigrationsTest, ReadOnlyFileIsRefusedAtOpenAndLeftUntouched)
{
    {
        // The scope closes the connection before the bytes are read, so the snapshot is of a
        // finished file.
        RawFile file(dbPath());
        file.exec("CREATE TABLE mine(x); INSERT INTO mine VALUES (42);");
    }
    const QByteArray before = test::readFile(dbPath());
    test::ReadOnlyFile readOnly(dbPath());
    // Taking the write permission away does not stop a privileged user such as root, and then
    // there is no refusal to test.
    if (!readOnly.active())
        GTEST_SKIP() << "this process can write every file it may change";

    auto opened = AppDatabase::open(dbPath());
    ASSERT_FALSE(opened);
    // The open must fail with its own kind of error, and not later at the first write.
    EXPECT_EQ(opened.error().kind, StoreError::Kind::ReadOnly);
    EXPECT_TRUE(opened.error().message.contains(dbPath()));
    EXPECT_EQ(test::readFile(dbPath()), before);
}

TEST_F(MigrationsTest, ReadTransactionRefusesWrites)
{
    auto db = openDatabase();
    ASSERT_TRUE(db);
    // The insert is valid in itself, so the refusal can only come from running it inside a read.
    auto written = db->dbQueue().read([](Connection &c) {
        return c.execute("INSERT INTO videos (id, filePath, title, durationSeconds, createdAt, openedAt) "
                         "VALUES ('v', '/v.mp4', 'V', 10, 1, 1)");
    });
    EXPECT_FALSE(written);
    // The connection is writable again afterwards.
    execute(*db, "INSERT INTO videos (id, filePath, title, durationSeconds, createdAt, openedAt) VALUES ('v', '/v.mp4', 'V', 10, 1, 1)");
    // The second insert uses the same id, so it would have failed on the primary key if the
    // refused one had been stored.
    EXPECT_EQ(count(*db, "SELECT count(*) FROM videos"), 1);
}

TEST_F(MigrationsTest, FailedWriteRollsBackEverythingItDid)
{
    auto db = openDatabase();
    ASSERT_TRUE(db);
    // The first insert succeeds and the second fails. Returning the error from the callback is
    // what makes the queue roll back.
    auto written = db->dbQueue().write([](Connection &c) -> Result<void, StoreError> {
        if (auto first = c.execute("INSERT INTO videos (id, filePath, title, durationSeconds, createdAt, openedAt) "
                                   "VALUES ('v', '/v.mp4', 'V', 10, 1, 1)");
            !first)
            return first;
        // A child naming a missing parent is refused because foreign keys are enforced.
        return c.execute("INSERT INTO notes VALUES ('n', 'missing', 1, 'x', 1, 1)");
    });
    EXPECT_FALSE(written);
    // The video was accepted within the transaction, so a count of 0 shows that it was undone
    // together with the failed note.
    EXPECT_EQ(count(*db, "SELECT count(*) FROM videos"), 0);
}

// By default SQLite falls back to reading an unknown double-quoted name as a string. The query
// would then succeed and count 0 rows, and a misspelt column would go unnoticed. The error shows
// that the fallback is off.
TEST_F(MigrationsTest, DoubleQuotedTextIsAnIdentifierNotAString)
{
    auto db = openDatabase();
    ASSERT_TRUE(db);
    auto read = db->dbQueue().read([](Connection &c) { return c.fetchInt("SELECT count(*) FROM videos WHERE title = \"nothing\""); });
    EXPECT_FALSE(read);
}

TEST_F(MigrationsTest, DeletingAVideoCascadesToEverythingOfIt)
{
    auto db = openDatabase();
    ASSERT_TRUE(db);
    // Parents come before their children, since foreign keys are enforced as each insert runs. The
    // inserts without a column list depend on the declared column order.
    execute(*db, R"sql(
INSERT INTO videos (id, filePath, title, durationSeconds, createdAt, openedAt) VALUES ('v', '/v.mp4', 'V', 10, 1, 1);
INSERT INTO notes VALUES ('n', 'v', 1, 'body', 1, 1);
INSERT INTO transcript_segments VALUES ('t', 'v', 0, 1, 'text', 1);
INSERT INTO captured_frames VALUES ('c', 'v', 1, '/c.png', NULL, NULL, 1);
INSERT INTO briefs VALUES ('b', 'v', 'o', '[]', '[]', '[]', '[]', '[]', '[]', NULL, NULL, '[]', '[]', 1, 'OpenAI');
INSERT INTO entities VALUES ('e', 'Ada', 'person', '[]', NULL, NULL, 1);
INSERT INTO entity_appearances VALUES ('a', 'e', 'v', NULL, NULL);
INSERT INTO courses (id, title, source, lectureCount, createdAt) VALUES ('k', 'Course', 'manual', 1, 1);
INSERT INTO course_lectures (id, courseId, videoId, lectureNumber, title) VALUES ('l', 'k', 'v', 1, 'L1');
INSERT INTO playlists (id, name, createdAt) VALUES ('p', 'P', 1);
INSERT INTO playlist_items VALUES ('i', 'p', 'v', 0);
INSERT INTO chat_messages VALUES ('m', 'v', 'user', 'hi', 1);
INSERT INTO formula_corrections VALUES ('f', NULL, NULL, 'x^2', 'v', 1);
DELETE FROM videos WHERE id = 'v';
)sql");
    // The tables whose rows named the deleted video, each of which held exactly one row.
    for (const char *table : {"notes", "transcript_segments", "captured_frames", "briefs", "entity_appearances",
                              "course_lectures", "playlist_items", "chat_messages"}) {
        SCOPED_TRACE(table);
        // The temporary string lives until the end of the full expression, so the pointer from
        // c_str() stays valid for the whole call.
        EXPECT_EQ(count(*db, (std::string("SELECT count(*) FROM ") + table).c_str()), 0);
    }
    // Without a foreign key the correction stays, still naming its video; parents stay too.
    EXPECT_EQ(count(*db, "SELECT count(*) FROM formula_corrections WHERE videoId = 'v'"), 1);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM entities"), 1);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM playlists"), 1);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM courses"), 1);
}

TEST_F(MigrationsTest, OtherParentsCascadeToTheirChildrenOnly)
{
    auto db = openDatabase();
    ASSERT_TRUE(db);
    // One session with a brief and a stream hangs under the coverage, and an alert, a quote and a
    // capture hang under the stream, so the two levels can be deleted separately.
    execute(*db, R"sql(
INSERT INTO coverage_sessions (id, name, startedAt, createdAt) VALUES ('cov', 'Election night', 1, 1);
INSERT INTO coverage_briefs VALUES ('cb', 'cov', '# brief', 'Anthropic', 1);
INSERT INTO live_sessions (id, title, sourceURL, state, startedAt, alertKeywords, createdAt, coverageId)
  VALUES ('s', 'Stream', 'https://example.invalid/live', 'active', 1, '[]', 1, 'cov');
INSERT INTO live_alerts VALUES ('al', 's', 'vote', 'the vote is in', 5, 1);
INSERT INTO live_quotes VALUES ('q', 's', 'a quote', 1, 2, 'Stream', 'u', 1);
INSERT INTO live_captures VALUES ('lc', 's', '/x.png', 3, 'Stream', 'u', 1);
DELETE FROM coverage_sessions WHERE id = 'cov';
)sql");
    EXPECT_EQ(count(*db, "SELECT count(*) FROM coverage_briefs"), 0);
    // The stream outlives its coverage and still carries the old id, so code that follows
    // coverageId must expect to find no session there.
    EXPECT_EQ(count(*db, "SELECT count(*) FROM live_sessions WHERE coverageId = 'cov'"), 1);
    // The insert leaves this column out, so 0 is its default.
    EXPECT_EQ(count(*db, "SELECT transcriptSegmentCount FROM live_sessions"), 0);

    execute(*db, "DELETE FROM live_sessions WHERE id = 's'");
    for (const char *table : {"live_alerts", "live_quotes", "live_captures"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(count(*db, (std::string("SELECT count(*) FROM ") + table).c_str()), 0);
    }
}

TEST_F(MigrationsTest, SearchTablesFollowInsertUpdateAndDelete)
{
    auto db = openDatabase();
    ASSERT_TRUE(db);
    execute(*db, R"sql(
INSERT INTO videos (id, filePath, title, durationSeconds, createdAt, openedAt) VALUES ('v', '/v.mp4', 'V', 10, 1, 1);
INSERT INTO notes VALUES ('n', 'v', 1, 'photosynthesis in leaves', 1, 1);
INSERT INTO transcript_segments VALUES ('t', 'v', 0, 1, 'mitochondria make energy', 1);
INSERT INTO live_sessions (id, title, sourceURL, state, startedAt, alertKeywords, createdAt) VALUES ('s', 'S', 'u', 'active', 1, '[]', 1);
INSERT INTO live_quotes VALUES ('q', 's', 'quoted words', 1, 2, 'Parliament', 'u', 1);
INSERT INTO live_alerts VALUES ('al', 's', 'budget', 'the budget passed', 5, 1);
)sql");
    // The name is only for the trace, so a failure tells which probe missed.
    struct Probe {
        const char *name;
        const char *query;
    };
    // The probes also pin down how matching works: 'photo*' finds a word by its start,
    // 'parliament' finds "Parliament" regardless of case, and 'keyword:budget' looks only in the
    // keyword column, although the alert's text holds the word too.
    const Probe found[] = {
        {"note body", "SELECT count(*) FROM notes_fts WHERE notes_fts MATCH 'photo*'"},
        {"segment text", "SELECT count(*) FROM transcript_segments_fts WHERE transcript_segments_fts MATCH 'mitochondria'"},
        {"quote text", "SELECT count(*) FROM live_quotes_fts WHERE live_quotes_fts MATCH 'quoted'"},
        {"quote stream title", "SELECT count(*) FROM live_quotes_fts WHERE live_quotes_fts MATCH 'parliament'"},
        {"alert text", "SELECT count(*) FROM live_alerts_fts WHERE live_alerts_fts MATCH 'passed'"},
        {"alert keyword", "SELECT count(*) FROM live_alerts_fts WHERE live_alerts_fts MATCH 'keyword:budget'"},
    };
    for (const Probe &probe : found) {
        SCOPED_TRACE(probe.name);
        EXPECT_EQ(count(*db, probe.query), 1);
    }

    // Updating any column re-indexes the row: the old words go, the new ones come.
    execute(*db, "UPDATE notes SET body = 'chlorophyll' WHERE id = 'n'; UPDATE notes SET updatedAt = 2 WHERE id = 'n';");
    EXPECT_EQ(count(*db, "SELECT count(*) FROM notes_fts WHERE notes_fts MATCH 'photo*'"), 0);
    // The second update changed only updatedAt, yet the text must still be found after the row is
    // indexed again.
    EXPECT_EQ(count(*db, "SELECT count(*) FROM notes_fts WHERE notes_fts MATCH 'chlorophyll'"), 1);

    // Quotes and alerts are not deleted directly here. They go by cascade from their session, and
    // the search tables must follow that path too.
    execute(*db, "DELETE FROM notes; DELETE FROM live_sessions;");
    EXPECT_EQ(count(*db, "SELECT count(*) FROM notes_fts WHERE notes_fts MATCH 'chlorophyll'"), 0);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM live_quotes_fts WHERE live_quotes_fts MATCH 'quoted'"), 0);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM live_alerts_fts WHERE live_alerts_fts MATCH 'budget'"), 0);
    // FTS5 integrity check fails if the index and the content disagree.
    execute(*db, "INSERT INTO notes_fts(notes_fts) VALUES ('integrity-check');"
                 "INSERT INTO live_alerts_fts(live_alerts_fts) VALUES ('integrity-check');");
}

TEST_F(MigrationsTest, ColumnsAreDeclaredInTheStoredOrder)
{
    auto db = openDatabase();
    ASSERT_TRUE(db);
    // Joins the column names with commas. A failed read gives an empty string, which matches none
    // of the lists below.
    auto columns = [&db](const char *table) {
        auto names = db->dbQueue().read([table](Connection &c) {
            return c.fetchStrings(("SELECT name FROM pragma_table_info('" + std::string(table) + "')"));
        });
        return names ? QStringList(names->begin(), names->end()).join(',') : QString();
    };
    // Inserts that give no column list, such as the one into briefs in the cascade test, put
    // values into the wrong columns if this order changes. New columns belong at the end, where
    // bookmark and coverageId stand.
    EXPECT_EQ(columns("videos"), "id,filePath,title,durationSeconds,lastPositionSeconds,createdAt,openedAt,bookmark");
    EXPECT_EQ(columns("live_sessions"), "id,title,sourceURL,state,startedAt,endedAt,transcriptSegmentCount,"
                                        "alertKeywords,createdAt,coverageId");
    EXPECT_EQ(columns("briefs"), "id,videoId,overview,keyClaims,notableQuotes,topicMap,entities,readingList,"
                                 "openQuestions,crossEpisodeNotes,draftNote,flashcards,followUpQuestions,createdAt,"
                                 "providerUsed");
}

TEST_F(MigrationsTest, SharedDatabaseLivesInTheApplicationFolder)
{
    // The expected path is built from the fixture's home, so this holds only if defaultPath looks
    // for the application folder in the same place.
    EXPECT_EQ(AppDatabase::defaultPath(), home.applicationFolder() + "/quillora.sqlite");
}

} // namespace
} // namespace quillora
