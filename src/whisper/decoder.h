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

// The text decoder of one session, for one or several windows decoded side by side
// (sequences): their rows go through each weight product together, so a step of
// several windows reads the weights once. Each sequence's layers cache their keys
// and values (F16, in the order a step reads them): the self-attention ones grow
// by one position per token (their buffers by a block of positions); the
// cross-attention ones are projected once per window from the encoder output and
// reused by every step until the next window.
class Decoder {
public:
    Decoder(const WhisperModel &model, ml::ThreadPool &pool, size_t sequences = 1);

    size_t sequences() const { return m_sequences.size(); }

    // Projects the encoder output [sources × d] into every layer's cross keys and
    // values of the sequence; a window shorter than 30 s may have fewer than the
    // model's 1500 sources. The sequence starts empty.
    void setEncoderOutput(const float *encoded, size_t sources, size_t sequence = 0);
    // Forgets the tokens the sequence decoded so far; its cross keys and values stay.
    void reset(size_t sequence = 0);
    size_t length(size_t sequence = 0) const { return m_sequences[sequence].length; }
    size_t capacity() const;

    // Appends `tokens` to sequence 0 at positions length()…, and returns the logits
    // of the rows listed in `logitRows` (indexes into `tokens`), [rows × vocab].
    // The tokens must fit: length() + tokens.size() ≤ capacity().
    const std::vector<float> &forward(std::span<const int> tokens, std::span<const size_t> logitRows);

    // Tokens for one sequence in a forward over several.
    struct Rows {
        size_t sequence;
        std::span<const int> tokens;
        std::span<const size_t> logitRows; // indexes into `tokens`
    };
    // Appends each group's tokens to its sequence (each sequence at most once) and
    // returns the logits of every group's listed rows, group after group.
    const std::vector<float> &forward(std::span<const Rows> groups);

private:
    struct Sequence {
        size_t length = 0;
        std::vector<ml::KeyValueCache> self, cross; // per layer
    };

    float attentionScale() const;

    const WhisperModel &m_model;
    ml::ThreadPool &m_pool;
    std::vector<Sequence> m_sequences;
    std::vector<float> m_x, m_normed, m_qkv, m_q, m_attended, m_hidden, m_logits, m_projected;
};

} // namespace quillora::whisper
