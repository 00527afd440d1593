// Choosing an entity on the graph page of a large library: 5,000 entities over
// 1,000 videos, each entity in one to five videos, and 1,000 briefs of ten claims
// each. The choice blocks the GUI thread, which must not stall for 0.4 s (a
// playing video stops), so the target is well below: under 150 ms. BM_SelectEntity
// is the choice as the page makes it; BM_SelectionStoreReads the plain store reads
// it makes (all entities, all appearances, all videos, all briefs), its baseline;
// BM_PerEntityStoreReads the other way to find connected entities, one appearance
// read per entity, each of which scans the appearances.
#include "graphpages/entityappearancereads.h"
#include "graphpages/entityselection.h"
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
constexpr int claimsPerBrief = 10;

QString videoId(int i) { return QStringLiteral("file:///media/lecture-%1.mp4").arg(i, 4, 10, QChar('0')); }
QString entityId(int i) { return QStringLiteral("6B1D0C2A-0000-4000-8000-%1").arg(i, 12, 10, QChar('0')); }
QString entityName(int i) { return QStringLiteral("Entity %1").arg(i, 4, 10, QChar('0')); }

// A fixed pseudo-random sequence, so every run measures the same library.
std::uint32_t nextRandom(std::uint32_t &state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// A brief of the usual size: its claims name entities now and then.
Brief briefFor(int v, std::uint32_t &random)
{
    Brief brief;
    brief.id = QStringLiteral("brief-%1").arg(v);
    brief.videoId = videoId(v);
    brief.overview = QStringLiteral("An overview of lecture %1, a few sentences long, as the synthesis writes it. ")
                         .repeated(4)
                         .arg(v);
    for (int c = 0; c < claimsPerBrief; ++c)
        brief.keyClaims.push_back({QStringLiteral("In this lecture %1 argues that the result holds in general.")
                                       .arg(entityName(int(nextRandom(random) % entityCount))),
                                   "factual", 60.0 * c});
    for (int q = 0; q < 5; ++q)
        brief.notableQuotes.push_back({QStringLiteral("A quotable sentence from the talk."), std::nullopt, 30.0 * q});
    for (int e = 0; e < 8; ++e)
        brief.entities.push_back({entityName(int(nextRandom(random) % entityCount)), "person",
                                  QStringLiteral("mentioned in passing"), 45.0 * e});
    for (int f = 0; f < 10; ++f)
        brief.flashcards.push_back({QStringLiteral("What does the lecture claim?"), QStringLiteral("That it holds.")});
    brief.providerUsed = QStringLiteral("Anthropic");
    return brief;
}

struct Library {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
};

void populate(Library &lib)
{
    auto opened = AppDatabase::open(lib.dir.path() + "/bench.sqlite");
    if (!opened)
        std::abort();
    lib.db = std::move(*opened);
    std::uint32_t random = 7;
    auto written = lib.db->dbQueue().write([&](Connection &c) -> Result<void, StoreError> {
        for (int v = 0; v < videoCount; ++v) {
            const Video video{videoId(v), "/media/lecture.mp4", QStringLiteral("Lecture %1").arg(v), 3600, 0, 1, v,
                              std::nullopt};
            if (auto done = insertRecord(c, video); !done)
                return done;
        }
        for (int e = 0; e < entityCount; ++e) {
            const Entity entity{entityId(e), entityName(e), "person", {}, std::nullopt, std::nullopt, 1};
            if (auto done = insertRecord(c, entity); !done)
                return done;
            const int videos = 1 + int(nextRandom(random) % 5);
            for (int k = 0; k < videos; ++k) {
                const EntityAppearance appearance{QStringLiteral("%1-%2").arg(e).arg(k), entity.id,
                                                  videoId(int(nextRandom(random) % videoCount)), 10.0 * k,
                                                  QStringLiteral("the context of the mention")};
                if (auto done = insertRecord(c, appearance); !done)
                    return done;
            }
        }
        return {};
    });
    if (!written)
        std::abort();
    for (int v = 0; v < videoCount; ++v)
        if (!lib.db->saveBrief(briefFor(v, random)))
            std::abort();
}

Library &library()
{
    static Library lib;
    static const bool populated = (populate(lib), true);
    (void)populated;
    return lib;
}

const QString chosen = entityId(entityCount / 2);

void BM_SelectionStoreReads(benchmark::State &state)
{
    AppDatabase &db = *library().db;
    for (auto _ : state) {
        auto entities = db.fetchAllEntities();
        auto appearances = fetchAllEntityAppearances(db);
        auto videos = db.fetchAllVideos();
        auto briefs = db.fetchAllBriefs();
        benchmark::DoNotOptimize(entities);
        benchmark::DoNotOptimize(appearances);
        benchmark::DoNotOptimize(videos);
        benchmark::DoNotOptimize(briefs);
    }
}

void BM_PerEntityStoreReads(benchmark::State &state)
{
    AppDatabase &db = *library().db;
    for (auto _ : state) {
        auto entities = db.fetchAllEntities();
        for (const Entity &entity : *entities) {
            auto theirs = db.fetchEntityAppearances(entity.id);
            benchmark::DoNotOptimize(theirs);
        }
    }
}

void BM_SelectEntity(benchmark::State &state)
{
    EntitySelection selection(*library().db);
    for (auto _ : state) {
        selection.selectEntity(chosen);
        benchmark::DoNotOptimize(selection.connectedEntities());
    }
    state.counters["connected"] = double(selection.connectedEntities().size());
    state.counters["claims"] = double(selection.relatedClaims().size());
}

BENCHMARK(BM_SelectionStoreReads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerEntityStoreReads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectEntity)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
