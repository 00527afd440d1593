// The brief pipeline sends every chunk of a transcript at once, so extracting a
// two-hour transcript (24 chunks of 300 s) should take about one provider answer,
// not 24. Providers here answer after a fixed delay; "delays" is the wall time of
// one extraction divided by that delay (about 1 is the target, 24 would mean the
// chunks went one at a time).

#include "ai/brief/extractionpipeline.h"
#include "settings/systemsearchindexer.h"

#include "ai/awaittask.h"
#include "ai/brief/fakebriefprovider.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace quillora {
namespace {

using namespace std::chrono_literals;
constexpr std::chrono::milliseconds providerDelay = 100ms;

// 720 segments of 10 s, end to end: the last runs from 7190 to 7200 s, which is two hours.
std::vector<TranscriptSegment> twoHourTranscript()
{
    std::vector<TranscriptSegment> segments;
    for (int i = 0; i < 720; ++i)
        segments.push_back(TranscriptSegment{QStringLiteral("s%1").arg(i), QStringLiteral("v"), 10.0 * i,
                                             10.0 * (i + 1), QStringLiteral("Sentence number %1 of the talk.").arg(i), 0});
    return segments;
}

// Both arguments are ignored, so every chunk gets the same small JSON answer and differences in
// content can't sway the timing.
Result<QString, AIProviderError> extractionReply(const QString &, const QString &)
{
    return QStringLiteral(R"({"claims": [{"text": "A claim", "type": "factual", "timestampSeconds": 12}],
        "quotes": [], "entities": [{"name": "Ada", "type": "person"}], "openQuestions": ["Why?"]})");
}

void setDelayCounter(benchmark::State &state, std::chrono::steady_clock::duration total)
{
    const double perIteration = std::chrono::duration<double>(total).count() / double(state.iterations());
    state.counters["delays"] = perIteration / std::chrono::duration<double>(providerDelay).count();
}

// Baseline: one provider answer, as the same fake gives it.
void BM_OneProviderAnswer(benchmark::State &state)
{
    // Same reply and delay as in the extraction bench, so what this reads above 1 is the cost of
    // the fake and of awaiting it, not of the pipeline.
    test::FakeBriefProvider provider(QStringLiteral("Gemini"), extractionReply,
                                     [](const QString &) { return providerDelay; });
    std::chrono::steady_clock::duration total{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto answer = test::awaitTask(provider.generate(QStringLiteral("s"), QStringLiteral("p")));
        total += std::chrono::steady_clock::now() - start;
        benchmark::DoNotOptimize(answer.ok());
    }
    setDelayCounter(state, total);
}
// Real time, because a run that mostly waits uses little CPU time and would look almost free by
// that measure.
BENCHMARK(BM_OneProviderAnswer)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_TwoHourTranscriptExtraction(benchmark::State &state)
{
    // Declared first so that it is destroyed last, after the database and the index whose paths
    // lie inside it.
    QTemporaryDir folder;
    auto database = AppDatabase::open(folder.path() + QStringLiteral("/quillora.sqlite"));
    if (!database) {
        state.SkipWithError("the database did not open");
        return;
    }
    SearchableIndex index(folder.path() + QStringLiteral("/index.json"));
    SystemSearchIndexer searchIndexer(index);
    test::FakeBriefProvider provider(QStringLiteral("Gemini"), extractionReply,
                                     [](const QString &) { return providerDelay; });
    // The callback hands out the address of the local `provider`, which therefore has to be
    // declared before the pipeline and outlive it.
    ExtractionPipeline pipeline([&](ExtractionPipeline::Request) { return QList<AIProvider *>{&provider}; },
                                **database, searchIndexer, [] {});
    // Split once, ahead of the loop, so the timing covers the extraction alone.
    const std::vector<TranscriptChunk> chunks = chunkTranscript(twoHourTranscript(), ExtractionPipeline::chunkSeconds);

    std::chrono::steady_clock::duration total{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto extractions = test::awaitTask(pipeline.extractFromTranscript(chunks, {&provider}, {}));
        total += std::chrono::steady_clock::now() - start;
        benchmark::DoNotOptimize(extractions.size());
    }
    // Shown beside "delays" as the yardstick: chunks sent one at a time would push that figure up
    // to about this count.
    state.counters["chunks"] = double(chunks.size());
    setDelayCounter(state, total);
}
BENCHMARK(BM_TwoHourTranscriptExtraction)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
} // namespace quillora

int main(int argc, char **argv)
{
    // Created before any benchmark runs and kept until the last has ended, since Qt's event loop
    // needs an application object. This is why the file has its own main instead of the library's
    // ready-made one.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
