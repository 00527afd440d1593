// The search page's whole search (SearchModel::performSearch: the four full-text
// searches, the per-video and per-source reads and the section rows) next to the
// four bare store searches it is built on, over a library of 200 videos with
// 100,000 transcript segments and 10,000 notes, and a prefix with about 2,000
// hits across the kinds. The whole search runs on the GUI thread, so it should
// stay within 0.2 s. Medians of repeated runs.
#include "library/searchmodel.h"
#include "store/appdatabase.h"
#include "store/livesession.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

namespace {

// Rows are dealt out by index modulo this count, so each video gets 500 segments and 50 notes.
constexpr int videoCount = 200;
constexpr int segmentCount = 100000;
constexpr int noteCount = 10000;
// Every quote and alert carries the prefix, so with 100000 / 100 segments and 10000 / 20 notes the
// expected hits are 1000 + 500 + 250 + 250 = 2000.
constexpr int quoteCount = 250;
constexpr int alertCount = 250;
// One segment in a hundred and one note in twenty carry a word that starts with the prefix.
constexpr int segmentHitEvery = 100;
constexpr int noteHitEvery = 20;
const QString prefix = QStringLiteral("quasar");

// The geometric draw makes low numbers common: w0 takes about 1% of the words, w100 about 0.4%.
// The modulo folds the rare long tail back into w0 to w1999, none of which can start with the
// prefix.
QString filler(std::mt19937 &random, int words)
{
    static std::geometric_distribution<int> pick(0.01);
    QStringList out;
    for (int w = 0; w < words; ++w)
        out << QStringLiteral("w%1").arg(pick(random) % 2000);
    return out.join(' ');
}

// The kind keeps the ids of different tables apart, the index those within one table: uuid(2, 7)
// gives 8F0C1A2B-0002-4000-8000-000000000007.
QString uuid(int kind, int i)
{
    return QStringLiteral("8F0C1A2B-%1-4000-8000-%2").arg(kind, 4, 10, QChar('0')).arg(i, 12, 10, QChar('0'));
}

// Members are destroyed in reverse order, so the database closes before the temporary folder is
// deleted.
struct Library {
    QTemporaryDir dir;
    std::unique_ptr<quillora::AppDatabase> db;
};

// Filled on the first call and then shared by the benchmarks in this process. A failed insert
// aborts, since timings over a half-filled library could not be compared.
Library &library()
{
    static Library lib = [] {
        Library made;
        auto opened = quillora::AppDatabase::open(made.dir.path() + "/search.sqlite");
        if (!opened)
            std::abort();
        made.db = std::move(*opened);
        // The fixed seed gives the same texts on each run, so that two runs can be compared.
        std::mt19937 random(20261215);
        for (int v = 0; v < videoCount; ++v)
            if (!made.db->insertVideo({uuid(1, v), "/media/v.mp4", QStringLiteral("Video %1").arg(v), 3600, 0, 1, 1,
                                       std::nullopt}))
                std::abort();
        std::vector<quillora::TranscriptSegment> segments;
        segments.reserve(segmentCount);
        for (int i = 0; i < segmentCount; ++i) {
            QString text = filler(random, 12);
            // The endings run from quasar0 to quasar6 (segment 100 gets quasar2), so a whole-word
            // search for the prefix would miss these segments.
            if (i % segmentHitEvery == 0)
                text += QStringLiteral(" %1%2").arg(prefix).arg(i % 7);
            // Hits are multiples of 100, so modulo 200 they land in videos 0 and 100 alone. Note
            // hits, multiples of 20, land in ten videos, these two among them. Changing a count or
            // a hit rate also changes how many videos the results span.
            segments.push_back({uuid(2, i), uuid(1, i % videoCount), i * 2.0, i * 2.0 + 2.0, text, 1});
        }
        if (!made.db->insertTranscriptSegments(segments))
            std::abort();
        for (int i = 0; i < noteCount; ++i) {
            QString body = filler(random, 8);
            if (i % noteHitEvery == 0)
                body += QStringLiteral(" %1s").arg(prefix);
            if (!made.db->insertNote({uuid(3, i), uuid(1, i % videoCount), i * 1.0, body, 1, 1}))
                std::abort();
        }
        // Saved before the quotes and alerts, which refer to it by its id.
        quillora::LiveSession stream;
        stream.id = uuid(4, 0);
        stream.title = QStringLiteral("Stream");
        if (!made.db->saveLiveSession(stream))
            std::abort();
        for (int i = 0; i < quoteCount; ++i)
            if (!made.db->insertLiveQuote({uuid(5, i), stream.id, prefix + " " + filler(random, 6), 0, 1, "Stream",
                                           "https://example.invalid", 1}))
                std::abort();
        for (int i = 0; i < alertCount; ++i)
            if (!made.db->insertLiveAlert({uuid(6, i), stream.id, prefix, prefix + " " + filler(random, 6), 0, 1}))
                std::abort();
        return made;
    }();
    return lib;
}

void BM_PerformSearch(benchmark::State &state)
{
    quillora::SearchModel model(*library().db, [](const QString &) {});
    // Set outside the loop, which then times performSearch() alone. The hits read afterwards can
    // be checked against the count of BM_BareQueries.
    model.setQuery(prefix);
    for (auto _ : state)
        model.performSearch();
    state.counters["hits"] = model.totalResults();
}

// The baseline: the four store searches alone, with none of the page's work.
void BM_BareQueries(benchmark::State &state)
{
    quillora::AppDatabase &db = *library().db;
    std::size_t hits = 0;
    for (auto _ : state) {
        // A failed search falls back to an empty list and adds 0, so a failure shows as a hits
        // figure below the expected total, not as an error.
        hits = db.searchNotes(prefix).valueOr({}).size() + db.searchTranscriptSegments(prefix).valueOr({}).size()
               + db.searchLiveQuotes(prefix).valueOr({}).size() + db.searchLiveAlerts(prefix).valueOr({}).size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = double(hits);
}

// Times one store search, given as a callable that returns its hit count. The count is overwritten
// in each pass, so the counter shows one search's hits and not a sum.
template <typename Search>
void bareQuery(benchmark::State &state, Search search)
{
    std::size_t hits = 0;
    for (auto _ : state) {
        hits = search(*library().db);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = double(hits);
}

void BM_BareNotes(benchmark::State &state)
{
    bareQuery(state, [](quillora::AppDatabase &db) { return db.searchNotes(prefix).valueOr({}).size(); });
}
void BM_BareTranscripts(benchmark::State &state)
{
    bareQuery(state, [](quillora::AppDatabase &db) { return db.searchTranscriptSegments(prefix).valueOr({}).size(); });
}
void BM_BareQuotes(benchmark::State &state)
{
    bareQuery(state, [](quillora::AppDatabase &db) { return db.searchLiveQuotes(prefix).valueOr({}).size(); });
}
void BM_BareAlerts(benchmark::State &state)
{
    bareQuery(state, [](quillora::AppDatabase &db) { return db.searchLiveAlerts(prefix).valueOr({}).size(); });
}

// Registered first, so in a full run the library is built in this benchmark's setup, ahead of the
// timed loops.
BENCHMARK(BM_BareQueries)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PerformSearch)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareNotes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareTranscripts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareQuotes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareAlerts)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Made before the model and alive until the runs end. It takes Qt's own arguments out of argc
    // and argv, and the benchmark library then reads its flags from what is left.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
