#pragma once

#include "llm/kvcache.h"
#include "llm/linearweight.h"
#include "llm/llmconfig.h"
#include "llm/llmerror.h"
#include "llm/weightarena.h"

#include <base/result.h>
#include <ml/kernels/attention.h>
#include <ml/safetensors.h>

#include <atomic>
#include <memory>
#include <span>
#include <vector>

namespace quillora {

namespace ml {
class ThreadPool;
}

// One generation's activations, sized for the longest step so far and reused.
struct ForwardBuffers {
    std::vector<float> hidden, normed, query, attention, projected, gate, up;
    std::vector<float> ropeCos, ropeSin; // [tokens, headDim / 2] for this step's positions
    LinearScratch linear;
    // One token's attention output and MLP activations, rounded for the next
    // product by the threads that make them.
    QuantizedActivations roundedAttention, roundedGated;
    ml::BlockedAttention promptAttention; // its copies of each head's keys and values
    // Per key head, the rows of its query, key and value heads not yet projected
    // in this layer: the thread that projects the last one runs its attention.
    std::vector<std::atomic<size_t>> pendingRows;
};

// The decoder-only transformer shared by Llama 3 and Qwen 2: pre-norm blocks of
// grouped-query attention with RoPE and a SwiGLU MLP. Holds the weight files
// (mapped) with views into them, and its quantised modules copied into a
// WeightArena; immutable after load, so several sessions may run on one
// instance, each with its own cache and buffers.
class Transformer {
public:
    static Result<Transformer, LlmError> load(const LlmConfig &config, ml::SafetensorsArchive archive);

    const LlmConfig &config() const { return m_config; }
    size_t vocabularyRows() const { return m_embedding.rows(); }
    // Bytes of every weight one decoding step reads (the embedding counts once).
    size_t weightBytes() const;
    KvCache makeCache() const;
    // The mapped weight files the model was loaded from.
    const ml::SafetensorsArchive &weights() const { return m_archive; }
    // The copies of every quantised module's packed tensors that decoding reads.
    const WeightArena &packedWeights() const { return *m_arena; }

    // Runs `tokens` at positions cache.length() onward, appends their keys and
    // values to `cache`, and writes the next-token logits of the last one to
    // `logits` [vocabularyRows()]. Every token must be below vocabularyRows(); no
    // tokens change nothing.
    void forward(std::span<const int> tokens, KvCache &cache, float *logits, ForwardBuffers &buffers,
                 ml::ThreadPool &pool, DecodeKernel kernel = DecodeKernel::Int8Activations) const;

private:
    struct Layer {
        std::vector<float> inputNorm, postAttentionNorm;
        LinearWeight query, key, value, output, gate, up, down;
        std::vector<float> queryBias, keyBias, valueBias, outputBias;
    };

    void attend(size_t layer, size_t count, size_t start, const KvCache &cache, ForwardBuffers &buffers,
                ml::ThreadPool &pool) const;
    void attendKeyHead(size_t layer, size_t keyHead, size_t count, size_t start, const KvCache &cache,
                       ForwardBuffers &buffers) const;
    void ropeTable(size_t count, size_t start, ForwardBuffers &buffers) const;

    LlmConfig m_config;
    ml::SafetensorsArchive m_archive;
    std::shared_ptr<WeightArena> m_arena;
    LinearWeight m_embedding;
    LinearWeight m_outputHead; // the embedding again when tied
    std::vector<float> m_finalNorm;
    std::vector<Layer> m_layers;
    std::vector<double> m_inverseFrequencies;
    bool m_int8Throughout = true; // every product has an int8 kernel
};

// RoPE frequencies θ^(−2i/d) for i < d/2, with the llama3 scaling when given.
std::vector<double> ropeInverseFrequencies(int headDim, double theta, const std::optional<Llama3RopeScaling> &scaling);

} // namespace quillora
