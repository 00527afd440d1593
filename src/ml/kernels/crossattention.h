#pragma once

#include "ml/kernels/isa.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillora::ml {

class ThreadPool;

// The keys and values a decoder's cross-attention reads at every step: the
// projections of one window's encoder output, fixed until the next window.
// A step reads all of them for one query row, so they are held in F16 (half
// the bytes) and in the order a step reads them: each head's keys in tiles of
// kKeyTile positions, position-minor, so the scores of a tile's positions are
// sixteen-lane products with no horizontal sums; each head's values in one
// contiguous run. One object serves one layer and is reused window after window.
class CrossAttentionCache {
public:
    static constexpr size_t kKeyTile = 32;

    // keys and values are [positions × heads·headDim], row stride `stride` floats.
    void assign(const float *keys, const float *values, size_t stride, size_t positions, size_t heads,
                size_t headDim, ThreadPool &pool);

    size_t positions() const { return m_positions; }

    // out[r, head h] = softmax(scale · q_h[r] · k_hᵀ) · v_h over every position,
    // for `rows` query rows [rows × heads·headDim] (strides in floats). The
    // positions are split between tasks of one head each, whose partial
    // softmaxes are merged at the end. `isa` must be one the CPU has.
    void attend(const float *queries, size_t rows, size_t queryStride, float scale, float *out, size_t outStride,
                ThreadPool &pool, Isa isa = widestIsa());

private:
    std::vector<uint16_t> m_keys;   // per head [tiles × headDim × kKeyTile], the padding positions zero
    std::vector<uint16_t> m_values; // per head [positions × headDim]
    std::vector<float> m_partials;  // per row, head and chunk of positions: max, sum, weighted values
    size_t m_positions = 0, m_heads = 0, m_headDim = 0, m_tiles = 0;
};

} // namespace quillora::ml
