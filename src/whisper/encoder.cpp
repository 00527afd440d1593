/*
 * Runs a window of log-mel frames through two convolutions and a stack of transformer layers. Each
 * convolution is a matrix product over unrolled 3-frame patches, so it uses the same pooled kernel
 * as the layers. m_x carries the residual stream: a layer norms it into m_normed, and the
 * attention and then the MLP add their output back to it. The scratch buffers are members with
 * several uses per call, so an Encoder can serve just one encode() at a time.
 */
#include "whisper/encoder.h"

#include "whisper/melfrontend.h"
#include "whisper/whispermodel.h"

#include <ml/kernels/attention.h>
#include <ml/kernels/norm.h>
#include <ml/kernels/poolgemm.h>
#include <ml/threadpool.h>

#include <algorithm>
#include <cmath>

namespace quillora::whisper {

Encoder::Encoder(const WhisperModel &model, ml::ThreadPool &pool) : m_model(model), m_pool(pool)
{
}

// Queries, keys and values lie side by side in each row of m_qkv, hence the shared stride of 3 *
// d. With d = 512 and 8 heads, a head has 64 values and the scale is 1/8.
void Encoder::attention(float *out, size_t t)
{
    const auto &c = m_model.config();
    const size_t d = size_t(c.dModel), heads = size_t(c.encoderHeads);
    const size_t hd = d / heads;
    const float *q = m_qkv.data(), *k = m_qkv.data() + d, *v = m_qkv.data() + 2 * d;
    m_attention.run({q, k, v, 3 * d, 3 * d, 3 * d, t, t, heads, hd, 1.f / std::sqrt(float(hd))}, out, d, m_pool);
}

const std::vector<float> &Encoder::encode(const float *mel, size_t stride, size_t first, size_t frames)
{
    const auto &c = m_model.config();
    // An odd count loses its last frame, 7 becoming 6 and so 3 positions. Counts below 2 are
    // raised to 2, so two columns must be readable from `first`.
    frames = std::clamp<size_t>(frames / 2 * 2, 2, size_t(MelFrontEnd::kWindowFrames));
    // A shorter window takes the first of the 1500 positions.
    const size_t t = std::min(frames / 2, size_t(c.maxSourcePositions));
    const size_t d = size_t(c.dModel), mels = size_t(c.numMelBins), ffn = size_t(c.encoderFfn);

    // The convolutions run before the layers need their buffers: the unrolled
    // inputs live in the projection buffer, conv1's output in the MLP's.
    m_qkv.resize(std::max(frames * mels * 3, t * 3 * d));
    // Both buffers get the larger of their two uses up front, so the pointers taken below stay
    // valid through the convolutions.
    m_hidden.resize(std::max(frames * d, t * ffn));

    // conv1 (kernel 3, padding 1) as a product over unrolled 3-frame patches.
    float *unrolled = m_qkv.data();
    m_pool.parallelFor(frames, 64, [&](size_t begin, size_t end) {
        for (size_t f = begin; f < end; ++f) {
            float *row = unrolled + f * mels * 3;
            for (size_t ch = 0; ch < mels; ++ch)
                for (size_t k = 0; k < 3; ++k) {
                    // Reads frames f - 1, f and f + 1. Anything outside the window counts as zero
                    // even where mel has data, so neighbouring audio does not leak in.
                    const long source = long(f) + long(k) - 1;
                    row[ch * 3 + k] =
                        (source < 0 || source >= long(frames)) ? 0.f : mel[ch * stride + first + size_t(source)];
                }
        }
    });
    float *conv1 = m_hidden.data();
    ml::linearOnPool(unrolled, frames, m_model.conv1, m_model.conv1Bias.f32(), conv1, m_pool,
                     ml::Accumulate::No, ml::Activation::Gelu);

    // conv2 (kernel 3, stride 2, padding 1) halves the frames (3000 to 1500 positions).
    m_pool.parallelFor(t, 16, [&](size_t begin, size_t end) {
        for (size_t p = begin; p < end; ++p) {
            // Overwrites conv1's patches, which are spent once its product is done.
            float *row = unrolled + p * d * 3;
            for (size_t k = 0; k < 3; ++k) {
                // Position 0 reads frames -1, 0 and 1, position 1 reads 1, 2 and 3. As the frame
                // count is even, only the left edge meets the padding.
                const long source = long(2 * p) + long(k) - 1;
                for (size_t ch = 0; ch < d; ++ch)
                    row[ch * 3 + k] = (source < 0 || source >= long(frames)) ? 0.f : conv1[size_t(source) * d + ch];
            }
        }
    });
    m_x.resize(t * d);
    ml::linearOnPool(unrolled, t, m_model.conv2, m_model.conv2Bias.f32(), m_x.data(), m_pool,
                     ml::Accumulate::No, ml::Activation::Gelu);
    const float *positions = m_model.encoderPositions.f32();
    for (size_t i = 0; i < t * d; ++i)
        m_x[i] += positions[i];

    m_normed.resize(t * d);
    for (const auto &layer : m_model.encoderLayers) {
        const auto &a = layer.selfAttention;
        ml::layerNorm(m_x.data(), m_normed.data(), t, d, a.normWeight.f32(), a.normBias.f32(), kLayerNormEpsilon, &m_pool);
        ml::linearOnPool(m_normed.data(), t, a.qkv, a.qkvBias.f32(), m_qkv.data(), m_pool);
        // The normed input is spent once projected: the attention writes over it.
        attention(m_normed.data(), t);
        // Accumulating adds the projection to m_x, which still holds the layer's input: this is
        // the residual connection.
        ml::linearOnPool(m_normed.data(), t, a.out, a.outBias.f32(), m_x.data(), m_pool, ml::Accumulate::Yes);

        const auto &m = layer.mlp;
        ml::layerNorm(m_x.data(), m_normed.data(), t, d, m.normWeight.f32(), m.normBias.f32(), kLayerNormEpsilon, &m_pool);
        // m_hidden is free for the MLP by now, since conv1's output was last read by the second
        // convolution.
        ml::linearOnPool(m_normed.data(), t, m.fc1, m.fc1Bias.f32(), m_hidden.data(), m_pool,
                         ml::Accumulate::No, ml::Activation::Gelu);
        ml::linearOnPool(m_hidden.data(), t, m.fc2, m.fc2Bias.f32(), m_x.data(), m_pool,
                         ml::Accumulate::Yes);
    }
    // Normalises in place, so the returned reference is to the residual buffer itself.
    ml::layerNorm(m_x.data(), m_x.data(), t, d, m_model.encoderNormWeight.f32(), m_model.encoderNormBias.f32(),
                  kLayerNormEpsilon, &m_pool);
    return m_x;
}

} // namespace quillora::whisper
