// Five live streams: each gives a 5-second window every 5 s, one stream a second, and
// every window goes through its tab and the shared recognition queue to the real
// Whisper engine at the small model's dimensions with random weights. Reported:
// windows transcribed (recognised, not dropped) per window produced, the mean time
// of one recogniser pass (a batch of windows side by side) and its windows, and the
// machine's load average.
//   - decoding held to 24 tokens (a typical window's speech), for 30-second and for
//     short-window encoding, on every core;
//   - the application's own recogniser (the transcription service and its live
//     windows' options) left to decode as the random weights lead it, on 1, 2 and 4
//     cores (target: 1.0 on four, so all five keep up);
//   - the same on one core for two minutes of the streams: the machine cannot keep up,
//     and each stream's share of the windows transcribed (target: within 10 % of
//     the others');
//   - the short window's logits against the full 30-second window's, both from the
//     float64 reference, beside the speed of the two encodings.
#include "guitimergap.h"
#include "liveengine.h"

#include "live/fakeliveplayer.h"
#include "live/livetab.h"
#include "referenceoracle.h"
#include "store/appdatabase.h"

#include <whisper/melfrontend.h>

#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numeric>

namespace {

using namespace quillora;

constexpr int kStreams = 5;

// Speech-like audio: harmonics at a gliding pitch, at syllable rate.
std::vector<float> speechWindow(int seed, size_t samples = 80000)
{
    std::vector<float> audio(samples);
    for (size_t i = 0; i < audio.size(); ++i) {
        const double t = double(i) / 16000.0 + seed;
        const double pitch = 140.0 + 30.0 * std::sin(2 * M_PI * 0.5 * t);
        double v = 0;
        for (int h = 1; h <= 5; ++h)
            v += std::sin(2 * M_PI * pitch * h * t) / h;
        audio[i] = float(0.2 * (0.5 + 0.5 * std::sin(2 * M_PI * 4.0 * t)) * v);
    }
    return audio;
}

double loadAverage()
{
    double load = 0;
    return getloadavg(&load, 1) == 1 ? load : 0;
}

struct StreamsRun {
    int produced = 0;
    std::vector<int> transcribed; // per stream
};

// Five tabs over `recognizer`, fed `windowsPerStream` windows each, one a second, and
// waited for until every window has been transcribed or dropped.
StreamsRun runFiveStreams(AppDatabase &db, std::shared_ptr<LiveRecognizer> recognizer,
                          const bench::PassTimes &times, int windowsPerStream)
{
    auto queue = std::make_shared<RecognitionQueue>();
    std::vector<std::unique_ptr<LiveTab>> tabs;
    for (int s = 0; s < kStreams; ++s) {
        LiveSession session;
        session.id = QStringLiteral("STREAM-%1").arg(s);
        session.sourceURL = QStringLiteral("https://cdn.example/%1.m3u8").arg(s);
        (void)db.saveLiveSession(session);
        tabs.push_back(std::make_unique<LiveTab>(
            session, LiveTabCollaborators{
                         nullptr,
                         recognizer,
                         queue,
                         [] { return std::make_unique<test::FakeLivePlayer>(); },
                         [](AudioStreamExtractor::ChunkCallback onChunk) {
                             return std::make_unique<AudioStreamExtractor>(std::move(onChunk), QStringList{});
                         },
                         &db,
                         [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; },
                     }));
    }
    // Each stream's window starts with a sample of its own, so the recogniser can tell them apart.
    std::vector<std::vector<float>> windows;
    for (int s = 0; s < kStreams; ++s) {
        windows.push_back(speechWindow(s + 1));
        windows.back().front() = bench::streamMark(s);
    }
    StreamsRun run;
    QTimer producer;
    QObject::connect(&producer, &QTimer::timeout, [&] {
        const size_t stream = size_t(run.produced % kStreams);
        tabs[stream]->handleAudioChunk(windows[stream]);
        ++run.produced;
        if (run.produced == kStreams * windowsPerStream)
            producer.stop();
    });
    producer.start(1000);
    while (producer.isActive())
        bench::runEventsFor(100);
    const auto pending = [&] {
        int count = 0;
        for (const auto &tab : tabs)
            count += tab->pendingChunks();
        return count;
    };
    while (pending() > 0)
        bench::runEventsFor(100);
    for (int s = 0; s < kStreams; ++s)
        run.transcribed.push_back(times.windowsOf(s));
    return run;
}

// The bench's database in `folder`; null, the case marked failed, when it does not open.
std::unique_ptr<AppDatabase> openDatabase(const QTemporaryDir &folder, benchmark::State &state)
{
    auto opened = AppDatabase::open(folder.filePath(QStringLiteral("quillora.sqlite")));
    if (!opened) {
        state.SkipWithError("the database did not open");
        return nullptr;
    }
    return std::move(*opened);
}

void reportRun(benchmark::State &state, const StreamsRun &run, const bench::PassTimes &times)
{
    int transcribed = 0;
    for (int count : run.transcribed)
        transcribed += count;
    state.counters["transcribed_per_produced"] = double(transcribed) / double(run.produced);
    state.counters["target_ratio"] = 1.0;
    state.counters["pass_s"] = times.secondsPerBatch();
    state.counters["windows_per_pass"] = times.windowsPerBatch();
    state.counters["with_text_per_transcribed"] = times.windows ? double(times.withText) / times.windows : 0.0;
    state.counters["load_average"] = loadAverage();
}

void BM_FiveStreamsHeldToTypicalSpeech(benchmark::State &state)
{
    const bool shortWindows = state.range(0) != 0;
    bench::SmallEngine::shared();
    for (auto _ : state) {
        QTemporaryDir folder;
        std::unique_ptr<AppDatabase> db = openDatabase(folder, state);
        if (!db)
            return;
        auto recognizer = std::make_shared<bench::EngineRecognizer>(shortWindows);
        const StreamsRun run = runFiveStreams(*db, recognizer, recognizer->times, 8);
        reportRun(state, run, recognizer->times);
    }
}

BENCHMARK(BM_FiveStreamsHeldToTypicalSpeech)
    ->ArgName("short_windows")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The application's recogniser decoding freely on `cores` cores; the stream windows
// pass through it as in use.
void BM_FiveStreamsDecodingFreely(benchmark::State &state)
{
    const int cores = int(state.range(0));
    const int windowsPerStream = int(state.range(1));
    bench::SmallEngine::shared();
    for (auto _ : state) {
        QTemporaryDir folder;
        std::unique_ptr<AppDatabase> db = openDatabase(folder, state);
        if (!db)
            return;
        const bench::PinnedCores pinned(cores);
        bench::ServiceEngine engine(*db, size_t(cores));
        const StreamsRun run = runFiveStreams(*db, engine.recognizer, engine.recognizer->times, windowsPerStream);
        reportRun(state, run, engine.recognizer->times);
        const auto [fewest, most] = std::minmax_element(run.transcribed.begin(), run.transcribed.end());
        state.counters["fewest_per_stream"] = *fewest;
        state.counters["most_per_stream"] = *most;
        // How far the least served stream's share falls short of the best served one's.
        state.counters["share_spread"] = *most > 0 ? double(*most - *fewest) / double(*most) : 0.0;
        state.counters["target_share_spread"] = 0.10;
    }
}

BENCHMARK(BM_FiveStreamsDecodingFreely)
    ->ArgNames({"cores", "windows_per_stream"})
    ->Args({4, 8})
    ->Args({2, 8})
    ->Args({1, 24})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

double encodeSeconds(whisper::WhisperSession &session, const std::vector<float> &mel, size_t stride, size_t frames)
{
    QElapsedTimer clock;
    clock.start();
    session.encodeWindow(mel.data(), stride, 0, frames);
    return double(clock.nsecsElapsed()) / 1e9;
}

// One 5-second window encoded over its own 500 frames and over the full 3000 (the rest
// silence), then a fixed prompt and eight tokens decoded after each by the float64
// reference: the largest difference of the logits against their largest magnitude,
// and how often the two agree on the most likely token. Beside them the engine's own
// short-window logits against the reference's, and the two encodings' times.
void BM_ShortWindowAgainstTheFullWindow(benchmark::State &state)
{
    bench::SmallEngine &engine = bench::SmallEngine::shared();
    ml::ThreadPool pool;
    whisper::WhisperSession session(engine.model, pool);
    const std::vector<float> audio = speechWindow(3);
    const std::vector<float> fullMel = engine.model->melFrontEnd().compute(audio, pool);
    const size_t stride = whisper::MelFrontEnd::frameCount(audio.size());
    constexpr size_t kShortFrames = 500, kFullFrames = 3000;
    const size_t mels = fullMel.size() / stride;
    std::vector<float> shortMel, paddedMel;
    for (size_t bin = 0; bin < mels; ++bin) {
        const auto row = fullMel.begin() + long(bin * stride);
        shortMel.insert(shortMel.end(), row, row + long(kShortFrames));
        paddedMel.insert(paddedMel.end(), row, row + long(kFullFrames));
    }
    const std::vector<int> tokens = {50258, 50259, 50359, 50363, 440, 1029, 286, 264, 6301, 307, 322, 13};
    std::string list;
    for (int token : tokens)
        list += (list.empty() ? "" : ",") + std::to_string(token);

    // The float64 reference at these dimensions takes minutes on a busy machine.
    constexpr int kReferenceSeconds = 1200;
    for (auto _ : state) {
        state.counters["short_encode_s"] = encodeSeconds(session, paddedMel, kFullFrames, kShortFrames);
        state.counters["full_encode_s"] = encodeSeconds(session, paddedMel, kFullFrames, kFullFrames);
        state.counters["load_average"] = loadAverage();
        if (!test::referenceOracleAvailable()) {
            state.SetLabel("python3 with numpy is not installed: no accuracy figure");
            continue;
        }
        QTemporaryDir scratch;
        const auto file = [&](const char *name) { return scratch.filePath(QString::fromUtf8(name)).toStdString(); };
        test::writeFloats(file("short.f32"), shortMel);
        test::writeFloats(file("full.f32"), paddedMel);
        if (!test::runReferenceOracle({"forward", engine.path, file("short.f32"), list, file("short-enc.f32"),
                                       file("short-logits.f32")},
                                      kReferenceSeconds) ||
            !test::runReferenceOracle({"forward", engine.path, file("full.f32"), list, file("full-enc.f32"),
                                       file("full-logits.f32")},
                                      kReferenceSeconds)) {
            state.SetLabel("the float64 reference did not run");
            continue;
        }
        const std::vector<float> shortLogits = test::readFloats(file("short-logits.f32"));
        const std::vector<float> fullLogits = test::readFloats(file("full-logits.f32"));
        session.encodeWindow(shortMel.data(), kShortFrames, 0, kShortFrames);
        std::vector<size_t> rows(tokens.size());
        std::iota(rows.begin(), rows.end(), 0);
        session.decoder().reset();
        const std::vector<float> ours = session.decoder().forward(tokens, rows);
        const size_t vocab = shortLogits.size() / tokens.size();
        double largest = 0, fullVsShort = 0, oursVsReference = 0;
        int agreeing = 0;
        for (size_t r = 0; r < tokens.size(); ++r) {
            const auto row = [&](const std::vector<float> &logits) { return logits.begin() + long(r * vocab); };
            agreeing += std::max_element(row(shortLogits), row(shortLogits) + long(vocab)) - row(shortLogits) ==
                        std::max_element(row(fullLogits), row(fullLogits) + long(vocab)) - row(fullLogits);
        }
        for (size_t i = 0; i < fullLogits.size(); ++i) {
            largest = std::max(largest, double(std::abs(fullLogits[i])));
            fullVsShort = std::max(fullVsShort, double(std::abs(fullLogits[i] - shortLogits[i])));
            oursVsReference = std::max(oursVsReference, double(std::abs(ours[i] - shortLogits[i])));
        }
        state.counters["short_vs_full_logit_diff_rel"] = fullVsShort / largest;
        state.counters["short_vs_full_top1_agreement"] = double(agreeing) / double(tokens.size());
        state.counters["engine_vs_reference_short_diff_rel"] = oursVsReference / largest;
    }
}

BENCHMARK(BM_ShortWindowAgainstTheFullWindow)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
