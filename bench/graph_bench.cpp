// The entity graph of a large library: 5,000 entities over 1,000 videos, each
// entity in one to five videos. Building the graph must cost less than the store
// reads it makes (the cross-video query, the video list and one appearance read
// per entity), so compare BM_AssembleGraph with BM_GraphStoreReads; BM_BuildGraph
// is the two together, as the graph page calls it.
#include "graph/entityservice.h"
#include "store/appdatabase.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

using namespace quillora;

constexpr int videoCount = 1000;
constexpr int entityCount = 5000;

QString videoId(int i) { return QStringLiteral("file:///media/lecture-%1.mp4").arg(i, 4, 10, QChar('0')); }
QString entityId(int i) { return QStringLiteral("6B1D0C2A-0000-4000-8000-%1").arg(i, 12, 10, QChar('0')); }

// A fixed pseudo-random sequence, so every run measures the same library.
std::uint32_t nextRandom(std::uint32_t &state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

struct Library {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    std::int64_t appearanceCount = 0;
};

void populate(Library &lib)
{
    auto opened = AppDatabase::open(lib.dir.path() + "/bench.sqlite");
    if (!opened)
        std::abort();
    lib.db = std::move(*opened);
    auto written = lib.db->dbQueue().write([&](Connection &c) -> Result<void, StoreError> {
        for (int v = 0; v < videoCount; ++v) {
            const Video video{videoId(v), "/media/lecture.mp4", QStringLiteral("Lecture %1").arg(v), 3600, 0, 1, v,
                              std::nullopt};
            if (auto done = insertRecord(c, video); !done)
                return done;
        }
        std::uint32_t random = 7;
        for (int e = 0; e < entityCount; ++e) {
            const Entity entity{entityId(e), QStringLiteral("Entity %1").arg(e), "person", {}, std::nullopt, std::nullopt, 1};
            if (auto done = insertRecord(c, entity); !done)
                return done;
            const int videos = 1 + int(nextRandom(random) % 5);
            for (int k = 0; k < videos; ++k) {
                const EntityAppearance appearance{QStringLiteral("%1-%2").arg(e).arg(k), entity.id,
                                                  videoId(int(nextRandom(random) % videoCount)), 10.0 * k, std::nullopt};
                if (auto done = insertRecord(c, appearance); !done)
                    return done;
                ++lib.appearanceCount;
            }
        }
        return {};
    });
    if (!written)
        std::abort();
}

// Built once for all three benchmarks.
Library &library()
{
    static Library lib;
    static const bool populated = (populate(lib), true);
    (void)populated;
    return lib;
}

void BM_GraphStoreReads(benchmark::State &state)
{
    const EntityService service(*library().db);
    for (auto _ : state) {
        GraphSource source = service.readGraphSource();
        benchmark::DoNotOptimize(source);
    }
    state.counters["appearances"] = double(library().appearanceCount);
}

void BM_AssembleGraph(benchmark::State &state)
{
    const GraphSource source = EntityService(*library().db).readGraphSource();
    std::size_t edges = 0;
    for (auto _ : state) {
        GraphData graph = assembleGraph(source, std::nullopt);
        edges = graph.edges.size();
        benchmark::DoNotOptimize(graph);
    }
    state.counters["nodes"] = double(source.entities.size());
    state.counters["edges"] = double(edges);
}

void BM_BuildGraph(benchmark::State &state)
{
    const EntityService service(*library().db);
    for (auto _ : state) {
        GraphData graph = service.buildGraph();
        benchmark::DoNotOptimize(graph);
    }
}

BENCHMARK(BM_GraphStoreReads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssembleGraph)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildGraph)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
