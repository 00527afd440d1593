// Speed and memory of the Whisper engine at the small model's real dimensions
// (random weights, matrices held as F16), each figure next to this machine's
// own floor, measured beside every timed run under the same load: the peak
// FMA rate of the widest vector unit for the encoder, a streaming read for a
// decoder step, the weight size for peak memory, and a PyTorch encoder when it
// is installed. Each figure names the instruction set it ran on. Figures are
// medians over the runs.
//
// With QUILLORA_PEER_WHISPER_CPP naming a build of whisper.cpp, the encoder, the
// decoder and a whole transcription also run there on the same weights, ours
// and theirs in turn: each pair's ratio is printed with the load average, and
// the medians of the ratios are the figures. A pair waits for a quiet machine
// and is skipped without one (bench::PeerPairs). Run with --threads=N for the
// peer's thread counts, --isa=avx2 beside a build for AVX2 only (or
// --isa=avxvnni beside one for AVX-VNNI), and --pairs=N for N pairs of each
// figure. The peer is built outside this tree as llama.cpp is for
// bench_localllm (the same GGML_ options, -DWHISPER_SDL2=OFF), its targets
// whisper-bench and whisper-cli.
#include "engineoptions.h"
#include "machinefloors.h"
#include "whisperpeer.h"

#include <transcription/mediadecoder.h>

#include <ml/kernels/softmax.h>
#include <whisper/melfrontend.h>
#include <whisper/whispermodel.h>
#include <whisper/whispersession.h>

#include <ml/dtype.h>
#include <ml/kernels/gemm.h>
#include <ml/kernels/poolgemm.h>
#include <ml/tensor.h>
#include <ml/threadpool.h>

#include <benchmark/benchmark.h>
#include <cblas.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <thread>

namespace {

using namespace quillora;
namespace fs = std::filesystem;

constexpr int kD = 768, kLayers = 12, kFfn = 3072, kMels = 80, kVocab = 51865, kSources = 1500, kTargets = 448;
bench::EngineOptions options;

struct TensorSpec {
    std::string name;
    std::vector<int64_t> shape;
    float scale;
    float offset;
    // Values from this index on are scaled by `laterScale` instead (-1: none).
    int64_t laterFrom = -1;
    float laterScale = 0.f;
};

constexpr int kFirstSpecialToken = 50257;

std::vector<TensorSpec> smallModelTensors()
{
    std::vector<TensorSpec> t;
    const float inv = 1.f / std::sqrt(float(kD));
    const auto attention = [&](const std::string &p) {
        for (const char *proj : {"q_proj", "k_proj", "v_proj", "out_proj"}) {
            t.push_back({p + proj + ".weight", {kD, kD}, inv, 0.f});
            if (std::string(proj) != "k_proj")
                t.push_back({p + proj + ".bias", {kD}, 0.02f, 0.f});
        }
    };
    const auto norm = [&](const std::string &n) {
        t.push_back({n + ".weight", {kD}, 0.02f, 1.f});
        t.push_back({n + ".bias", {kD}, 0.02f, 0.f});
    };
    const auto mlp = [&](const std::string &p) {
        t.push_back({p + "fc1.weight", {kFfn, kD}, inv, 0.f});
        t.push_back({p + "fc1.bias", {kFfn}, 0.02f, 0.f});
        t.push_back({p + "fc2.weight", {kD, kFfn}, 1.f / std::sqrt(float(kFfn)), 0.f});
        t.push_back({p + "fc2.bias", {kD}, 0.02f, 0.f});
        norm(p + "final_layer_norm");
    };
    t.push_back({"model.encoder.conv1.weight", {kD, kMels, 3}, 0.06f, 0.f});
    t.push_back({"model.encoder.conv1.bias", {kD}, 0.02f, 0.f});
    t.push_back({"model.encoder.conv2.weight", {kD, kD, 3}, 0.02f, 0.f});
    t.push_back({"model.encoder.conv2.bias", {kD}, 0.02f, 0.f});
    t.push_back({"model.encoder.embed_positions.weight", {kSources, kD}, 0.5f, 0.f});
    for (int l = 0; l < kLayers; ++l) {
        const std::string p = "model.encoder.layers." + std::to_string(l) + ".";
        attention(p + "self_attn.");
        norm(p + "self_attn_layer_norm");
        mlp(p);
    }
    norm("model.encoder.layer_norm");
    // Text rows large next to what the layers add: each text token's own row
    // dominates its next logits, so greedy decoding repeats one text token and
    // every window runs to its longest on both engines alike (the same work
    // however near ties fall). The control, language and timestamp rows are
    // small, so the first step's language probabilities come from the layers,
    // the encoder's output among them: the peer check compares those.
    t.push_back({"model.decoder.embed_tokens.weight", {kVocab, kD}, 0.5f, 0.f, int64_t(kFirstSpecialToken) * kD,
                 0.05f});
    t.push_back({"model.decoder.embed_positions.weight", {kTargets, kD}, 0.02f, 0.f});
    for (int l = 0; l < kLayers; ++l) {
        const std::string p = "model.decoder.layers." + std::to_string(l) + ".";
        attention(p + "self_attn.");
        norm(p + "self_attn_layer_norm");
        attention(p + "encoder_attn.");
        norm(p + "encoder_attn_layer_norm");
        mlp(p);
    }
    norm("model.decoder.layer_norm");
    return t;
}

// Streams an F32 checkpoint of the small model's shapes, as the hub stores it,
// without holding it in memory (that would spoil the peak-memory figure).
size_t writeSmallModel(const fs::path &folder)
{
    fs::create_directories(folder);
    const auto tensors = smallModelTensors();
    nlohmann::json header = nlohmann::json::object();
    size_t offset = 0;
    for (const auto &t : tensors) {
        const size_t bytes = size_t(std::accumulate(t.shape.begin(), t.shape.end(), int64_t(1), std::multiplies<>())) * 4;
        header[t.name] = {{"dtype", "F32"}, {"shape", t.shape}, {"data_offsets", {offset, offset + bytes}}};
        offset += bytes;
    }
    const std::string text = header.dump();
    std::ofstream out(folder / "model.safetensors", std::ios::binary | std::ios::trunc);
    uint64_t length = text.size();
    out.write(reinterpret_cast<const char *>(&length), 8);
    out.write(text.data(), long(text.size()));
    uint32_t state = 12345;
    std::vector<float> chunk;
    for (const auto &t : tensors) {
        size_t count = size_t(std::accumulate(t.shape.begin(), t.shape.end(), int64_t(1), std::multiplies<>()));
        int64_t index = 0;
        while (count > 0) {
            chunk.resize(std::min<size_t>(count, 1 << 20));
            for (float &v : chunk) {
                state ^= state << 13, state ^= state >> 17, state ^= state << 5;
                const float scale = t.laterFrom >= 0 && index++ >= t.laterFrom ? t.laterScale : t.scale;
                v = t.offset + scale * (float(state) / 2147483648.f - 1.f) * 1.7f;
            }
            out.write(reinterpret_cast<const char *>(chunk.data()), long(chunk.size() * 4));
            count -= chunk.size();
        }
    }

    nlohmann::json config = {{"model_type", "whisper"}, {"d_model", kD}, {"encoder_layers", kLayers},
                             {"decoder_layers", kLayers}, {"encoder_attention_heads", 12},
                             {"decoder_attention_heads", 12}, {"encoder_ffn_dim", kFfn}, {"decoder_ffn_dim", kFfn},
                             {"num_mel_bins", kMels}, {"vocab_size", kVocab}, {"max_source_positions", kSources},
                             {"max_target_positions", kTargets}, {"activation_function", "gelu"}};
    std::ofstream(folder / "config.json") << config.dump();
    // The real token-id layout: 50257 text tokens, then the control, language and timestamp tokens.
    nlohmann::json vocab = nlohmann::json::object();
    for (int b = 0; b < 256; ++b) {
        int extra = 0;
        for (int c = 0; c < b; ++c)
            if (!((c >= '!' && c <= '~') || (c >= 0xa1 && c <= 0xac) || (c >= 0xae && c <= 0xff)))
                ++extra;
        const bool printable = (b >= '!' && b <= '~') || (b >= 0xa1 && b <= 0xac) || (b >= 0xae && b <= 0xff);
        const uint32_t cp = printable ? uint32_t(b) : uint32_t(256 + extra);
        std::string s;
        if (cp < 0x80) {
            s += char(cp);
        } else {
            s += char(0xc0 | (cp >> 6));
            s += char(0x80 | (cp & 0x3f));
        }
        vocab[s] = b;
    }
    for (int id = 256; id < kFirstSpecialToken; ++id)
        vocab["t" + std::to_string(id)] = id;
    nlohmann::json added = nlohmann::json::array();
    int id = kFirstSpecialToken;
    const auto add = [&](const std::string &s) { added.push_back({{"id", id++}, {"content", s}, {"special", true}}); };
    add("<|endoftext|>");
    add("<|startoftranscript|>");
    add("<|en|>");
    for (int l = 1; l < 99; ++l)
        add("<|l" + std::to_string(l) + "|>");
    for (const char *c : {"<|translate|>", "<|transcribe|>", "<|startoflm|>", "<|startofprev|>", "<|nospeech|>",
                          "<|notimestamps|>"})
        add(c);
    for (int i = 0; i <= 1500; ++i) {
        char s[32];
        std::snprintf(s, sizeof s, "<|%.2f|>", i * 0.02);
        add(s);
    }
    nlohmann::json tokenizer = {{"added_tokens", added},
                                {"model", {{"type", "BPE"}, {"vocab", vocab}, {"merges", nlohmann::json::array()}}}};
    std::ofstream(folder / "tokenizer.json") << tokenizer.dump();
    return offset;
}

double peakRssBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) * 1024.0;
}

// Speech-like sound at 16 kHz: two gliding tones that rise and fall like
// syllables over a little noise, the same every run.
std::vector<float> syntheticAudio(size_t samples)
{
    std::vector<float> audio(samples);
    uint32_t state = 99;
    for (size_t i = 0; i < samples; ++i) {
        const double t = double(i) / whisper::MelFrontEnd::kSampleRate;
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        const double syllable = 0.5 + 0.5 * std::sin(2 * M_PI * 3.1 * t);
        const double voice = std::sin(2 * M_PI * (180 + 40 * std::sin(0.7 * t)) * t) +
                             0.5 * std::sin(2 * M_PI * (900 + 300 * std::sin(0.3 * t)) * t);
        audio[i] = float(0.2 * syllable * voice + 0.01 * (double(state) / 4294967296.0 - 0.5));
    }
    return audio;
}

// 16-bit mono PCM at 16 kHz, the form whisper-cli reads.
void writeWav(const fs::path &path, const std::vector<float> &audio)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char *>(&v), 4); };
    const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char *>(&v), 2); };
    const uint32_t bytes = uint32_t(audio.size() * 2);
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16), u16(1), u16(1), u32(whisper::MelFrontEnd::kSampleRate), u32(whisper::MelFrontEnd::kSampleRate * 2);
    u16(2), u16(16);
    out.write("data", 4);
    u32(bytes);
    for (float v : audio)
        u16(uint16_t(int16_t(std::lrint(std::clamp(v, -1.f, 1.f) * 32767.f))));
}

struct World {
    fs::path folder;
    size_t fileWeightBytes = 0;
    std::unique_ptr<ml::ThreadPool> pool;
    std::shared_ptr<const whisper::WhisperModel> model;
    std::vector<float> audio; // one 30 s window
    std::vector<float> mel;
    double rssBeforeLoad = 0;

    World()
    {
        folder = fs::temp_directory_path() / ("quillora-bench-whisper-" + std::to_string(::getpid()));
        fileWeightBytes = writeSmallModel(folder);
        pool = std::make_unique<ml::ThreadPool>(options.threads);
        rssBeforeLoad = peakRssBytes();
        auto loaded = whisper::WhisperModel::loadFolder(folder.string());
        if (!loaded) {
            std::fprintf(stderr, "model load failed: %s\n", loaded.error().message.c_str());
            std::abort();
        }
        model = loaded.value();
        audio = syntheticAudio(whisper::MelFrontEnd::kWindowSamples);
        mel = model->melFrontEnd().compute(audio, *pool);
    }

    // whisper.cpp on these weights, converted on first use.
    bench::WhisperCppPeer &peer()
    {
        if (!m_peer)
            m_peer = std::make_unique<bench::WhisperCppPeer>(folder.string());
        return *m_peer;
    }
    ~World()
    {
        model.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

private:
    std::unique_ptr<bench::WhisperCppPeer> m_peer;
};

World &world()
{
    static World w;
    return w;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : (n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]));
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// OpenBLAS sgemm throughput at the encoder's MLP shape, measured now, for the
// products compared with it. OpenBLAS runs the kernel of OPENBLAS_CORETYPE
// (which test environments pin to Haswell), so it is no floor.
double openBlasFlopsNow()
{
    const size_t m = 1500, k = 768, n = 3072;
    static std::vector<float> a(m * k, 0.5f), b(n * k, 0.25f), c(m * n);
    ml::sgemm(false, true, m, n, k, 1.f, a.data(), k, b.data(), k, 0.f, c.data(), n);
    const int rounds = 3;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        ml::sgemm(false, true, m, n, k, 1.f, a.data(), k, b.data(), k, 0.f, c.data(), n);
    return 2.0 * m * n * k * rounds / secondsSince(start);
}

// OpenBLAS's threads spin, yielding, for a while after each call (about 0.1 s);
// a kernel timed right after one shares the cores with them. The engine makes
// no BLAS call, so what is timed beside OpenBLAS waits for them to sleep.
void letBlasThreadsSleep()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

std::string openBlasLabel()
{
    return std::string("OpenBLAS ") + openblas_get_corename() + " kernel";
}

// A plain PyTorch CPU encoder of the same shapes and thread count, when
// Debian's python3-torch is there; its median seconds per window, or 0.
double torchEncoderSeconds(size_t threads)
{
    const std::string command = std::string("/usr/bin/python3 ") + QUILLORA_TORCH_ENCODER + " --threads " +
                                std::to_string(threads) + " --rounds 3 2>/dev/null";
    FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return 0;
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    const int status = ::pclose(pipe);
    return read && status == 0 ? std::atof(line) : 0.0;
}

std::string formatted(const char *format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The median of the pairs' ratios as a counter, or the reason there are none as a label.
void reportPeer(benchmark::State &state, bench::WhisperCppPeer &peer, const char *counter,
                const bench::PeerPairs &pairs, std::string &label)
{
    if (!peer.usable()) {
        label += "; " + peer.skipLabel();
    } else if (pairs.ratios().empty()) {
        label += "; " + pairs.missing();
    } else {
        state.counters[counter] = median(pairs.ratios());
        state.counters["pairs"] = double(pairs.ratios().size());
        label += "; beside " + peer.label();
    }
    if (pairs.skipped() > 0)
        state.counters["skipped_pairs"] = double(pairs.skipped());
}

double encoderFlops()
{
    const double t = kSources, d = kD;
    const double perLayer = 2.0 * t * d * d * 4 + 2.0 * t * d * kFfn * 2 + 4.0 * t * t * d;
    const double convs = 2.0 * 3000 * (kMels * 3) * d + 2.0 * t * (d * 3) * d;
    return perLayer * kLayers + convs;
}

// The front end of one 30 s window, then its encoder right after it, as a
// transcription runs them: whatever the front end leaves running shares the
// encoder's cores. The encoder's time includes the cross-attention keys and
// values every decoder layer takes from it.
void BM_EncoderWindow(benchmark::State &state)
{
    World &w = world();
    whisper::WhisperSession session(w.model, *w.pool);
    const size_t stride = w.mel.size() / kMels;
    session.encodeWindow(w.mel.data(), stride, 0);
    bench::WhisperCppPeer &peer = w.peer();
    std::vector<double> seconds, melSeconds, floors, shares;
    bench::PeerPairs pairs("encoder", w.pool->size(), options.quietWaitSeconds);
    for (auto _ : state) {
        const bool pair = peer.usable() && pairs.next();
        const double floor = bench::peakFmaFlops(*w.pool);
        const auto start = std::chrono::steady_clock::now();
        const std::vector<float> mel = w.model->melFrontEnd().compute(w.audio, *w.pool);
        const auto encoderStart = std::chrono::steady_clock::now();
        const auto &out = session.encodeWindow(mel.data(), mel.size() / kMels, 0);
        benchmark::DoNotOptimize(out.data());
        const double elapsed = secondsSince(encoderStart);
        state.SetIterationTime(elapsed);
        seconds.push_back(elapsed);
        melSeconds.push_back(std::chrono::duration<double>(encoderStart - start).count());
        floors.push_back(floor);
        shares.push_back(encoderFlops() / elapsed / floor);
        if (!pair)
            continue;
        state.PauseTiming();
        if (const auto theirs = peer.bench(w.pool->size()))
            pairs.record(formatted("%.3f s", elapsed), formatted("%.3f s", theirs->encodeSeconds),
                         theirs->encodeSeconds / elapsed);
        state.ResumeTiming();
    }
    state.counters["GFLOP_per_window"] = encoderFlops() / 1e9;
    state.counters["median_s"] = median(seconds);
    state.counters["median_mel_s"] = median(melSeconds);
    state.counters["median_floor_GFLOP_per_s"] = median(floors) / 1e9;
    state.counters["median_share_of_floor"] = median(shares);
    state.counters["threads"] = double(w.pool->size());
    std::string label = std::string("encoder and floor on ") + ml::isaName(ml::widestIsa());
    const double torch = torchEncoderSeconds(w.pool->size());
    if (torch > 0) {
        state.counters["torch_median_s"] = torch;
        state.counters["speedup_over_torch"] = torch / median(seconds);
    } else {
        label += "; PyTorch encoder: skipped (python3-torch not installed)";
    }
    reportPeer(state, peer, "median_speedup_over_peer", pairs, label);
    state.SetLabel(label);
}

// Weight bytes one decoder step reads: every decoder matrix except the cross
// keys/values projections (used once per window), the vocabulary projection,
// plus the cached cross keys and values (F16) and a short self-attention cache.
double decoderBytesPerToken(const whisper::WhisperModel &model, size_t context)
{
    double bytes = double(model.tokenEmbedding.byteSize());
    for (const auto &layer : model.decoderLayers) {
        const auto &s = layer.selfAttention;
        const auto &x = layer.crossAttention;
        bytes += double(s.qkv.byteSize() + s.out.byteSize());
        bytes += double(x.q.byteSize() + x.out.byteSize());
        bytes += double(layer.mlp.fc1.byteSize() + layer.mlp.fc2.byteSize());
        bytes += 2.0 * kSources * kD * 2;  // cross keys and values, F16
        bytes += 2.0 * double(context) * kD * 4; // self keys and values, F32
    }
    return bytes;
}

// One-token steps at positions 0 … 255 after one encoded window, the steps
// whisper-bench times.
void BM_DecoderStep(benchmark::State &state)
{
    World &w = world();
    whisper::WhisperSession session(w.model, *w.pool);
    session.encodeWindow(w.mel.data(), w.mel.size() / kMels, 0);
    whisper::Decoder &decoder = session.decoder();
    const size_t zero = 0;
    const size_t steps = 256;
    const double bytes = decoderBytesPerToken(*w.model, steps / 2);
    bench::WhisperCppPeer &peer = w.peer();
    std::vector<double> rates, bounds, shares, bandwidths;
    bench::PeerPairs pairs("decoder", w.pool->size(), options.quietWaitSeconds);
    for (auto _ : state) {
        const bool pair = peer.usable() && pairs.next();
        const double bandwidth = bench::streamingReadBytesPerSecond(*w.pool);
        decoder.reset();
        const int token = 0;
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < steps; ++i) {
            const auto &logits = decoder.forward(std::span(&token, 1), std::span(&zero, 1));
            benchmark::DoNotOptimize(logits.data());
        }
        const double elapsed = secondsSince(start);
        state.SetIterationTime(elapsed);
        rates.push_back(double(steps) / elapsed);
        bounds.push_back(bandwidth / bytes);
        shares.push_back(rates.back() / bounds.back());
        bandwidths.push_back(bandwidth);
        if (!pair)
            continue;
        state.PauseTiming();
        if (const auto theirs = peer.bench(w.pool->size()))
            pairs.record(formatted("%.1f tokens/s", rates.back()),
                         formatted("%.1f tokens/s", theirs->decodeTokensPerSecond),
                         rates.back() / theirs->decodeTokensPerSecond);
        state.ResumeTiming();
    }
    state.counters["median_tokens_per_s"] = median(rates);
    state.counters["median_bound_tokens_per_s"] = median(bounds);
    state.counters["median_share_of_bound"] = median(shares);
    state.counters["median_read_GB_per_s"] = median(bandwidths) / 1e9;
    state.counters["MB_per_token"] = bytes / 1e6;
    state.counters["weights"] = w.model->tokenEmbedding.dtype() == ml::DType::F16 ? 16 : 32;
    state.counters["threads"] = double(w.pool->size());
    std::string label = std::string("decoder and read on ") + ml::isaName(ml::widestIsa());
    reportPeer(state, peer, "median_speedup_over_peer", pairs, label);
    state.SetLabel(label);
}

// What the hub's F32 checkpoint costs a decoder step when its matrices are
// kept as stored rather than narrowed to F16 at load (the engine's default):
// the 256 steps of BM_DecoderStep on each copy of the weights in turn, and the
// largest difference between their logits at every 32nd step, beside the
// logits' own largest magnitude (the F16 copy's encoder output differs too).
void BM_DecoderStepStoredF32(benchmark::State &state)
{
    World &w = world();
    auto loaded = whisper::WhisperModel::loadFolder(w.folder.string(), whisper::MatrixPrecision::Stored);
    if (!loaded) {
        state.SkipWithError("the F32 copy did not load");
        return;
    }
    const std::shared_ptr<const whisper::WhisperModel> stored = loaded.value();
    struct Copy {
        std::unique_ptr<whisper::WhisperSession> session;
        double bytes;
        std::vector<double> rates, shares;
    };
    constexpr size_t kSteps = 256, kCompareEvery = 32;
    Copy copies[] = {
        {std::make_unique<whisper::WhisperSession>(w.model, *w.pool), decoderBytesPerToken(*w.model, kSteps / 2), {}, {}},
        {std::make_unique<whisper::WhisperSession>(stored, *w.pool), decoderBytesPerToken(*stored, kSteps / 2), {}, {}}};
    for (Copy &copy : copies)
        copy.session->encodeWindow(w.mel.data(), w.mel.size() / kMels, 0);
    std::vector<std::vector<float>> halfLogits(kSteps / kCompareEvery);
    double difference = 0, magnitude = 0;
    for (auto _ : state) {
        const double bandwidth = bench::streamingReadBytesPerSecond(*w.pool);
        for (size_t c = 0; c < 2; ++c) {
            whisper::Decoder &decoder = copies[c].session->decoder();
            decoder.reset();
            const int token = 0;
            const size_t zero = 0;
            auto start = std::chrono::steady_clock::now();
            for (size_t i = 0; i < kSteps; ++i) {
                const auto &logits = decoder.forward(std::span(&token, 1), std::span(&zero, 1));
                if (i % kCompareEvery != 0)
                    continue;
                // Outside the figure's time: a copy of the F16 logits, or the comparison with them.
                const auto aside = std::chrono::steady_clock::now();
                std::vector<float> &half = halfLogits[i / kCompareEvery];
                if (c == 0) {
                    half.assign(logits.begin(), logits.end());
                } else {
                    for (size_t v = 0; v < logits.size(); ++v) {
                        difference = std::max(difference, double(std::fabs(logits[v] - half[v])));
                        magnitude = std::max(magnitude, double(std::fabs(half[v])));
                    }
                }
                start += std::chrono::steady_clock::now() - aside;
            }
            copies[c].rates.push_back(double(kSteps) / secondsSince(start));
            copies[c].shares.push_back(copies[c].rates.back() * copies[c].bytes / bandwidth);
        }
        state.SetIterationTime(double(kSteps) / copies[1].rates.back());
    }
    state.counters["f16_tokens_per_s"] = median(copies[0].rates);
    state.counters["f32_tokens_per_s"] = median(copies[1].rates);
    state.counters["f32_over_f16"] = median(copies[1].rates) / median(copies[0].rates);
    state.counters["f16_share_of_bound"] = median(copies[0].shares);
    state.counters["f32_share_of_bound"] = median(copies[1].shares);
    state.counters["f32_MB_per_token"] = copies[1].bytes / 1e6;
    state.counters["max_logit_difference"] = difference;
    state.counters["max_logit_magnitude"] = magnitude;
    state.counters["threads"] = double(w.pool->size());
    state.SetLabel(std::string("decoder and read on ") + ml::isaName(ml::widestIsa()));
}

// Greedy decoding with timestamps, as whisper-cli runs it in WhisperCppPeer.
whisper::DecodingOptions greedyWithTimestamps()
{
    whisper::DecodingOptions options;
    options.language = "en";
    options.temperatureFallbackCount = 0;
    options.maxInitialTimestamp = 1.0f;
    options.suppressBlank = true;
    options.skipSpecialTokens = true;
    options.sampleLength = 220; // whisper.cpp's longest window (half its text context, less 4)
    return options;
}

std::string joinedText(const whisper::TranscriptionOutput &output)
{
    std::string text;
    for (const auto &segment : output.segments)
        text += segment.text;
    return text;
}

// Both engines detect the language of the same 30 s window: the front end, the
// encoder, the cross-attention keys and values and one decoder step all go into
// that probability, so on the same weights the two agree to F16 rounding. As
// whisper.cpp does, the softmax runs over 100 tokens after
// <|startoftranscript|> (one past the small model's 99 languages).
void BM_SameWeightsBesidePeer(benchmark::State &state)
{
    World &w = world();
    bench::WhisperCppPeer &peer = w.peer();
    whisper::WhisperSession session(w.model, *w.pool);
    const fs::path wav = w.folder / "window.wav";
    writeWav(wav, w.audio);
    constexpr size_t kPeerLanguages = 100;
    double ours = 0, theirs = 0;
    size_t ourLanguage = 0;
    std::string theirLanguage;
    for (auto _ : state) {
        // Read back as the peer reads it: the WAV's 16-bit samples.
        const auto samples = MediaDecoder::decodeAll(QString::fromStdString(wav.string()));
        if (!samples) {
            state.SkipWithError("our decoder could not read the window's WAV");
            return;
        }
        const std::vector<float> mel = w.model->melFrontEnd().compute(*samples, *w.pool);
        session.encodeWindow(mel.data(), mel.size() / kMels, 0);
        whisper::Decoder &decoder = session.decoder();
        decoder.reset();
        const int sot = w.model->tokenizer().special().startOfTranscript;
        const size_t row = 0;
        const auto &logits = decoder.forward(std::span(&sot, 1), std::span(&row, 1));
        std::vector<float> languages(logits.begin() + sot + 1, logits.begin() + sot + 1 + kPeerLanguages);
        ml::softmaxRows(languages.data(), 1, languages.size());
        ourLanguage = size_t(std::max_element(languages.begin(), languages.end()) - languages.begin());
        ours = languages[ourLanguage];
        if (!peer.usable())
            continue;
        if (const auto detected = peer.detectLanguage(wav.string(), w.pool->size())) {
            theirs = detected->probability;
            theirLanguage = detected->code;
        }
    }
    state.counters["our_probability"] = ours;
    std::string label = "ours: language " + std::to_string(ourLanguage);
    if (peer.usable()) {
        state.counters["peer_probability"] = theirs;
        state.counters["relative_difference"] = std::fabs(ours - theirs) / theirs;
        label += ", peer: " + theirLanguage + " (" + peer.label() + ")";
    } else {
        label += "; " + peer.skipLabel();
    }
    state.SetLabel(label);
}

// Ten minutes of audio from a WAV file to timed segments, as the application
// runs a transcription (decode, mel, encoder, greedy decoding with
// timestamps), beside whisper-cli on the same file, model and threads.
void BM_TranscribeFileBesidePeer(benchmark::State &state)
{
    World &w = world();
    bench::WhisperCppPeer &peer = w.peer();
    constexpr size_t kSeconds = 600;
    const fs::path wav = w.folder / "ten-minutes.wav";
    writeWav(wav, syntheticAudio(kSeconds * whisper::MelFrontEnd::kSampleRate));
    whisper::WhisperSession session(w.model, *w.pool);
    std::vector<double> seconds, shares;
    double segments = 0, chars = 0, peerSteps = 0, peerChars = 0;
    bench::PeerPairs pairs("transcription", w.pool->size(), options.quietWaitSeconds);
    for (auto _ : state) {
        const bool pair = peer.usable() && pairs.next();
        const auto start = std::chrono::steady_clock::now();
        const auto samples = MediaDecoder::decodeAll(QString::fromStdString(wav.string()));
        if (!samples) {
            state.SkipWithError("our decoder could not read the WAV");
            break;
        }
        const auto output = session.transcribe(*samples, greedyWithTimestamps());
        const double elapsed = secondsSince(start);
        state.SetIterationTime(elapsed);
        seconds.push_back(elapsed);
        if (output) {
            segments = double(output->segments.size());
            chars = double(joinedText(*output).size());
        }
        if (!pair)
            continue;
        state.PauseTiming();
        if (const auto theirs = peer.transcribe(wav.string(), w.pool->size(), "en")) {
            shares.push_back(elapsed / theirs->seconds);
            peerSteps = theirs->decodeSteps;
            peerChars = double(theirs->text.size());
            pairs.record(formatted("%.1f s", elapsed), formatted("%.1f s", theirs->seconds),
                         theirs->seconds / elapsed);
        }
        state.ResumeTiming();
    }
    state.counters["median_s"] = median(seconds);
    state.counters["realtime_factor"] = median(seconds) / double(kSeconds);
    state.counters["segments"] = segments;
    state.counters["text_chars"] = chars;
    state.counters["threads"] = double(w.pool->size());
    std::string label = std::string("on ") + ml::isaName(ml::widestIsa());
    if (!shares.empty()) {
        // The target is stated as our time over theirs.
        state.counters["median_time_over_peer"] = median(shares);
        state.counters["peer_decoder_steps"] = peerSteps;
        state.counters["peer_text_chars"] = peerChars;
        state.counters["pairs"] = double(shares.size());
        label += "; beside " + peer.label();
    } else {
        label += "; " + (peer.usable() ? pairs.missing() : peer.skipLabel());
    }
    if (pairs.skipped() > 0)
        state.counters["skipped_pairs"] = double(pairs.skipped());
    state.SetLabel(label);
}

void BM_PeakMemory(benchmark::State &state)
{
    World &w = world();
    for (auto _ : state) {
        // A whole transcription of one window, to include every buffer a run allocates.
        whisper::WhisperSession session(w.model, *w.pool);
        whisper::DecodingOptions options;
        options.language = "en";
        options.sampleLength = 16;
        options.temperatureFallbackCount = 0;
        std::vector<float> audio(whisper::MelFrontEnd::kWindowSamples, 0.f);
        benchmark::DoNotOptimize(session.transcribe(audio, options).ok());
    }
    state.counters["weights_file_MB"] = double(w.fileWeightBytes) / 1e6;
    state.counters["weights_in_memory_MB"] = double(w.model->weightBytes()) / 1e6;
    state.counters["peak_rss_MB"] = peakRssBytes() / 1e6;
    state.counters["peak_over_file_weights"] = peakRssBytes() / double(w.fileWeightBytes);
    state.counters["peak_over_weights_in_memory"] = peakRssBytes() / double(w.model->weightBytes());
}

// An encoder MLP product (F16 weights, bias) through each pool kernel this CPU
// has, with the weights in its panel order as the encoder holds them (and, for
// the widest tile, row-major too: `_plain`), and through OpenBLAS (`linear`,
// then GELU: the form without our kernels), in turn within each iteration, so
// all of them see the same load. GFLOP/s are medians; the floor is the peak FMA
// rate of the widest vector unit, and OpenBLAS's F32 sgemm of fc1 without
// widening or epilogue (fc2 has as many FLOPs) is shown beside. The first argument is the
// pool's thread count (0: every core, or --threads, which OpenBLAS takes too). The
// second is the product: 0 fc1 (1500 × 768 → 3072, then GELU), 1 fc2
// (1500 × 3072 → 768).
void BM_EncoderMlpProduct(benchmark::State &state)
{
    const bool fc1 = state.range(1) == 0;
    const size_t m = kSources, k = fc1 ? kD : kFfn, n = fc1 ? kFfn : kD;
    const ml::Activation activation = fc1 ? ml::Activation::Gelu : ml::Activation::None;
    ml::ThreadPool pool(state.range(0) == 0 ? options.threads : size_t(state.range(0)));
    ml::Tensor wide(ml::DType::F32, {int64_t(n), int64_t(k)});
    for (size_t i = 0; i < n * k; ++i)
        wide.f32()[i] = 0.03f * std::sin(float(i) * 0.37f);
    const ml::Tensor weight = ml::Tensor::convertedFrom(wide.view(), ml::DType::F16);
    std::vector<float> x(m * k), bias(n, 0.01f), out(m * n);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::cos(float(i) * 0.11f);
    struct Kernel {
        const char *counter;
        ml::Isa isa;
        ml::PoolWeights weights; // empty: `weight` row-major
        std::vector<double> flops;
    };
    std::vector<Kernel> kernels;
    const auto copy = [&] { return ml::Tensor::convertedFrom(weight.view(), weight.dtype()); };
    for (const ml::Isa isa : {ml::Isa::Avx512, ml::Isa::Avx2, ml::Isa::Generic})
        if (ml::cpuHas(isa))
            kernels.push_back({isa == ml::Isa::Avx512 ? "avx512_GFLOP_per_s"
                               : isa == ml::Isa::Avx2 ? "avx2_GFLOP_per_s"
                                                      : "openblas_GFLOP_per_s",
                               isa, ml::PoolWeights(copy(), isa), {}});
    if (ml::widestIsa() != ml::Isa::Generic)
        kernels.push_back({ml::widestIsa() == ml::Isa::Avx512 ? "avx512_plain_GFLOP_per_s" : "avx2_plain_GFLOP_per_s",
                           ml::widestIsa(), ml::PoolWeights(), {}});
    const double flop = 2.0 * m * n * k;
    const auto run = [&](const Kernel &kernel) {
        if (kernel.weights.empty())
            ml::linearOnPool(x.data(), m, k, weight.view(), bias.data(), out.data(), pool, ml::Accumulate::No,
                             activation, kernel.isa);
        else
            ml::linearOnPool(x.data(), m, kernel.weights, bias.data(), out.data(), pool, ml::Accumulate::No,
                             activation);
        benchmark::DoNotOptimize(out.data());
    };
    for (const Kernel &kernel : kernels)
        run(kernel);
    std::vector<double> floors, sgemm;
    size_t first = 0; // each iteration starts with the next kernel: none always runs first after the pause
    for (auto _ : state) {
        letBlasThreadsSleep();
        floors.push_back(bench::peakFmaFlops(pool));
        for (size_t i = 0; i < kernels.size(); ++i) {
            Kernel &kernel = kernels[(first + i) % kernels.size()];
            const auto start = std::chrono::steady_clock::now();
            run(kernel);
            kernel.flops.push_back(flop / secondsSince(start));
        }
        ++first;
        sgemm.push_back(openBlasFlopsNow());
    }
    for (const Kernel &kernel : kernels)
        state.counters[kernel.counter] = median(kernel.flops) / 1e9;
    state.counters["fma_floor_GFLOP_per_s"] = median(floors) / 1e9;
    state.counters["sgemm_f32_GFLOP_per_s"] = median(sgemm) / 1e9;
    state.counters["threads"] = double(pool.size());
    state.SetLabel(std::string("floor on ") + ml::isaName(ml::widestIsa()) + "; " + openBlasLabel());
}

// The figures beside the peer take --pairs pairs (default 5, the
// transcription 3), so a long comparison can run a pair at a time.
void registerBenchmarks()
{
    benchmark::RegisterBenchmark("BM_PeakMemory", BM_PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_EncoderWindow", BM_EncoderWindow)
        ->Iterations(options.pairsOr(5))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_DecoderStep", BM_DecoderStep)
        ->Iterations(options.pairsOr(5))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_DecoderStepStoredF32", BM_DecoderStepStoredF32)
        ->Iterations(3)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_EncoderMlpProduct", BM_EncoderMlpProduct)
        ->ArgsProduct({{0, 1}, {0, 1}})
        ->Iterations(9)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SameWeightsBesidePeer", BM_SameWeightsBesidePeer)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_TranscribeFileBesidePeer", BM_TranscribeFileBesidePeer)
        ->Iterations(options.pairsOr(3))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv)
{
    options = bench::takeEngineOptions(argc, argv);
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
