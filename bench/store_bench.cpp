// Inserting a transcript's worth of rows in one transaction, through the store
// layer and through bare SQLite statements on the same schema. The layer's cost
// over raw SQLite is the ratio of the two (target: within 15%).
#include "store/appdatabase.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>

namespace {

// Rows in one transaction, and so in one iteration of either benchmark; the items-per-second
// figure counts these rows.
constexpr int segmentCount = 5000;
// Both benchmarks run this same text, so they differ only in how it is run. The value list in one
// and the numbered binds in the other must follow this column order.
constexpr auto insertSql = "INSERT INTO \"transcript_segments\" (\"id\", \"videoId\", \"startSeconds\", \"endSeconds\", "
                           "\"text\", \"createdAt\") VALUES (?, ?, ?, ?, ?, ?)";

// Ids start again from 0 in each iteration, so the table has to be emptied in between.
QString segmentId(int i) { return QStringLiteral("8F0C1A2B-0000-4000-8000-%1").arg(i, 12, 10, QChar('0')); }
QString segmentText(int i) { return QStringLiteral("Segment %1 of the lecture, where the speaker explains a point.").arg(i); }

// Opening the database sets up the schema, and the one video 'v' is added because each segment
// names it as its videoId. The folder must outlive the returned database.
std::unique_ptr<quillora::AppDatabase> freshDatabase(const QTemporaryDir &dir)
{
    auto db = quillora::AppDatabase::open(dir.path() + "/bench.sqlite");
    if (!db)
        std::abort();
    (void)(*db)->dbQueue().write([](quillora::Connection &c) {
        return c.execute("INSERT INTO videos (id, filePath, title, durationSeconds, createdAt, openedAt) "
                         "VALUES ('v', '/v.mp4', 'V', 10, 1, 1)");
    });
    return std::move(*db);
}

void clearSegments(quillora::AppDatabase &db)
{
    (void)db.dbQueue().write([](quillora::Connection &c) { return c.execute("DELETE FROM transcript_segments"); });
}

void BM_InsertThroughStore(benchmark::State &state)
{
    QTemporaryDir dir;
    auto db = freshDatabase(dir);
    for (auto _ : state) {
        // The whole loop sits inside one write() call, to match the single BEGIN and COMMIT of the
        // raw benchmark. The first failed insert ends the loop and is handed back as the result.
        auto written = db->dbQueue().write([](quillora::Connection &c) -> quillora::Result<void, quillora::StoreError> {
            for (int i = 0; i < segmentCount; ++i) {
                if (auto done = c.execute(insertSql, {segmentId(i), QStringLiteral("v"), i * 2.0, i * 2.0 + 2.0,
                                                      segmentText(i), std::int64_t(1700000000)});
                    !done)
                    return done;
            }
            return {};
        });
        if (!written)
            state.SkipWithError("insert failed");
        // Emptying the table is housekeeping between iterations, so the clock stands still for it.
        state.PauseTiming();
        clearSegments(*db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * segmentCount);
}

void BM_InsertRawSqlite(benchmark::State &state)
{
    QTemporaryDir dir;
    freshDatabase(dir); // the same schema, then closed
    sqlite3 *raw = nullptr;
    sqlite3_open((dir.path() + "/bench.sqlite").toUtf8().constData(), &raw);
    // SQLite sets foreign key checks per connection and leaves them off by default; without this
    // line the raw inserts would skip that work.
    sqlite3_exec(raw, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    // Compiled once, outside the timing, and reused for each row.
    sqlite3_prepare_v2(raw, insertSql, -1, &stmt, nullptr);
    for (auto _ : state) {
        // One transaction for all rows means one commit is paid for, not 5000. IMMEDIATE takes the
        // write lock here and not at the first insert.
        sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = 0; i < segmentCount; ++i) {
            // The same work the layer must do: text arrives as QString and leaves as UTF-8.
            const QByteArray id = segmentId(i).toUtf8();
            const QByteArray text = segmentText(i).toUtf8();
            // A statement that has been stepped must be reset before it takes new values; on the
            // first pass the call changes nothing.
            sqlite3_reset(stmt);
            // TRANSIENT makes SQLite copy the bytes, as the QByteArray lives for one pass only.
            // The literal "v" below outlives the statement and can be bound as STATIC.
            sqlite3_bind_text(stmt, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 2, "v", 1, SQLITE_STATIC);
            sqlite3_bind_double(stmt, 3, i * 2.0);
            sqlite3_bind_double(stmt, 4, i * 2.0 + 2.0);
            sqlite3_bind_text(stmt, 5, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(stmt, 6, 1700000000);
            if (sqlite3_step(stmt) != SQLITE_DONE)
                state.SkipWithError("raw insert failed");
        }
        // The commit stays inside the timing, as it is part of the cost of the transaction.
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_exec(raw, "DELETE FROM transcript_segments", nullptr, nullptr, nullptr);
        state.ResumeTiming();
    }
    // The statement goes first: sqlite3_close() refuses to close a connection that still has one
    // open.
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
    state.SetItemsProcessed(state.iterations() * segmentCount);
}

BENCHMARK(BM_InsertRawSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertThroughStore)->Unit(benchmark::kMillisecond);

// Prints the layer's cost as a ratio to raw SQLite after the runs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // The names must match exactly, which holds while neither benchmark has arguments or
    // repetitions, since those add a suffix to the name.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.benchmark_name() == "BM_InsertRawSqlite")
                m_raw = run.GetAdjustedRealTime();
            if (run.benchmark_name() == "BM_InsertThroughStore")
                m_store = run.GetAdjustedRealTime();
        }
    }
    // Waits for both figures, so the order of the runs does not matter. If one benchmark was
    // filtered out, its time stays 0 and no ratio is printed. Times of 20 ms raw and 22 ms through
    // the store give 1.100.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (m_raw > 0 && m_store > 0)
            std::printf("store layer / raw SQLite: %.3f (target <= 1.15)\n", m_store / m_raw);
    }

private:
    double m_raw = 0;
    double m_store = 0;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // Passed in place of the default console reporter, which it extends, so the usual table still
    // appears above the ratio.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
