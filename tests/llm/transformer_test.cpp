#include "tinymodel.h"

#include <llm/localmodel.h>
#include <llm/transformer.h>

#include <support/temphome.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>

namespace quillora {
namespace {

class TransformerTest : public test::TempHomeTest {
protected:
    // Writes a tiny model of `spec` and loads it with two worker threads.
    std::shared_ptr<LocalModel> given(const test::TinyModelSpec &spec, const std::string &name = "model")
    {
        const std::string folder = home.path().toStdString() + "/" + name;
        test::writeTinyModel(folder, spec);
        auto model = LocalModel::load(folder, {}, 2);
        EXPECT_TRUE(model.ok()) << model.error().message;
        m_folders[model.ok() ? model->get() : nullptr] = folder;
        return model.ok() ? *model : nullptr;
    }

    std::string folderOf(const std::shared_ptr<LocalModel> &model) { return m_folders[model.get()]; }

    static std::vector<float> logitsAfter(const LocalModel &model, const std::vector<int> &tokens,
                                          DecodeKernel kernel = DecodeKernel::Float)
    {
        KvCache cache = model.transformer().makeCache();
        ForwardBuffers buffers;
        std::vector<float> logits(model.transformer().vocabularyRows());
        model.transformer().forward(tokens, cache, logits.data(), buffers, model.pool(), kernel);
        return logits;
    }

    static float largestMagnitude(const std::vector<float> &values)
    {
        float largest = 0;
        for (float v : values)
            largest = std::max(largest, std::fabs(v));
        return largest;
    }

    std::map<const LocalModel *, std::string> m_folders;
};

const std::vector<int> kTokens = {275, 72, 105, 32, 258, 268, 100, 101, 33, 10, 274, 5, 200};

test::TinyModelSpec llamaSpec()
{
    return {};
}

test::TinyModelSpec qwenSpec()
{
    test::TinyModelSpec spec;
    spec.family = ModelFamily::Qwen2;
    spec.tied = false;
    spec.scaleType = ml::DType::BF16;
    spec.heads = 4;
    spec.kvHeads = 1;
    spec.headDim = 32;
    spec.hidden = 128;
    spec.intermediate = 192;
    spec.groupSize = 64;
    spec.seed = 5;
    return spec;
}

TEST_F(TransformerTest, cachedDecodingEqualsFullRecomputation)
{
    for (const auto &spec : {llamaSpec(), qwenSpec()}) {
        SCOPED_TRACE(spec.family == ModelFamily::Llama ? "llama" : "qwen");
        auto model = given(spec, spec.family == ModelFamily::Llama ? "llama" : "qwen");
        ASSERT_TRUE(model);
        // GIVEN a cache fed one token at a time (the decoding path)
        KvCache cache = model->transformer().makeCache();
        ForwardBuffers buffers;
        std::vector<float> stepped(model->transformer().vocabularyRows());
        for (size_t t = 0; t < kTokens.size(); ++t) {
            const int token[] = {kTokens[t]};
            model->transformer().forward(token, cache, stepped.data(), buffers, model->pool(), DecodeKernel::Float);
            // THEN each step equals running the whole prefix from an empty cache
            // (one pass through the prompt path once the prefix is long enough)
            const std::vector<int> prefix(kTokens.begin(), kTokens.begin() + std::ptrdiff_t(t) + 1);
            const auto full = logitsAfter(*model, prefix);
            const float tolerance = 1e-4f * (1 + largestMagnitude(full));
            for (size_t i = 0; i < full.size(); ++i)
                ASSERT_NEAR(stepped[i], full[i], tolerance) << "step " << t << " logit " << i;
        }
        EXPECT_EQ(cache.length(), kTokens.size());

        // A prompt split into prefill steps gives the same logits as one pass.
        KvCache split = model->transformer().makeCache();
        std::vector<float> chunked(stepped.size());
        const std::span<const int> all(kTokens);
        model->transformer().forward(all.first(7), split, chunked.data(), buffers, model->pool(), DecodeKernel::Float);
        model->transformer().forward(all.subspan(7), split, chunked.data(), buffers, model->pool(),
                                     DecodeKernel::Float);
        for (size_t i = 0; i < chunked.size(); ++i)
            ASSERT_NEAR(chunked[i], stepped[i], 1e-4f * (1 + largestMagnitude(stepped)));
    }
}

TEST_F(TransformerTest, int8DecodingStaysCloseToFloat)
{
    auto model = given(llamaSpec());
    ASSERT_TRUE(model);
    for (size_t n = 1; n <= 3; ++n) {
        const std::vector<int> prefix(kTokens.begin(), kTokens.begin() + std::ptrdiff_t(n));
        const auto exact = logitsAfter(*model, prefix, DecodeKernel::Float);
        const auto fast = logitsAfter(*model, prefix, DecodeKernel::Int8Activations);
        double error = 0, norm = 0;
        for (size_t i = 0; i < exact.size(); ++i) {
            error += (fast[i] - exact[i]) * (fast[i] - exact[i]);
            norm += exact[i] * exact[i];
        }
        // Rounding every activation vector to 16 bits per group in each of the 15
        // products of this two-layer toy moves its logits by about 1e-4 of their
        // size (8 bits moved them a few percent); a wrong kernel moves them by
        // their own size.
        EXPECT_LT(std::sqrt(error / norm), 1e-3) << n;
    }
}

// The test models of the accuracy checks: both layouts, tied and untied heads,
// F16 and BF16 scales, groups of 64 and 128.
std::vector<std::pair<const char *, test::TinyModelSpec>> accuracyModels()
{
    test::TinyModelSpec wideGroups = llamaSpec();
    wideGroups.groupSize = 128;
    wideGroups.hidden = 128;
    wideGroups.heads = 8; // attention output of 128 inputs: one group
    wideGroups.intermediate = 256;
    wideGroups.scaleType = ml::DType::BF16;
    wideGroups.seed = 9;
    return {{"llama", llamaSpec()}, {"qwen", qwenSpec()}, {"llama-g128", wideGroups}};
}

// A longer prompt than kTokens, over the byte tokens every test model has.
std::vector<int> longPrompt(size_t length)
{
    std::vector<int> tokens;
    uint32_t state = 12345;
    while (tokens.size() < length) {
        state = state * 1103515245u + 12345u;
        tokens.push_back(int((state >> 16) % 256));
    }
    return tokens;
}

size_t largestIndex(const std::vector<float> &values)
{
    return size_t(std::max_element(values.begin(), values.end()) - values.begin());
}

TEST_F(TransformerTest, int8DecodingKeepsTheFloatLogitsAndTopTokens)
{
    const std::vector<int> tokens = longPrompt(60);
    for (const auto &[name, spec] : accuracyModels()) {
        SCOPED_TRACE(name);
        auto model = given(spec, name);
        ASSERT_TRUE(model);
        // GIVEN the same tokens decoded one at a time through both paths
        KvCache exactCache = model->transformer().makeCache(), fastCache = model->transformer().makeCache();
        ForwardBuffers buffers;
        std::vector<float> exact(model->transformer().vocabularyRows()), fast(exact.size());
        double worst = 0;
        size_t agreeing = 0;
        for (int token : tokens) {
            const int step[] = {token};
            model->transformer().forward(step, exactCache, exact.data(), buffers, model->pool(), DecodeKernel::Float);
            model->transformer().forward(step, fastCache, fast.data(), buffers, model->pool(),
                                         DecodeKernel::Int8Activations);
            const auto [low, high] = std::minmax_element(exact.begin(), exact.end());
            float error = 0;
            for (size_t i = 0; i < exact.size(); ++i)
                error = std::max(error, std::fabs(fast[i] - exact[i]));
            worst = std::max(worst, double(error) / double(*high - *low));
            agreeing += largestIndex(fast) == largestIndex(exact);
        }
        // THEN the logits stay within 1 % of the float logits' range and pick the
        // same top token (measured: at most 0.014 %; 8-bit activations gave
        // 1.7-2.9 % and 54-57 of 60 top tokens, and a bias term multiplying the
        // unrounded input sums 5.3-5.4 %)
        EXPECT_LE(worst, 1e-2);
        EXPECT_GE(double(agreeing), 0.99 * double(tokens.size())) << agreeing << " of " << tokens.size();
    }
}

TEST_F(TransformerTest, eightBitActivationsKeepTheAccuracyMeasuredForThem)
{
    const std::vector<int> tokens = longPrompt(60);
    for (const auto &[name, spec] : accuracyModels()) {
        SCOPED_TRACE(name);
        auto model = given(spec, std::string("eight-") + name);
        ASSERT_TRUE(model);
        // GIVEN the same tokens decoded one at a time with float products, with
        // the default 16-bit activations and with the 8-bit opt-in
        const DecodeKernel kernels[] = {DecodeKernel::Float, DecodeKernel::Int8Activations,
                                        DecodeKernel::EightBitActivations};
        std::vector<KvCache> caches;
        for (size_t k = 0; k < 3; ++k)
            caches.push_back(model->transformer().makeCache());
        ForwardBuffers buffers;
        std::vector<std::vector<float>> logits(3, std::vector<float>(model->transformer().vocabularyRows()));
        double worst[3] = {}, agreeing[3] = {};
        for (int token : tokens) {
            const int step[] = {token};
            for (size_t k = 0; k < 3; ++k)
                model->transformer().forward(step, caches[k], logits[k].data(), buffers, model->pool(), kernels[k]);
            const auto [low, high] = std::minmax_element(logits[0].begin(), logits[0].end());
            for (size_t k = 1; k < 3; ++k) {
                float error = 0;
                for (size_t i = 0; i < logits[0].size(); ++i)
                    error = std::max(error, std::fabs(logits[k][i] - logits[0][i]));
                worst[k] = std::max(worst[k], double(error) / double(*high - *low));
                agreeing[k] += largestIndex(logits[k]) == largestIndex(logits[0]);
            }
        }
        for (size_t k = 1; k < 3; ++k) {
            const std::string key = std::string(name) + (k == 1 ? "_16_bit" : "_8_bit");
            RecordProperty(key + "_largest_error_of_range", std::to_string(worst[k]));
            RecordProperty(key + "_top_tokens_agreeing", std::to_string(int(agreeing[k])));
        }
        // THEN the 8-bit logits stay within what was measured for them (at most
        // 2.9 % of the float logits' range, 54 of 60 top tokens), and the
        // default's 16 bits stay far closer
        EXPECT_LE(worst[2], 0.05) << "16 bits: " << worst[1];
        EXPECT_GE(agreeing[2], 0.85 * double(tokens.size()));
        EXPECT_LT(worst[1] * 20, worst[2]);
    }
}

TEST_F(TransformerTest, aPromptFedInChunksOfAnySizeGivesTheOnePassLogits)
{
    const std::vector<int> prompt = longPrompt(40);
    for (const auto &[name, spec] : accuracyModels()) {
        SCOPED_TRACE(name);
        auto model = given(spec, std::string("chunks-") + name);
        ASSERT_TRUE(model);
        // GIVEN the next-token logits of the whole prompt in one pass (the default int8 path)
        const auto onePass = logitsAfter(*model, prompt, DecodeKernel::Int8Activations);
        // A chunk of a few tokens attends one token at a time, summing in
        // another order than the blocked attention over longer chunks; the next
        // product's 16-bit rounding of its inputs can turn that into a rounding
        // step (1/32639 of a group's largest input). The products themselves
        // match bit for bit (QuantizedMatrix.aChunkOfInputs...).
        const float tolerance = 1e-4f * (1 + largestMagnitude(onePass));
        // WHEN the prompt is fed in chunks of one size, the last one shorter
        for (const size_t chunk : {1u, 2u, 3u, 4u, 5u, 8u, 13u, 39u}) {
            SCOPED_TRACE(chunk);
            KvCache cache = model->transformer().makeCache();
            ForwardBuffers buffers;
            std::vector<float> chunked(onePass.size());
            const std::span<const int> all(prompt);
            for (size_t at = 0; at < all.size(); at += chunk)
                model->transformer().forward(all.subspan(at, std::min(chunk, all.size() - at)), cache, chunked.data(),
                                             buffers, model->pool(), DecodeKernel::Int8Activations);
            // THEN the same logits, so the same next token
            EXPECT_EQ(largestIndex(chunked), largestIndex(onePass));
            for (size_t i = 0; i < onePass.size(); ++i)
                ASSERT_NEAR(chunked[i], onePass[i], tolerance) << i;
        }
    }
}

// Runs the numpy reference on the written model; skips when python3 or numpy is missing.
std::optional<std::vector<double>> referenceLogits(const std::string &folder, const std::vector<int> &tokens)
{
    // Debian's interpreter, which python3-numpy installs into, even when another python3 comes first on PATH.
    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    std::string command = python + " '" QUILLORA_LOCALLLM_REFERENCE "' '" + folder + "'";
    for (int t : tokens)
        command += " " + std::to_string(t);
    command += " 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return std::nullopt;
    std::string output;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe.get()))
        output.append(buffer, n);
    try {
        return nlohmann::json::parse(output).get<std::vector<double>>();
    } catch (const nlohmann::json::exception &) {
        return std::nullopt;
    }
}

TEST_F(TransformerTest, matchesAnIndependentNumpyReference)
{
    test::TinyModelSpec withFloatModule = llamaSpec();
    withFloatModule.floatModules = {"model.layers.1.self_attn.q_proj"};
    withFloatModule.scaleType = ml::DType::BF16;
    withFloatModule.shards = 2;
    struct Case {
        const char *name;
        test::TinyModelSpec spec;
    };
    const Case cases[] = {
        {"llama, tied quantised embedding as output", llamaSpec()},
        {"qwen, q/k/v biases and its own lm_head", qwenSpec()},
        {"llama, one float module, two shards", withFloatModule},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto model = given(c.spec, std::string("ref-") + std::to_string(&c - cases));
        ASSERT_TRUE(model);
        const auto expected = referenceLogits(folderOf(model), kTokens);
        if (!expected)
            GTEST_SKIP() << "python3 with numpy is not available";
        const auto logits = logitsAfter(*model, kTokens);
        ASSERT_EQ(logits.size(), expected->size());
        double largest = 0;
        for (double v : *expected)
            largest = std::max(largest, std::fabs(v));
        ASSERT_GT(largest, 1e-3); // the model says something
        for (size_t i = 0; i < logits.size(); ++i)
            ASSERT_NEAR(logits[i], (*expected)[i], 2e-4 * (1 + largest)) << i;
    }
}

TEST(RopeFrequencies, llama3ScalingKeepsDividesOrBlendsByWavelength)
{
    // head dim 4: pair 0 turns at frequency 1, pair 1 at theta^-1/2, whose
    // wavelength 2π·sqrt(theta) is placed below, inside and above the band
    // [original/high, original/low] = [2048, 8192].
    const Llama3RopeScaling scaling{32.0, 1.0, 4.0, 8192.0};
    const auto thetaFor = [](double wavelength) { return std::pow(wavelength / (2 * std::numbers::pi), 2); };
    struct Case {
        const char *name;
        double wavelength, expectedRatio;
    };
    const Case cases[] = {
        {"short wavelengths keep their frequency", 1000.0, 1.0},
        {"long wavelengths are divided by the factor", 10000.0, 1.0 / 32},
        {"the band blends: s = (8192/4096 - 1)/3", 4096.0, (2.0 / 3) / 32 + 1.0 / 3},
        {"just above the lower edge", 2048.5, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const double theta = thetaFor(c.wavelength);
        const auto frequencies = ropeInverseFrequencies(4, theta, scaling);
        ASSERT_EQ(frequencies.size(), 2u);
        EXPECT_DOUBLE_EQ(frequencies[0], 1.0);
        const double plain = 1.0 / std::sqrt(theta);
        if (c.expectedRatio > 0)
            EXPECT_NEAR(frequencies[1] / plain, c.expectedRatio, 1e-12);
        else
            EXPECT_NEAR(frequencies[1] / plain, 1.0, 1e-3); // s ≈ 1: continuous at the edge
    }
    EXPECT_EQ(ropeInverseFrequencies(4, 10000.0, std::nullopt)[1], 0.01);
}

} // namespace
} // namespace quillora
