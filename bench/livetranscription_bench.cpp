// Five live streams on one CPU: each gives a 5-second window every 5 s, and every
// window goes through its tab (at most two in flight, the rest dropped) and the one
// recogniser queue to the real Whisper engine, at the small model's dimensions with
// random weights, its decoding held to 24 tokens (a typical window's speech). Reported
// for 30-second and for short-window encoding: windows transcribed per window
// produced (target: 1.0 with the short windows on 8 cores, so all five keep up) and
// the mean time of one pass.
#include "live/livetab.h"

#include "live/fakeliveplayer.h"
#include "store/appdatabase.h"
#include "tinywhispermodel.h"

#include <whisper/whispermodel.h>
#include <whisper/whispersession.h>

#include <ml/threadpool.h>

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using namespace quillora;

constexpr int kStreams = 5;
constexpr int kWindowsPerStream = 8;
constexpr int kDecodedTokens = 24;
constexpr int kEndOfText = 50257;

struct Engine {
    QTemporaryDir folder;
    std::unique_ptr<ml::ThreadPool> pool = std::make_unique<ml::ThreadPool>();
    std::shared_ptr<const whisper::WhisperModel> model;

    Engine()
    {
        test::TinyWhisperSpec small;
        small.dModel = 768;
        small.heads = 12;
        small.encoderLayers = 12;
        small.decoderLayers = 12;
        small.ffn = 3072;
        small.dtype = ml::DType::F16;
        const std::string path = folder.filePath(QStringLiteral("small")).toStdString();
        if (!test::writeTinyWhisperModel(path, small))
            std::abort();
        auto loaded = whisper::WhisperModel::loadFolder(path, whisper::MatrixPrecision::Stored);
        if (!loaded)
            std::abort();
        model = loaded.value();
    }
};

Engine &engine()
{
    static Engine e;
    return e;
}

// The engine behind the live tab's recogniser interface, one pass on all cores at a
// time (the queue sees to that), off the GUI thread.
class EngineRecognizer final : public LiveRecognizer {
public:
    explicit EngineRecognizer(bool shortWindowContext) : m_session(engine().model, *engine().pool)
    {
        m_options.language = "en";
        m_options.withoutTimestamps = true;
        m_options.sampleLength = kDecodedTokens;
        m_options.temperatureFallbackCount = 0;
        // Every window decodes its full share of tokens, whatever the random weights say.
        m_options.suppressTokens = std::vector<int>{kEndOfText};
        m_options.compressionRatioThreshold.reset();
        m_options.logProbThreshold.reset();
        m_options.noSpeechThreshold.reset();
        m_options.shortWindowContext = shortWindowContext;
    }

    QCoro::Task<> ensureModelLoaded(QString) override { co_return; }
    QCoro::Task<std::optional<QString>> transcribeWindow(std::vector<float> samples) override
    {
        QElapsedTimer clock;
        clock.start();
        QFuture<bool> pass = QtConcurrent::run([this, samples = std::move(samples)] {
            return m_session.transcribe(samples, m_options).ok();
        });
        const bool ok = co_await pass;
        passSeconds += double(clock.nsecsElapsed()) / 1e9;
        ++passes;
        co_return ok ? std::optional<QString>(QStringLiteral("words")) : std::nullopt;
    }

    double passSeconds = 0;
    int passes = 0;

private:
    whisper::WhisperSession m_session;
    whisper::DecodingOptions m_options;
};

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

void runEventsFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_FiveStreamsThroughTheQueue(benchmark::State &state)
{
    const bool shortWindows = state.range(0) != 0;
    engine();
    for (auto _ : state) {
        QTemporaryDir folder;
        auto opened = AppDatabase::open(folder.filePath(QStringLiteral("quillora.sqlite")));
        if (!opened) {
            state.SkipWithError("the database did not open");
            return;
        }
        std::unique_ptr<AppDatabase> db = std::move(*opened);
        auto recognizer = std::make_shared<EngineRecognizer>(shortWindows);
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
            runEventsFor(100);
        auto pending = [&] {
            int count = 0;
            for (const auto &tab : tabs)
                count += tab->pendingChunks();
            return count;
        };
        while (pending() > 0)
            runEventsFor(100);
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
