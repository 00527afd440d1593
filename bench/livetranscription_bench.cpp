// Five live streams on one CPU: each gives a 5-second window every 5 s, and every
// window goes through its tab (at most two in flight, the rest dropped) and the one
// recogniser queue to the real Whisper engine, at the small model's dimensions with
// random weights, its decoding held to 24 tokens (a typical window's speech). Reported
// for 30-second and for short-window encoding: windows transcribed per window
// produced (target: 1.0 with the short windows on 8 cores, so all five keep up) and
// the mean time of one pass.
#include "guitimergap.h"
#include "liveengine.h"

#include "live/fakeliveplayer.h"
#include "live/livetab.h"
#include "store/appdatabase.h"

#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using namespace quillora;

constexpr int kStreams = 5;
constexpr int kWindowsPerStream = 8;

// Speech-like audio: harmonics at a gliding pitch, at syllable rate.
std::vector<float> speechWindow(int seed)
{
    std::vector<float> samples(80000);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / 16000.0 + seed;
        const double pitch = 140.0 + 30.0 * std::sin(2 * M_PI * 0.5 * t);
        double v = 0;
        for (int h = 1; h <= 5; ++h)
            v += std::sin(2 * M_PI * pitch * h * t) / h;
        samples[i] = float(0.2 * (0.5 + 0.5 * std::sin(2 * M_PI * 4.0 * t)) * v);
    }
    return samples;
}

void BM_FiveStreamsThroughTheQueue(benchmark::State &state)
{
    const bool shortWindows = state.range(0) != 0;
    bench::SmallEngine::shared();
    for (auto _ : state) {
        QTemporaryDir folder;
        auto opened = AppDatabase::open(folder.filePath(QStringLiteral("quillora.sqlite")));
        if (!opened) {
            state.SkipWithError("the database did not open");
            return;
        }
        std::unique_ptr<AppDatabase> db = std::move(*opened);
        auto recognizer = std::make_shared<bench::EngineRecognizer>(shortWindows);
        auto queue = std::make_shared<RecognitionQueue>();
        std::vector<std::unique_ptr<LiveTab>> tabs;
        for (int s = 0; s < kStreams; ++s) {
            LiveSession session;
            session.id = QStringLiteral("STREAM-%1").arg(s);
            session.sourceURL = QStringLiteral("https://cdn.example/%1.m3u8").arg(s);
            (void)db->saveLiveSession(session);
            tabs.push_back(std::make_unique<LiveTab>(
                session, LiveTabCollaborators{
                             nullptr,
                             recognizer,
                             queue,
                             [] { return std::make_unique<test::FakeLivePlayer>(); },
                             [](AudioStreamExtractor::ChunkCallback onChunk) {
                                 return std::make_unique<AudioStreamExtractor>(std::move(onChunk), QStringList{});
                             },
                             db.get(),
                             [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; },
                         }));
        }
        // The streams' windows arrive spread over each 5 s, one stream a second.
        const std::vector<float> window = speechWindow(1);
        int produced = 0;
        QTimer producer;
        QObject::connect(&producer, &QTimer::timeout, [&] {
            tabs[size_t(produced % kStreams)]->handleAudioChunk(window);
            ++produced;
            if (produced == kStreams * kWindowsPerStream)
                producer.stop();
        });
        producer.start(1000);
        while (producer.isActive())
            bench::runEventsFor(100);
        auto pending = [&] {
            int count = 0;
            for (const auto &tab : tabs)
                count += tab->pendingChunks();
            return count;
        };
        while (pending() > 0)
            bench::runEventsFor(100);
        size_t transcribed = 0;
        for (const auto &tab : tabs)
            transcribed += tab->recentTranscript().size();
        state.counters["transcribed_per_produced"] = double(transcribed) / double(produced);
        state.counters["target_ratio"] = 1.0;
        state.counters["pass_s"] = recognizer->passSeconds / std::max(1, recognizer->passes);
    }
}

BENCHMARK(BM_FiveStreamsThroughTheQueue)
    ->ArgName("short_windows")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
