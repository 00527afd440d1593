#pragma once

#include <ml/kernels/attention.h>

#include <cstddef>
#include <vector>

namespace quillora::ml {
class ThreadPool;
}

namespace quillora::whisper {

class WhisperModel;

// The audio encoder: two convolutions, sinusoidal positions and the pre-LN
// transformer stack over one window of up to 30 seconds. Keeps its scratch
// buffers between windows, so one session allocates them once.
class Encoder {
public:
    Encoder(const WhisperModel &model, ml::ThreadPool &pool);

    // mel is [melBins × stride] mel-major; the window is columns [first, first +
    // frames), frames even and at most 3000 (30 s). Returns [frames / 2 × d]
    // row-major (the sources), valid until the next call.
    const std::vector<float> &encode(const float *mel, size_t stride, size_t first, size_t frames = 3000);

private:
    void attention(float *out, size_t sources);

    const WhisperModel &m_model;
    ml::ThreadPool &m_pool;
    std::vector<float> m_x;      // residual stream [sources × d]; at the end the output
    std::vector<float> m_normed; // a layer's normed input, then its attention output
    std::vector<float> m_qkv;    // [sources × 3d]: queries, keys, values side by side
    ml::BlockedAttention m_attention;
    std::vector<float> m_hidden; // MLP [sources × ffn]
};

} // namespace quillora::whisper
