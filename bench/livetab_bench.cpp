// A live tab does its bookkeeping on the GUI thread, where GStreamer's pipelines die
// when it stalls for about 0.4 s while streams play. Measured in wall time, since the
// GUI thread waits for all of it: the work for one admitted window once the recent
// transcript is full (append, trim to 60, the segment stored in a real database file),
// and for one alert scan over 60 segments with 20 keywords. Both are reported next to
// the 400 ms stall limit (target: at most a hundredth of it, 4 ms), and the window
// beside its baseline, one segment stored alone in the same kind of file.
#include "live/livetab.h"

#include "live/livetabcollaborators.h"
#include "store/appdatabase.h"
#include "live/fakeliveplayer.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace quillora;

constexpr double kStallLimitMs = 400;

// Answers every window with a sentence at once, so a window's whole path runs
// within handleAudioChunk and is timed there.
class InstantRecognizer final : public LiveRecognizer {
public:
    QCoro::Task<> ensureModelLoaded(QString) override { co_return; }
    QCoro::Task<std::vector<std::optional<QString>>> transcribeWindows(std::vector<std::vector<float>> windows) override
    {
        std::vector<std::optional<QString>> texts(
            windows.size(), QStringLiteral("the committee said the measure would come to the floor before the recess"));
        co_return texts;
    }
    const SpeechModelStatus &modelStatus() const override { return m_status; }

private:
    SpeechModelStatus m_status;
};

struct TabWorld {
    QTemporaryDir folder;
    std::unique_ptr<AppDatabase> db;
    double clock = 1'700'000'000;
    std::unique_ptr<LiveTab> tab;

    explicit TabWorld(QStringList keywords)
    {
        auto opened = AppDatabase::open(folder.filePath(QStringLiteral("quillora.sqlite")));
        if (!opened)
            std::abort();
        db = std::move(*opened);
        LiveSession session;
        session.id = QStringLiteral("BENCH-SESSION");
        session.sourceURL = QStringLiteral("https://cdn.example/live.m3u8");
        session.alertKeywords = std::move(keywords);
        (void)db->saveLiveSession(session);
        LiveTabCollaborators collaborators{
            nullptr,
            std::make_shared<InstantRecognizer>(),
            std::make_shared<RecognitionQueue>(),
            [] { return std::make_unique<test::FakeLivePlayer>(); },
            [](AudioStreamExtractor::ChunkCallback onChunk) {
                return std::make_unique<AudioStreamExtractor>(std::move(onChunk), QStringList{});
            },
            db.get(),
            [this] { return clock; },
        };
        tab = std::make_unique<LiveTab>(session, std::move(collaborators));
    }

    void window()
    {
        clock += 5;
        tab->handleAudioChunk(std::vector<float>(80000));
    }
};

// Milliseconds per iteration, from the loop's wall time.
void reportMs(benchmark::State &state, const char *name, qint64 nanoseconds)
{
    state.counters[name] = double(nanoseconds) / 1e6 / double(state.iterations());
    state.counters["target_ms"] = kStallLimitMs / 100;
}

void BM_AdmittedWindowWithAFullTranscript(benchmark::State &state)
{
    TabWorld world({});
    for (int i = 0; i < 60; ++i)
        world.window();
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state)
        world.window();
    reportMs(state, "window_ms", clock.nsecsElapsed());
    state.counters["recent_segments"] = double(world.tab->recentTranscript().size());
}

void BM_OneSegmentStoredAlone(benchmark::State &state)
{
    TabWorld world({});
    TranscriptSegment segment{QString(), QStringLiteral("BENCH-SESSION"), 0, 5,
                              QStringLiteral("the committee said the measure would come to the floor"), 0};
    int n = 0;
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        segment.id = QStringLiteral("SEGMENT-%1").arg(++n);
        (void)world.db->insertTranscriptSegments({segment});
    }
    reportMs(state, "store_ms", clock.nsecsElapsed());
}

void BM_AlertScanOver60SegmentsAnd20Keywords(benchmark::State &state)
{
    QStringList keywords;
    for (int i = 0; i < 19; ++i)
        keywords << QStringLiteral("keyword%1").arg(i);
    keywords << QStringLiteral("Committee"); // found in every segment, raised once per ten seconds
    TabWorld world(keywords);
    for (int i = 0; i < 60; ++i)
        world.window();
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state)
        world.tab->scanForAlerts();
    reportMs(state, "scan_ms", clock.nsecsElapsed());
    state.counters["alerts"] = double(world.tab->alerts().size());
}

BENCHMARK(BM_AdmittedWindowWithAFullTranscript)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneSegmentStoredAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AlertScanOver60SegmentsAnd20Keywords)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
