// One pathological word against ordinary text of the same length: a pasted transcript
// can hold a 32,000-character run without a space, and encoding it must cost about
// what the same characters cost as words (the ratio stays near 1, not near n).
#include "llm/tinymodel.h"

#include <llm/bpetokenizer.h>

#include <benchmark/benchmark.h>

#include <string>

namespace quillora {
namespace {

constexpr size_t kCharacters = 32'000;

const BpeTokenizer &tokenizer()
{
    static const BpeTokenizer instance = BpeTokenizer::fromJson(test::tinyTokenizerJson(ModelFamily::Qwen2)).value();
    return instance;
}

std::string repeatedTo(const std::string &unit)
{
    std::string text;
    while (text.size() + unit.size() <= kCharacters)
        text += unit;
    return text;
}

void encode(benchmark::State &state, const std::string &text)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(tokenizer().encode(text));
    state.counters["chars_per_s"] =
        benchmark::Counter(double(state.iterations()) * double(text.size()), benchmark::Counter::kIsRate);
}

// The baseline: short words, each its own piece.
void BM_OrdinaryWords(benchmark::State &state) { encode(state, repeatedTo("hello world and the ")); }
BENCHMARK(BM_OrdinaryWords)->Unit(benchmark::kMillisecond);

// The same letters with the spaces taken out: one piece of 32,000 characters.
void BM_OneLongWord(benchmark::State &state) { encode(state, repeatedTo("helloworldandthe")); }
BENCHMARK(BM_OneLongWord)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quillora

BENCHMARK_MAIN();
