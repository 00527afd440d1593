#include "whisper/decoder.h"

#include "whisper/whispermodel.h"

#include <ml/kernels/activation.h>
#include <ml/kernels/gemm.h>
#include <ml/kernels/norm.h>
#include <ml/kernels/poolgemm.h>
#include <ml/threadpool.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace quillora::whisper {

Decoder::Decoder(const WhisperModel &model, ml::ThreadPool &pool) : m_model(model), m_pool(pool)
{
    // The self-attention keys and values stay F32: a step reads few of them,
    // and each weighs more in its softmax than one of the window's 1500 positions.
    m_self.assign(size_t(model.config().decoderLayers), ml::KeyValueCache(ml::DType::F32));
    m_cross.resize(m_self.size());
    reset();
}

void Decoder::reset()
{
    const auto &c = m_model.config();
    m_length = 0;
    for (auto &cache : m_self)
        cache.clear(size_t(c.decoderHeads), size_t(c.dModel / c.decoderHeads));
}

size_t Decoder::capacity() const
{
    return size_t(m_model.config().maxTargetPositions);
}

void Decoder::setEncoderOutput(const float *encoded, size_t sources)
{
    const auto &c = m_model.config();
    const size_t t = std::min(sources, size_t(c.maxSourcePositions)), d = size_t(c.dModel);
    const size_t heads = size_t(c.decoderHeads);
    m_projected.resize(t * 2 * d);
    for (size_t layer = 0; layer < m_model.decoderLayers.size(); ++layer) {
        const auto &a = m_model.decoderLayers[layer].crossAttention;
        // [t, d] · [2d, d]ᵀ → [t, 2d]: keys, then values
        ml::linearOnPool(encoded, t, a.kv, a.kvBias.f32(), m_projected.data(), m_pool);
        m_cross[layer].assign(m_projected.data(), m_projected.data() + d, 2 * d, t, heads, d / heads, m_pool);
    }
    m_length = 0;
}

float Decoder::attentionScale() const
{
    const auto &c = m_model.config();
    return 1.f / std::sqrt(float(c.dModel / c.decoderHeads));
}

const std::vector<float> &Decoder::forward(std::span<const int> tokens, std::span<const size_t> logitRows)
{
    const auto &c = m_model.config();
    const size_t rows = tokens.size(), d = size_t(c.dModel), ffn = size_t(c.decoderFfn);
    const size_t vocab = size_t(c.vocabSize);
    // A step of a few rows is dozens of short parallel loops: the workers stay
    // awake between them. Longer prompts are long loops; where the products
    // fall back to BLAS, its own threads must not find ours spinning.
    std::optional<ml::ThreadPool::KeepAwake> awake;
    if (rows <= ml::kGemvMaxRows)
        awake.emplace(m_pool);
    m_x.resize(rows * d);
    const ml::TensorView embedding = m_model.tokenEmbedding.view();
    const float *positions = m_model.decoderPositions.f32();
    for (size_t r = 0; r < rows; ++r) {
        const size_t token = size_t(std::clamp(tokens[r], 0, int(vocab) - 1));
        ml::toFloat(static_cast<const char *>(embedding.data) + token * d * ml::dtypeSize(embedding.dtype),
                    embedding.dtype, m_x.data() + r * d, d);
        for (size_t i = 0; i < d; ++i)
            m_x[r * d + i] += positions[(m_length + r) * d + i];
    }

    const float scale = attentionScale();
    m_normed.resize(rows * d);
    m_q.resize(rows * d);
    m_qkv.resize(rows * 3 * d);
    m_attended.resize(rows * d);
    m_hidden.resize(rows * ffn);
    for (size_t layer = 0; layer < m_model.decoderLayers.size(); ++layer) {
        const auto &w = m_model.decoderLayers[layer];
        const auto &s = w.selfAttention;
        ml::layerNorm(m_x.data(), m_normed.data(), rows, d, s.normWeight.f32(), s.normBias.f32(), kLayerNormEpsilon);
        // [rows, d] · [3d, d]ᵀ → [rows, 3d]: queries, keys, values
        ml::linearOnPool(m_normed.data(), rows, d, s.qkv.view(), s.qkvBias.f32(), m_qkv.data(), m_pool);
        m_self[layer].append(m_qkv.data() + d, m_qkv.data() + 2 * d, 3 * d, rows);
        m_self[layer].attend({m_qkv.data(), rows, 3 * d, scale, true, m_length}, m_attended.data(), d, m_pool);
        ml::linearOnPool(m_attended.data(), rows, d, s.out.view(), s.outBias.f32(), m_x.data(), m_pool,
                         ml::Accumulate::Yes);

        const auto &x = w.crossAttention;
        ml::layerNorm(m_x.data(), m_normed.data(), rows, d, x.normWeight.f32(), x.normBias.f32(), kLayerNormEpsilon);
        ml::linearOnPool(m_normed.data(), rows, d, x.q.view(), x.qBias.f32(), m_q.data(), m_pool);
        m_cross[layer].attend({m_q.data(), rows, d, scale}, m_attended.data(), d, m_pool);
        ml::linearOnPool(m_attended.data(), rows, d, x.out.view(), x.outBias.f32(), m_x.data(), m_pool,
                         ml::Accumulate::Yes);

        const auto &m = w.mlp;
        ml::layerNorm(m_x.data(), m_normed.data(), rows, d, m.normWeight.f32(), m.normBias.f32(), kLayerNormEpsilon);
        ml::linearOnPool(m_normed.data(), rows, d, m.fc1.view(), m.fc1Bias.f32(), m_hidden.data(), m_pool,
                         ml::Accumulate::No, ml::Activation::Gelu);
        ml::linearOnPool(m_hidden.data(), rows, ffn, m.fc2.view(), m.fc2Bias.f32(), m_x.data(), m_pool,
                         ml::Accumulate::Yes);
    }
    m_length += rows;

    // Only the rows asked for go through the vocabulary projection, the largest product of a step.
    std::vector<float> selected(logitRows.size() * d);
    for (size_t i = 0; i < logitRows.size(); ++i)
        std::memcpy(selected.data() + i * d, m_x.data() + logitRows[i] * d, d * sizeof(float));
    ml::layerNorm(selected.data(), selected.data(), logitRows.size(), d, m_model.decoderNormWeight.f32(),
                  m_model.decoderNormBias.f32(), kLayerNormEpsilon);
    m_logits.resize(logitRows.size() * vocab);
    ml::linearOnPool(selected.data(), logitRows.size(), d, embedding, nullptr, m_logits.data(), m_pool);
    return m_logits;
}

} // namespace quillora::whisper
