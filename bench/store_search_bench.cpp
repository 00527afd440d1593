// Transcript search over 200,000 segments: AppDatabase::searchTranscriptSegments
// (both transcript tables, rows decoded into records) next to the bare MATCH
// statement on the same file, stepped over every hit. Medians of repeated runs.
#include "store/appdatabase.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <random>

namespace {

// At 12 words each, the segments hold 2,400,000 words.
constexpr int segmentCount = 200000;
constexpr int vocabularySize = 2000;
constexpr int wordsPerSegment = 12;
// The join fetches the full row behind each index hit, so that the baseline also pays for reading
// the data. The ordering by rank means the hits are found and sorted, not just listed.
constexpr auto rawSql = "SELECT transcript_segments.* FROM transcript_segments\n"
                        "JOIN transcript_segments_fts ON transcript_segments_fts.rowid = transcript_segments.rowid\n"
                        "WHERE transcript_segments_fts MATCH ?\n"
                        "ORDER BY rank";

// Words "w0" … "w1999", drawn with a skew so that some are common and some rare.
QString word(int i) { return QStringLiteral("w%1").arg(i); }

// The searched texts: a common word, a rarer one, a prefix and a two-word query.
const char *const queries[] = {"w3", "w700", "w19", "w5 w40"};

// The database is declared after the folder and so closes before the folder is deleted. path() is
// the one place that names the file, for the store and the raw connection alike.
struct Library {
    QTemporaryDir dir;
    std::unique_ptr<quillora::AppDatabase> db;
    QString path() const { return dir.path() + "/search.sqlite"; }
};

// Built on the first call and kept for the rest of the process. Both benchmarks call it before
// their loop, so the build is not timed, and later arguments and repetitions reuse it.
Library &library()
{
    static Library lib = [] {
        Library made;
        auto opened = quillora::AppDatabase::open(made.path());
        if (!opened)
            std::abort();
        made.db = std::move(*opened);
        if (!made.db->insertVideo({"v", "/v.mp4", "V", 36000, 0, 1, 1, std::nullopt}))
            std::abort();
        std::mt19937 random(20261215);
        // Word n comes up with a chance of 0.01 × 0.99^n: w3 about 23,000 times in all, w700 about
        // 21 times. The modulo below keeps a very rare draw of 2000 or more inside the vocabulary.
        std::geometric_distribution<int> pick(0.01);
        std::vector<quillora::TranscriptSegment> segments;
        segments.reserve(segmentCount);
        for (int i = 0; i < segmentCount; ++i) {
            QStringList words;
            for (int w = 0; w < wordsPerSegment; ++w)
                words << word(pick(random) % vocabularySize);
            segments.push_back({QStringLiteral("8F0C1A2B-0000-4000-8000-%1").arg(i, 12, 10, QChar('0')), "v", i * 2.0,
                                i * 2.0 + 2.0, words.join(' '), 1700000000});
        }
        if (!made.db->insertTranscriptSegments(segments))
            std::abort();
        return made;
    }();
    return lib;
}

void BM_SearchRawMatch(benchmark::State &state)
{
    Library &lib = library();
    sqlite3 *raw = nullptr;
    // A second connection to the file that library() has already filled; read-only mode would not
    // create a missing one.
    sqlite3_open_v2(lib.path().toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(raw, rawSql, -1, &stmt, nullptr);
    // The star makes the last word a prefix: "w3*" also finds w30 to w39 and w300 to w399, while
    // "w5 w40*" needs the whole word w5 and a word starting with w40. The string is bound without
    // a copy, so it must stay alive until the statement is finalized.
    const std::string match = std::string(queries[state.range(0)]) + "*";
    std::int64_t hits = 0;
    for (auto _ : state) {
        sqlite3_reset(stmt);
        sqlite3_bind_text(stmt, 1, match.c_str(), int(match.size()), SQLITE_STATIC);
        // Starts from 0 in each pass, so the counter gives the hits of one search.
        hits = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // Reads all six columns as text, so each hit costs a decoding of its row and not only
            // a step of the statement.
            for (int c = 0; c < 6; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
            ++hits;
        }
    }
    state.counters["hits"] = double(hits);
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
}

void BM_SearchThroughStore(benchmark::State &state)
{
    Library &lib = library();
    const QString text = QString::fromUtf8(queries[state.range(0)]);
    std::size_t hits = 0;
    for (auto _ : state) {
        // The result lives inside the loop, so freeing its records is timed along with making
        // them.
        auto found = lib.db->searchTranscriptSegments(text);
        if (!found) {
            // SkipWithError() does not leave a range-based loop by itself, hence the break.
            state.SkipWithError("search failed");
            break;
        }
        hits = found->size();
        benchmark::DoNotOptimize(found->data());
    }
    state.counters["hits"] = double(hits);
}

// The range includes both ends and indexes queries, so a text added there needs a wider range on
// both lines.
BENCHMARK(BM_SearchRawMatch)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_SearchThroughStore)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

// After the runs, prints each query's median through the store beside the bare
// statement's median.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    // Keeps only the median of each set of repetitions, leaving out the mean and the spread.
    // Function name and argument are read apart because the full name also carries the repetition
    // count.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median")
                continue;
            const std::string name = run.run_name.function_name;
            const std::string arg = run.run_name.args;
            if (name == "BM_SearchRawMatch")
                m_raw[arg] = run.GetAdjustedRealTime();
            else if (name == "BM_SearchThroughStore")
                m_store[arg] = run.GetAdjustedRealTime();
        }
    }
    // Pairs the medians by argument and skips a query whose raw time is absent or 0, which also
    // avoids a division by zero.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nmedian over %d segments (ms): query | store | raw MATCH | store / raw\n", segmentCount);
        for (const auto &[arg, store] : m_store) {
            const auto raw = m_raw.find(arg);
            if (raw == m_raw.end() || raw->second <= 0)
                continue;
            // The argument's text is the index itself: "2" leads back to the query w19. This holds
            // while the benchmarks take a single argument.
            const int index = std::atoi(arg.c_str());
            std::printf("  \"%s\" | %.2f | %.2f | %.2f\n", queries[index], store, raw->second, store / raw->second);
        }
    }

private:
    // Median times by argument text, in milliseconds because both benchmarks are registered with
    // that unit.
    std::map<std::string, double> m_raw;
    std::map<std::string, double> m_store;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
