#pragma once

#include <ml/kernels/keyvaluecache.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quillora::ml {
class ThreadPool;
}

namespace quillora::whisper {

class WhisperModel;

// The text decoder of one session. Each layer caches its keys and values
// (F16, in the order a step reads them): the self-attention ones grow by one
// position per token (their buffers by a block of positions); the
// cross-attention ones are projected once per window from the encoder output
// and reused by every step until the next window.
class Decoder {
public:
    Decoder(const WhisperModel &model, ml::ThreadPool &pool);

    // Projects the encoder output [sources × d] into every layer's cross keys and
    // values; a window shorter than 30 s may have fewer than the model's 1500 sources.
    void setEncoderOutput(const float *encoded, size_t sources);
    // Forgets the tokens decoded so far; the cross keys and values stay.
    void reset();
    size_t length() const { return m_length; }
    size_t capacity() const;

    // Appends `tokens` at positions length()…, and returns the logits of the
    // rows listed in `logitRows` (indexes into `tokens`), [rows × vocab].
    // The tokens must fit: length() + tokens.size() ≤ capacity().
    const std::vector<float> &forward(std::span<const int> tokens, std::span<const size_t> logitRows);

private:
    float attentionScale() const;

    const WhisperModel &m_model;
    ml::ThreadPool &m_pool;
    size_t m_length = 0;
    std::vector<ml::KeyValueCache> m_self, m_cross; // per layer
    std::vector<float> m_x, m_normed, m_qkv, m_q, m_attended, m_hidden, m_logits, m_projected;
};

} // namespace quillora::whisper
