/*
 * Runs the text decoder: tokens become embedding rows, pass through self-attention,
 * cross-attention and the feed-forward part of each layer, and the requested rows come out as
 * vocabulary logits. The rows of all groups lie end to end in shared scratch buffers, so weight
 * products run once over all of them, while attention runs group by group against each sequence's
 * own caches. A sequence needs setEncoderOutput() before its first forward(). Scratch buffers and
 * caches are members, so calls on one decoder must not overlap.
 */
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

Decoder::Decoder(const WhisperModel &model, ml::ThreadPool &pool, size_t sequences) : m_model(model), m_pool(pool)
{
    // The self-attention keys and values stay F32: a step reads few of them,
    // and each weighs more in its softmax than one of the window's 1500 positions.
    m_sequences.resize(std::max<size_t>(sequences, 1));
    for (size_t s = 0; s < m_sequences.size(); ++s) {
        m_sequences[s].self.assign(size_t(model.config().decoderLayers), ml::KeyValueCache(ml::DType::F32));
        // One cross cache per layer, to match the self caches; setEncoderOutput() fills them.
        m_sequences[s].cross.resize(m_sequences[s].self.size());
        reset(s);
    }
}

void Decoder::reset(size_t sequence)
{
    const auto &c = m_model.config();
    Sequence &s = m_sequences[sequence];
    s.length = 0;
    // Clearing also tells each cache its shape: a model 512 wide with 8 heads gives 64 values per
    // head.
    for (auto &cache : s.self)
        cache.clear(size_t(c.decoderHeads), size_t(c.dModel / c.decoderHeads));
}

size_t Decoder::capacity() const
{
    return size_t(m_model.config().maxTargetPositions);
}

void Decoder::setEncoderOutput(const float *encoded, size_t sources, size_t sequence)
{
    const auto &c = m_model.config();
    // Sources beyond the model's maximum are dropped.
    const size_t t = std::min(sources, size_t(c.maxSourcePositions)), d = size_t(c.dModel);
    const size_t heads = size_t(c.decoderHeads);
    Sequence &s = m_sequences[sequence];
    m_projected.resize(t * 2 * d);
    for (size_t layer = 0; layer < m_model.decoderLayers.size(); ++layer) {
        const auto &a = m_model.decoderLayers[layer].crossAttention;
        // [t, d] · [2d, d]ᵀ → [t, 2d]: keys, then values
        ml::linearOnPool(encoded, t, a.kv, a.kvBias.f32(), m_projected.data(), m_pool);
        // Each projected row holds d key values followed by d value values, so both pointers
        // advance by 2 * d per source.
        s.cross[layer].assign(m_projected.data(), m_projected.data() + d, 2 * d, t, heads, d / heads, m_pool);
    }
    s.length = 0;
}

float Decoder::attentionScale() const
{
    const auto &c = m_model.config();
    // One over the square root of the width per head: 64 gives 0.125. It keeps the dot products
    // from growing with that width before the softmax.
    return 1.f / std::sqrt(float(c.dModel / c.decoderHeads));
}

const std::vector<float> &Decoder::forward(std::span<const int> tokens, std::span<const size_t> logitRows)
{
    // Wraps the tokens as a single group for sequence 0, so both overloads share one path.
    const Rows group{0, tokens, logitRows};
    return forward(std::span<const Rows>(&group, 1));
}

const std::vector<float> &Decoder::forward(std::span<const Rows> groups)
{
    const auto &c = m_model.config();
    const size_t d = size_t(c.dModel), ffn = size_t(c.decoderFfn);
    const size_t vocab = size_t(c.vocabSize);
    // Where each group's rows start among all the rows.
    std::vector<size_t> firstRow(groups.size() + 1, 0);
    // A running sum: groups of 3 and 2 tokens give 0, 3, 5, so the second group starts at row 3
    // and there are 5 rows in total.
    for (size_t g = 0; g < groups.size(); ++g)
        firstRow[g + 1] = firstRow[g] + groups[g].tokens.size();
    const size_t rows = firstRow.back();
    // A step of a few rows is dozens of short parallel loops: the workers stay
    // awake between them. Longer prompts are long loops; where the products
    // fall back to BLAS, its own threads must not find ours spinning.
    std::optional<ml::ThreadPool::KeepAwake> awake;
    if (rows <= ml::kGemvMaxRows)
        awake.emplace(m_pool);
    m_x.resize(rows * d);
    const ml::TensorView embedding = m_model.tokenEmbedding.view();
    const float *positions = m_model.decoderPositions.f32();
    for (size_t g = 0; g < groups.size(); ++g) {
        // The length before this call, which is the position of the group's first new token.
        const size_t start = m_sequences[groups[g].sequence].length;
        for (size_t r = 0; r < groups[g].tokens.size(); ++r) {
            // An id outside the vocabulary is clamped to its first or last entry, so the lookup
            // stays inside the embedding table.
            const size_t token = size_t(std::clamp(groups[g].tokens[r], 0, int(vocab) - 1));
            float *x = m_x.data() + (firstRow[g] + r) * d;
            // Only the rows in use are converted to float; the offset is in bytes because the
            // table's element type can vary.
            ml::toFloat(static_cast<const char *>(embedding.data) + token * d * ml::dtypeSize(embedding.dtype),
                        embedding.dtype, x, d);
            // With 4 tokens already decoded, the new rows take position rows 4, 5 and so on.
            for (size_t i = 0; i < d; ++i)
                x[i] += positions[(start + r) * d + i];
        }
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
        // Each block normalises into m_normed and leaves m_x as it was, because the block's output
        // is added to the unnormalised rows.
        ml::layerNorm(m_x.data(), m_normed.data(), rows, d, s.normWeight.f32(), s.normBias.f32(), kLayerNormEpsilon);
        // [rows, d] · [3d, d]ᵀ → [rows, 3d]: queries, keys, values
        ml::linearOnPool(m_normed.data(), rows, d, s.qkv.view(), s.qkvBias.f32(), m_qkv.data(), m_pool);
        for (size_t g = 0; g < groups.size(); ++g) {
            Sequence &sequence = m_sequences[groups[g].sequence];
            const size_t count = groups[g].tokens.size();
            const float *qkv = m_qkv.data() + firstRow[g] * 3 * d;
            // Appended before attending, so the new tokens find their own keys and values in the
            // cache. Each row is 3 * d wide: the query first, the key at d, the value at 2 * d.
            sequence.self[layer].append(qkv + d, qkv + 2 * d, 3 * d, count);
            sequence.self[layer].attend({qkv, count, 3 * d, scale, true, sequence.length},
                                        m_attended.data() + firstRow[g] * d, d, m_pool);
        }
        // Accumulating adds the result to m_x instead of overwriting it, which forms the residual
        // connection.
        ml::linearOnPool(m_attended.data(), rows, d, s.out.view(), s.outBias.f32(), m_x.data(), m_pool,
                         ml::Accumulate::Yes);

        const auto &x = w.crossAttention;
        ml::layerNorm(m_x.data(), m_normed.data(), rows, d, x.normWeight.f32(), x.normBias.f32(), kLayerNormEpsilon);
        ml::linearOnPool(m_normed.data(), rows, d, x.q.view(), x.qBias.f32(), m_q.data(), m_pool);
        // Queries were projected for all groups together, but each group attends to the encoder
        // output of its own sequence.
        for (size_t g = 0; g < groups.size(); ++g)
            m_sequences[groups[g].sequence].cross[layer].attend(
                {m_q.data() + firstRow[g] * d, groups[g].tokens.size(), d, scale}, m_attended.data() + firstRow[g] * d,
                d, m_pool);
        ml::linearOnPool(m_attended.data(), rows, d, x.out.view(), x.outBias.f32(), m_x.data(), m_pool,
                         ml::Accumulate::Yes);

        const auto &m = w.mlp;
        ml::layerNorm(m_x.data(), m_normed.data(), rows, d, m.normWeight.f32(), m.normBias.f32(), kLayerNormEpsilon);
        ml::linearOnPool(m_normed.data(), rows, d, m.fc1.view(), m.fc1Bias.f32(), m_hidden.data(), m_pool,
                         ml::Accumulate::No, ml::Activation::Gelu);
        ml::linearOnPool(m_hidden.data(), rows, ffn, m.fc2.view(), m.fc2Bias.f32(), m_x.data(), m_pool,
                         ml::Accumulate::Yes);
    }
    // Advanced only after the last layer, because the self-attention of each layer needs the
    // length from before this call.
    for (const Rows &group : groups)
        m_sequences[group.sequence].length += group.tokens.size();

    // Only the rows asked for go through the vocabulary projection, the largest product of a step.
    std::vector<size_t> selectedRows;
    // Turns indexes within a group into indexes among all rows: row 1 of a group starting at row 3
    // is row 4. The order here is the order of the returned logits.
    for (size_t g = 0; g < groups.size(); ++g)
        for (size_t row : groups[g].logitRows)
            selectedRows.push_back(firstRow[g] + row);
    std::vector<float> selected(selectedRows.size() * d);
    // Gathers the chosen rows side by side, so the final norm can work in place on them alone.
    for (size_t i = 0; i < selectedRows.size(); ++i)
        std::memcpy(selected.data() + i * d, m_x.data() + selectedRows[i] * d, d * sizeof(float));
    ml::layerNorm(selected.data(), selected.data(), selectedRows.size(), d, m_model.decoderNormWeight.f32(),
                  m_model.decoderNormBias.f32(), kLayerNormEpsilon);
    m_logits.resize(selectedRows.size() * vocab);
    // The token embedding doubles as the output projection, without a bias: each logit is the dot
    // product of a row with one token's embedding.
    ml::linearOnPool(selected.data(), selectedRows.size(), d, embedding, nullptr, m_logits.data(), m_pool);
    // The reference is to a member that the next forward() overwrites, so a caller must copy
    // logits it wants to keep.
    return m_logits;
}

} // namespace quillora::whisper
