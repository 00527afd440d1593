// The local language model at Llama-3.2-1B's real dimensions with random 4-bit
// weights. Decoding is bounded by memory bandwidth: every token reads all layer
// weights and the tied output table once, so the bound is the read bandwidth
// over those same bytes, measured beside every timed burst of tokens, divided
// by the bytes per token (target: a median of at least 60 % of it). Prefill is
// compute-bound and reported in tokens/s. Peak resident memory is reported
// against 1.3 × the weight bytes + the KV cache.
//
// With QUILLORA_PEER_LLAMA_CPP naming a build of llama.cpp, the same weights
// also run there (converted to Q4_0 without loss): generation of 128 tokens and
// a 512-token prompt, ours and theirs in turn, each pair's ratio printed with
// the load average, the medians of the ratios the figures; and the peak memory
// of its runs beside ours. A pair waits for a quiet machine and is skipped
// without one (bench::PeerPairs). Run with --threads=N for the peer's thread
// counts, --isa=avxvnni beside a build for AVX-VNNI, --isa=avx2 beside a build
// for AVX2 only, --pairs=N for N pairs, and --activations=8 for the figures of
// the 8-bit opt-in (BM_EightBitActivationAccuracy gives its accuracy).
//
// The peer is built outside this tree, two jobs at a time: for AVX-VNNI
//   cmake -S llama.cpp -B build-avxvnni -DCMAKE_BUILD_TYPE=Release -DGGML_NATIVE=OFF
//     -DGGML_AVX2=ON -DGGML_FMA=ON -DGGML_F16C=ON -DGGML_AVX_VNNI=ON -DLLAMA_CURL=OFF
//   cmake --build build-avxvnni --target llama-bench llama-eval-callback -j2
// and for AVX2 alone the same with -DGGML_AVX_VNNI=OFF. The weights convert
// with the gguf-py of the source folder the build's CMakeCache.txt names.
#include "engineoptions.h"
#include "llamapeer.h"
#include "machinefloors.h"
#include "llm/tinymodel.h"

#include <llm/localmodel.h>
#include <llm/quantizedmatrix.h>
#include <llm/transformer.h>
#include <ml/safetensors.h>
#include <ml/threadpool.h>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace quillora;

constexpr int kHidden = 2048, kInner = 8192, kLayers = 16, kHeads = 32, kKvHeads = 8, kHeadDim = 64;
constexpr int kVocab = 128256, kGroup = 64;
bench::EngineOptions options;

// Writes one safetensors file tensor by tensor, so the bench never holds the
// weights in memory (they would count against the peak it reports).
class StreamingWriter {
public:
    struct Spec {
        std::string name;
        std::string dtype;
        std::vector<int64_t> shape;
        size_t bytes;
    };

    void add(std::string name, std::string dtype, std::vector<int64_t> shape, size_t elementBytes)
    {
        size_t count = 1;
        for (auto d : shape)
            count *= size_t(d);
        m_specs.push_back({std::move(name), std::move(dtype), std::move(shape), count * elementBytes});
    }

    void write(const std::string &path)
    {
        nlohmann::json header = {{"__metadata__", {{"format", "mlx"}}}};
        size_t offset = 0;
        for (const auto &s : m_specs) {
            header[s.name] = {{"dtype", s.dtype}, {"shape", s.shape}, {"data_offsets", {offset, offset + s.bytes}}};
            offset += s.bytes;
        }
        std::string text = header.dump();
        while (text.size() % 8)
            text += ' ';
        std::ofstream out(path, std::ios::binary);
        const uint64_t length = text.size();
        out.write(reinterpret_cast<const char *>(&length), 8);
        out << text;
        std::mt19937_64 codes(1);
        std::vector<uint8_t> block(1 << 20);
        for (const auto &s : m_specs) {
            // A module's scales and its biases draw the same values.
            const std::string module = s.name.substr(0, s.name.rfind('.'));
            std::mt19937_64 groups(std::hash<std::string>{}(module));
            for (size_t done = 0; done < s.bytes; done += block.size()) {
                const size_t n = std::min(block.size(), s.bytes - done);
                fill(s, block.data(), n, s.dtype == "U32" ? codes : groups);
                out.write(reinterpret_cast<const char *>(block.data()), std::streamsize(n));
            }
        }
    }

private:
    static void fill(const Spec &s, uint8_t *data, size_t n, std::mt19937_64 &random)
    {
        if (s.dtype == "U32") {
            // Codes even around the 8 that the bias below makes zero (a random
            // 0 becomes 8): codes 0 … 15 would lean to one side, which adds one
            // direction to every hidden state, and every prompt would then give
            // nearly the same logits.
            for (size_t i = 0; i + 8 <= n; i += 8) {
                uint64_t word = 0;
                for (uint64_t bits = random(), nibble = 0; nibble < 16; ++nibble, bits >>= 4)
                    word |= ((bits & 0xf) ? bits & 0xf : 8) << (4 * nibble);
                std::memcpy(data + i, &word, 8);
            }
            return;
        }
        // Half-precision scales of a plausible size and norms of 1. Each group's
        // bias is −8 × its scale (exact in F16), so w = scale · (q − 8): groups
        // centred on zero, as trained weights are, which Q4_0 holds exactly.
        const bool norm = s.name.find("norm") != std::string::npos;
        const bool bias = s.name.find(".biases") != std::string::npos;
        std::uniform_real_distribution<float> value(0.002f, 0.01f);
        for (size_t i = 0; i + 2 <= n; i += 2) {
            const float scale = ml::halfToFloat(ml::floatToHalf(value(random)));
            const uint16_t h = ml::floatToHalf(norm ? 1.0f : bias ? -8.0f * scale : scale);
            std::memcpy(data + i, &h, 2);
        }
    }

    std::vector<Spec> m_specs;
};

void addLinear(StreamingWriter &writer, const std::string &path, int rows, int cols)
{
    writer.add(path + ".weight", "U32", {rows, cols / 8}, 4);
    writer.add(path + ".scales", "F16", {rows, cols / kGroup}, 2);
    writer.add(path + ".biases", "F16", {rows, cols / kGroup}, 2);
}

std::string writeModel()
{
    const fs::path folder = fs::temp_directory_path() / ("quillora-bench-llm-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "tokenizer.json") << test::tinyTokenizerJson(ModelFamily::Llama);
    const nlohmann::json quantization = {{"group_size", kGroup}, {"bits", 4}};
    const nlohmann::json config = {
        {"model_type", "llama"}, {"hidden_size", kHidden}, {"intermediate_size", kInner},
        {"num_hidden_layers", kLayers}, {"num_attention_heads", kHeads}, {"num_key_value_heads", kKvHeads},
        {"head_dim", kHeadDim}, {"vocab_size", kVocab}, {"rms_norm_eps", 1e-5}, {"rope_theta", 500000.0},
        {"rope_scaling", {{"factor", 32.0}, {"high_freq_factor", 4.0}, {"low_freq_factor", 1.0},
                          {"original_max_position_embeddings", 8192}, {"rope_type", "llama3"}}},
        {"max_position_embeddings", 131072}, {"tie_word_embeddings", true}, {"eos_token_id", {128001, 128009}},
        {"quantization", quantization}};
    std::ofstream(folder / "config.json") << config.dump(2);

    StreamingWriter writer;
    addLinear(writer, "model.embed_tokens", kVocab, kHidden);
    for (int l = 0; l < kLayers; ++l) {
        const std::string p = "model.layers." + std::to_string(l) + ".";
        writer.add(p + "input_layernorm.weight", "F16", {kHidden}, 2);
        writer.add(p + "post_attention_layernorm.weight", "F16", {kHidden}, 2);
        addLinear(writer, p + "self_attn.q_proj", kHeads * kHeadDim, kHidden);
        addLinear(writer, p + "self_attn.k_proj", kKvHeads * kHeadDim, kHidden);
        addLinear(writer, p + "self_attn.v_proj", kKvHeads * kHeadDim, kHidden);
        addLinear(writer, p + "self_attn.o_proj", kHidden, kHeads * kHeadDim);
        addLinear(writer, p + "mlp.gate_proj", kInner, kHidden);
        addLinear(writer, p + "mlp.up_proj", kInner, kHidden);
        addLinear(writer, p + "mlp.down_proj", kHidden, kInner);
    }
    writer.add("model.norm.weight", "F16", {kHidden}, 2);
    writer.write((folder / "model.safetensors").string());
    return folder.string();
}

long residentPeakKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

struct Fixture {
    Fixture()
    {
        folder = writeModel();
        // Start the peak-memory count here: the kernel's record of this
        // process's peak should begin with the load.
        std::ofstream("/proc/self/clear_refs") << "5";
        auto loaded = LocalModel::load(folder, {}, options.threads);
        if (!loaded) {
            std::fprintf(stderr, "%s\n", loaded.error().message.c_str());
            std::abort();
        }
        model = *loaded;
        mapWeights();
        bytesPerToken = double(model->transformer().weightBytes());
    }
    ~Fixture()
    {
        m_peer.reset();
        fs::remove_all(folder);
    }

    // llama.cpp on these weights, converted on first use.
    bench::LlamaCppPeer &peer()
    {
        if (!m_peer)
            m_peer = std::make_unique<bench::LlamaCppPeer>(folder);
        return *m_peer;
    }

    // The model's own packed weights (the arena decoding streams from), read
    // on every core: the fastest a decoder that reads each byte once per token
    // could go. The same memory, so the passes add nothing to the resident peak.
    void mapWeights()
    {
        const WeightArena &arena = model->transformer().packedWeights();
        weightWords = reinterpret_cast<const uint64_t *>(arena.data());
        wordCount = arena.size() / 8;
    }

    // One pass over the packed weights on the model's own pool, in 64 parts per
    // thread; GB/s.
    double readBandwidth()
    {
        std::atomic<uint64_t> sink{0};
        const size_t parts = model->pool().size() * 64;
        const auto start = std::chrono::steady_clock::now();
        model->pool().parallelFor(parts, 1, [&](size_t begin, size_t end) {
            const size_t from = wordCount * begin / parts, to = wordCount * end / parts;
            sink += bench::sumWords(weightWords + from, to - from);
        });
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(sink.load());
        return double(wordCount * 8) / seconds / 1e9;
    }

    std::string folder;
    std::shared_ptr<LocalModel> model;
    const uint64_t *weightWords = nullptr;
    size_t wordCount = 0;
    double bytesPerToken = 0;
    size_t longestCache = 0;

private:
    std::unique_ptr<bench::LlamaCppPeer> m_peer;
};

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

// The default's 16-bit activations, or the 8-bit opt-in with --activations=8.
DecodeKernel decodeKernel()
{
    return options.eightBitActivations ? DecodeKernel::EightBitActivations : DecodeKernel::Int8Activations;
}

// The kernels the figures ran on (--isa limits them) and the activations' rounding.
std::string kernelLabel()
{
    const auto &prompt = availablePromptKernels();
    return std::string("decode ") + int8KernelName(availableInt8Kernels().back()) + ", prompt " +
           (prompt.empty() ? "one input at a time" : promptKernelName(prompt.back())) +
           (options.eightBitActivations ? ", 8-bit activations" : "");
}

void BM_Decode(benchmark::State &state)
{
    auto &f = fixture();
    const auto &t = f.model->transformer();
    KvCache cache = t.makeCache();
    ForwardBuffers buffers;
    std::vector<float> logits(t.vocabularyRows());
    std::vector<int> prompt(64);
    for (size_t i = 0; i < prompt.size(); ++i)
        prompt[i] = int(i * 7 % 250);
    // Fed one at a time, so decoding starts at a 64-token context without a BLAS
    // call first: OpenBLAS's own threads spin for a while after each call and
    // would compete with the decoder's.
    for (int id : prompt) {
        const int step[] = {id};
        t.forward(step, cache, logits.data(), buffers, f.model->pool(), decodeKernel());
    }
    int token = 10;
    const auto decodeOne = [&] {
        const int step[] = {token};
        t.forward(step, cache, logits.data(), buffers, f.model->pool(), decodeKernel());
        token = int(std::max_element(logits.begin(), logits.end()) - logits.begin()) % 250;
        benchmark::DoNotOptimize(token);
    };
    // Beside every timed burst of tokens, untimed, one read of the weights: the
    // bound comes from the bandwidth of the same moments, not of a quieter
    // minute. A token after the read is not timed either: it finds the pool's
    // threads asleep and its activations out of cache, as no token of a
    // generation does.
    constexpr size_t kBurst = 8;
    std::vector<double> seconds, bandwidths;
    for (auto _ : state) {
        state.PauseTiming();
        bandwidths.push_back(f.readBandwidth());
        decodeOne();
        state.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        for (size_t i = 0; i < kBurst; ++i)
            decodeOne();
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() / kBurst);
    }
    f.longestCache = std::max(f.longestCache, cache.length());
    const double tokensPerSecond = 1.0 / median(seconds);
    const double bound = median(bandwidths) * 1e9 / f.bytesPerToken;
    state.counters["tokens_per_s"] =
        benchmark::Counter(double(state.iterations() * kBurst), benchmark::Counter::kIsRate);
    state.counters["median_tokens_per_s"] = tokensPerSecond;
    state.counters["bound_tokens_per_s"] = bound;
    state.counters["of_bound"] = tokensPerSecond / bound;
    state.counters["read_GB_per_s"] = median(bandwidths);
    state.counters["MB_per_token"] = f.bytesPerToken / 1e6;
    state.SetLabel(kernelLabel());
}
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();

// One prompt of `length` tokens from an empty cache per iteration.
void runPrefill(benchmark::State &state, size_t length)
{
    auto &f = fixture();
    const auto &t = f.model->transformer();
    std::vector<int> prompt(length);
    for (size_t i = 0; i < prompt.size(); ++i)
        prompt[i] = int(i * 13 % 250);
    ForwardBuffers buffers;
    std::vector<float> logits(t.vocabularyRows());
    for (auto _ : state) {
        KvCache cache = t.makeCache();
        t.forward(prompt, cache, logits.data(), buffers, f.model->pool(), decodeKernel());
        f.longestCache = std::max(f.longestCache, cache.length());
    }
    state.counters["tokens_per_s"] =
        benchmark::Counter(double(state.iterations()) * double(prompt.size()), benchmark::Counter::kIsRate);
    state.SetLabel(kernelLabel());
}

void BM_Prefill512(benchmark::State &state)
{
    runPrefill(state, 512);
}
BENCHMARK(BM_Prefill512)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A short prompt, where the time to the first token is what a user waits for.
void BM_Prefill32(benchmark::State &state)
{
    runPrefill(state, 32);
}
BENCHMARK(BM_Prefill32)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// A random 4-bit matrix [rows, cols] in groups of 64 with its storage.
struct BenchMatrix {
    BenchMatrix(size_t rows, size_t cols)
        : words(rows * cols / 8), scales(rows * cols / 64, 0x2c00), biases(scales.size(), 0xac00)
    {
        std::mt19937 random(5);
        for (auto &word : words)
            word = uint32_t(random());
        matrix = QuantizedMatrix{words.data(), scales.data(), biases.data(), ml::DType::F16, rows, cols, 64, 4};
        // Laid out as a model's matrices are once loaded.
        if (fitsRowBlocks(matrix) && fastestKernelReadsRowBlocks()) {
            std::vector<uint32_t> blockedWords(words.size());
            std::vector<uint16_t> blockedScales(scales.size()), blockedBiases(biases.size());
            matrix = writeRowBlocks(matrix, blockedWords.data(), blockedScales.data(), blockedBiases.data());
            words.swap(blockedWords);
            scales.swap(blockedScales);
            biases.swap(blockedBiases);
        }
    }
    std::vector<uint32_t> words;
    std::vector<uint16_t> scales, biases; // ±1/16 in F16
    QuantizedMatrix matrix;
};

std::vector<QuantizedActivations> benchInputs(size_t count, size_t cols)
{
    std::mt19937 random(6);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    std::vector<QuantizedActivations> inputs(count);
    std::vector<float> x(cols);
    for (auto &input : inputs) {
        for (auto &v : x)
            v = normal(random);
        input.quantize(x.data(), cols, 64, activationBits(decodeKernel()));
    }
    return inputs;
}

// The prompt kernel on the calling thread alone: a 2048-row 4-bit matrix of
// 2048 columns (q, o) or 8192 (down) times a chunk of inputs (64, or a whole
// 512-token prompt), in tasks of 32 rows as a prompt's product hands them out;
// with its median share of the peak rate of 16-bit multiply-adds on this core.
void BM_PromptKernel(benchmark::State &state)
{
    const size_t rows = 2048, count = size_t(state.range(0)), cols = size_t(state.range(1)), rowsPerTask = 32;
    const BenchMatrix w(rows, cols);
    const auto inputs = benchInputs(count, cols);
    InterleavedActivations interleaved;
    if (usesInterleavedInputs(count)) {
        interleaved.resize(count, cols, 64);
        for (size_t block = 0; block < interleaved.blocks(); ++block)
            interleaved.interleaveBlock(inputs.data(), block);
    }
    std::vector<float> y(count * rows);
    // Beside every timed product, untimed, the peak rate of the multiply-add
    // instruction the kernel runs on: the clock of this moment, not of a quieter one.
    std::vector<double> shares;
    const PromptKernel kernel = availablePromptKernels().back();
    const ml::Isa isa = kernel == PromptKernel::Avx2      ? ml::Isa::Avx2
                        : kernel == PromptKernel::AvxVnni ? ml::Isa::AvxVnni
                                                          : ml::widestIsa();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (size_t r = 0; r < rows; r += rowsPerTask)
            matMulRowsInt8(w.matrix, inputs.data(), interleaved, count, y.data(), rows, r, r + rowsPerTask);
        benchmark::DoNotOptimize(y.data());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        shares.push_back(double(rows * cols * count) / seconds / bench::peakInt16MultiplyAdds(isa));
        state.ResumeTiming();
    }
    state.counters["GMAC_per_s"] = benchmark::Counter(double(state.iterations()) * double(rows * cols * count) / 1e9,
                                                      benchmark::Counter::kIsRate);
    state.counters["of_peak"] = median(shares);
    state.SetLabel(kernelLabel());
}
BENCHMARK(BM_PromptKernel)
    ->Args({64, 2048})
    ->Args({512, 2048})
    ->Args({512, 8192})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime();

// The decode kernel on the calling thread alone over a matrix four times the
// size of the last-level cache (65536 rows), against the read of the same
// bytes by the machine floors' word sum, the two in turn: one core's share of
// the bandwidth. Over 256 rows, which stay in L2, the same figures are the
// kernel's own speed with no wait for memory.
void BM_DecodeKernel(benchmark::State &state)
{
    const size_t rows = size_t(state.range(0)), cols = 2048;
    const BenchMatrix w(rows, cols);
    const auto inputs = benchInputs(1, cols);
    std::vector<float> y(rows);
    const size_t bytes = w.matrix.byteSize();
    std::vector<double> ratios;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        matVecRowsInt8(w.matrix, inputs[0], y.data(), 0, rows);
        const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(y.data());
        state.PauseTiming();
        const auto readStart = std::chrono::steady_clock::now();
        uint64_t sum = bench::sumWords(reinterpret_cast<const uint64_t *>(w.words.data()), w.words.size() / 2);
        sum += bench::sumWords(reinterpret_cast<const uint64_t *>(w.scales.data()), w.scales.size() / 4);
        sum += bench::sumWords(reinterpret_cast<const uint64_t *>(w.biases.data()), w.biases.size() / 4);
        benchmark::DoNotOptimize(sum);
        ratios.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - readStart).count() / ours);
        state.ResumeTiming();
        seconds += ours;
    }
    state.counters["GB_per_s"] = double(bytes) * double(state.iterations()) / seconds / 1e9;
    state.counters["median_of_read"] = median(ratios);
    state.SetLabel(kernelLabel());
}
BENCHMARK(BM_DecodeKernel)->Arg(65536)->Arg(256)->Arg(16)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The decode kernel on every thread of a pool of --threads at once, each over
// a matrix of its own as large as BM_DecodeKernel's (range 0 = 1), or all over
// one such matrix in tasks of 32 rows as a token's product hands them out
// (range 0 = 0), against the streaming read on the same threads: what the
// threads lose to each other, apart from and with the hand-out of tasks.
void BM_DecodeKernelOnEveryThread(benchmark::State &state)
{
    const bool ownMatrices = state.range(0) == 1;
    ml::ThreadPool pool(options.threads);
    const size_t rows = 65536, cols = 2048, matrices = ownMatrices ? pool.size() : 1;
    std::vector<std::unique_ptr<BenchMatrix>> w;
    for (size_t i = 0; i < matrices; ++i)
        w.push_back(std::make_unique<BenchMatrix>(rows, cols));
    const auto inputs = benchInputs(1, cols);
    std::vector<std::vector<float>> y(matrices, std::vector<float>(rows));
    const double bytes = double(w[0]->matrix.byteSize() * matrices);
    std::vector<double> shares;
    double seconds = 0;
    ml::ThreadPool::KeepAwake awake(pool);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (ownMatrices)
            pool.forEachTask(matrices, [&](size_t i) { matVecRowsInt8(w[i]->matrix, inputs[0], y[i].data(), 0, rows); });
        else
            pool.parallelFor(rows, 32, [&](size_t begin, size_t end) {
                matVecRowsInt8(w[0]->matrix, inputs[0], y[0].data(), begin, end);
            });
        const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        shares.push_back(bytes / ours / bench::streamingReadBytesPerSecond(pool));
        state.ResumeTiming();
        seconds += ours;
    }
    state.counters["GB_per_s"] = bytes * double(state.iterations()) / seconds / 1e9;
    state.counters["median_of_read"] = median(shares);
    state.counters["threads"] = double(pool.size());
    state.SetLabel(kernelLabel());
}
BENCHMARK(BM_DecodeKernelOnEveryThread)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

std::string formatted(const char *format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The median of the pairs' ratios as a counter, or why there are none, in the label.
void reportPeer(benchmark::State &state, bench::LlamaCppPeer &peer, const bench::PeerPairs &pairs)
{
    std::string label = kernelLabel();
    if (!peer.usable()) {
        label += "; " + peer.skipLabel();
    } else if (pairs.ratios().empty()) {
        label += "; " + pairs.missing();
    } else {
        state.counters["median_speedup_over_peer"] = median(pairs.ratios());
        state.counters["pairs"] = double(pairs.ratios().size());
        label += "; beside " + peer.label();
    }
    if (pairs.skipped() > 0)
        state.counters["skipped_pairs"] = double(pairs.skipped());
    state.SetLabel(label);
}

size_t poolThreads()
{
    return fixture().model->pool().size();
}

// Our logits after `prompt` (each character one byte token) at the vocabulary
// entries the peer shows: 0, 1, 2 and the last three.
std::vector<float> shownLogits(const std::string &prompt)
{
    auto &f = fixture();
    const auto &t = f.model->transformer();
    KvCache cache = t.makeCache();
    ForwardBuffers buffers;
    std::vector<float> logits(t.vocabularyRows());
    const std::vector<int> tokens(prompt.begin(), prompt.end());
    t.forward(tokens, cache, logits.data(), buffers, f.model->pool(), decodeKernel());
    const size_t last = logits.size() - 1;
    return {logits[0], logits[1], logits[2], logits[last - 2], logits[last - 1], logits[last]};
}

// The same prompts on both engines: on the same weights the logits agree up to
// the peer's 8-bit activations, much closer than the prompts' logits differ
// from each other (which shows the layers, not only the output table, agree).
void BM_SameWeightsBesidePeer(benchmark::State &state)
{
    bench::LlamaCppPeer &peer = fixture().peer();
    // Byte tokens (ids = bytes) in both vocabularies: no merge joins these letters.
    const std::vector<std::string> prompts = {"QXZ", "JKV BMP", "WQ"};
    double largestGap = 0, largestSpread = 0;
    std::string label;
    for (auto _ : state) {
        std::vector<std::vector<float>> ours;
        for (const auto &prompt : prompts) {
            ours.push_back(shownLogits(prompt));
            label += (label.empty() ? "" : "; ") + prompt + ":";
            for (float v : ours.back())
                label += " " + formatted("%.3f", v);
            for (size_t i = 0; i < ours.back().size(); ++i)
                largestSpread = std::max(largestSpread, double(std::fabs(ours.back()[i] - ours.front()[i])));
            if (!peer.usable())
                continue;
            const std::vector<float> theirs = peer.shownLogits(prompt, poolThreads());
            if (theirs.size() != ours.back().size()) {
                state.SkipWithError("the peer showed no logits");
                return;
            }
            label += " / peer";
            for (size_t i = 0; i < theirs.size(); ++i) {
                label += " " + formatted("%.3f", theirs[i]);
                largestGap = std::max(largestGap, double(std::fabs(theirs[i] - ours.back()[i])));
            }
        }
    }
    state.counters["largest_logit_difference_between_prompts"] = largestSpread;
    if (peer.usable()) {
        state.counters["largest_logit_difference_from_peer"] = largestGap;
        label += " (" + peer.label() + ")";
    } else {
        label += "; " + peer.skipLabel();
    }
    state.SetLabel(label);
}
BENCHMARK(BM_SameWeightsBesidePeer)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the 8-bit opt-in costs in accuracy on this model: 64 tokens decoded
// one at a time with 16-bit and with 8-bit activations, the largest logit
// difference over the 16-bit logits' range and how often both pick the same
// top token. (On the test models, 16 bits stay within 0.014 % of the float
// products' logits.)
void BM_EightBitActivationAccuracy(benchmark::State &state)
{
    auto &f = fixture();
    const auto &t = f.model->transformer();
    constexpr size_t kTokens = 64;
    ForwardBuffers buffers;
    std::vector<float> exact(t.vocabularyRows()), rounded(exact.size());
    double worst = 0, agreeing = 0;
    for (auto _ : state) {
        KvCache exactCache = t.makeCache(), roundedCache = t.makeCache();
        for (size_t i = 0; i < kTokens; ++i) {
            const int step[] = {int(i * 7 % 250)};
            t.forward(step, exactCache, exact.data(), buffers, f.model->pool(), DecodeKernel::Int8Activations);
            t.forward(step, roundedCache, rounded.data(), buffers, f.model->pool(), DecodeKernel::EightBitActivations);
            const auto [low, high] = std::minmax_element(exact.begin(), exact.end());
            double error = 0;
            for (size_t v = 0; v < exact.size(); ++v)
                error = std::max(error, double(std::fabs(rounded[v] - exact[v])));
            worst = std::max(worst, error / double(*high - *low));
            agreeing += std::max_element(exact.begin(), exact.end()) - exact.begin() ==
                        std::max_element(rounded.begin(), rounded.end()) - rounded.begin();
        }
    }
    state.counters["largest_logit_difference_of_range"] = worst;
    state.counters["top_token_agreement"] = agreeing / double(kTokens);
    state.SetLabel(kernelLabel());
}
BENCHMARK(BM_EightBitActivationAccuracy)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 128 tokens generated one at a time from an empty cache, as llama-bench's
// tg128 times them, beside one such run of the peer each.
void BM_GenerateBesidePeer(benchmark::State &state)
{
    auto &f = fixture();
    const auto &t = f.model->transformer();
    bench::LlamaCppPeer &peer = f.peer();
    constexpr size_t kGenerated = 128;
    ForwardBuffers buffers;
    std::vector<float> logits(t.vocabularyRows());
    std::vector<double> rates, shares;
    bench::PeerPairs pairs("generation", poolThreads(), options.quietWaitSeconds);
    for (auto _ : state) {
        state.PauseTiming();
        const bool pair = peer.usable() && pairs.next();
        // The first read after the peer's run finds our pages cold (measured:
        // 3 against 80 GB/s), so one pass warms them before the measured one.
        f.readBandwidth();
        const double bandwidth = f.readBandwidth();
        state.ResumeTiming();
        KvCache cache = t.makeCache();
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < kGenerated; ++i) {
            const int step[] = {int(i * 7 % 250)};
            t.forward(step, cache, logits.data(), buffers, f.model->pool(), decodeKernel());
        }
        rates.push_back(double(kGenerated) / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        shares.push_back(rates.back() / (bandwidth * 1e9 / f.bytesPerToken));
        f.longestCache = std::max(f.longestCache, cache.length());
        if (!pair)
            continue;
        state.PauseTiming();
        if (const auto theirs = peer.generationTokensPerSecond(poolThreads(), kGenerated))
            pairs.record(formatted("%.1f tokens/s", rates.back()), formatted("%.1f tokens/s", *theirs),
                         rates.back() / *theirs);
        state.ResumeTiming();
    }
    state.counters["median_tokens_per_s"] = median(rates);
    state.counters["median_of_bound"] = median(shares);
    state.counters["threads"] = double(poolThreads());
    reportPeer(state, peer, pairs);
}

// A 512-token prompt from an empty cache, as llama-bench's pp512, beside one
// such run of the peer each.
void BM_PrefillBesidePeer(benchmark::State &state)
{
    auto &f = fixture();
    const auto &t = f.model->transformer();
    bench::LlamaCppPeer &peer = f.peer();
    constexpr size_t kPrompt = 512;
    std::vector<int> prompt(kPrompt);
    for (size_t i = 0; i < prompt.size(); ++i)
        prompt[i] = int(i * 13 % 250);
    ForwardBuffers buffers;
    std::vector<float> logits(t.vocabularyRows());
    std::vector<double> rates;
    bench::PeerPairs pairs("prefill", poolThreads(), options.quietWaitSeconds);
    for (auto _ : state) {
        state.PauseTiming();
        const bool pair = peer.usable() && pairs.next();
        state.ResumeTiming();
        KvCache cache = t.makeCache();
        const auto start = std::chrono::steady_clock::now();
        t.forward(prompt, cache, logits.data(), buffers, f.model->pool(), decodeKernel());
        rates.push_back(double(kPrompt) / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        f.longestCache = std::max(f.longestCache, cache.length());
        if (!pair)
            continue;
        state.PauseTiming();
        if (const auto theirs = peer.promptTokensPerSecond(poolThreads(), kPrompt))
            pairs.record(formatted("%.0f tokens/s", rates.back()), formatted("%.0f tokens/s", *theirs),
                         rates.back() / *theirs);
        state.ResumeTiming();
    }
    state.counters["median_tokens_per_s"] = median(rates);
    state.counters["threads"] = double(poolThreads());
    reportPeer(state, peer, pairs);
}

// Runs last: the peak over the load, the prefill and the decoding above, against
// 1.3 × the weight file plus the largest KV cache those runs held, and against
// the largest resident set of the peer's runs.
void BM_PeakMemory(benchmark::State &state)
{
    auto &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(residentPeakKiB());
    const double weights = double(fs::file_size(fs::path(f.folder) / "model.safetensors")) / 1e6;
    const double kv = double(f.longestCache) * kLayers * kKvHeads * kHeadDim * 2 * sizeof(float) / 1e6;
    state.counters["peak_MB"] = double(residentPeakKiB()) * 1024 / 1e6;
    state.counters["budget_MB"] = 1.3 * weights + kv;
    state.counters["weights_MB"] = weights;
    state.counters["kv_MB"] = kv;
    if (const double peer = f.peer().peakResidentBytes(); peer > 0) {
        state.counters["peer_peak_MB"] = peer / 1e6;
        state.counters["peak_over_peer"] = double(residentPeakKiB()) * 1024 / peer;
    }
}

} // namespace

int main(int argc, char **argv)
{
    options = bench::takeEngineOptions(argc, argv);
    // The figures beside the peer take --pairs pairs (default 5); the peak last.
    benchmark::RegisterBenchmark("BM_GenerateBesidePeer", BM_GenerateBesidePeer)
        ->Iterations(options.pairsOr(5))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_PrefillBesidePeer", BM_PrefillBesidePeer)
        ->Iterations(options.pairsOr(5))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_PeakMemory", BM_PeakMemory)->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
