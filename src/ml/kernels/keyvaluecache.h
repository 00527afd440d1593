#pragma once

#include "ml/dtype.h"
#include "ml/kernels/isa.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillora::ml {

class ThreadPool;

// Query rows for KeyValueCache::attend: every head side by side in a row,
// head h at columns [h·headDim, (h+1)·headDim).
struct CacheQueries {
    const float *rows;
    size_t count, stride; // rows, and floats from one to the next
    float scale;          // applied to every query·key product
    // A decoder's causal mask: query row r sees positions [0, causalStart + r] only.
    bool causal = false;
    size_t causalStart = 0;
};

// The keys and values of a decoder's attention, as a step reads them all for
// one query row: a window's cross-attention keys and values (assigned once per
// window), or the self-attention ones (one position appended per step). They
// are held in the order a step reads them: each head's keys in tiles of
// kKeyTile positions, position-minor, so the scores of a tile's positions are
// sixteen-lane products with no horizontal sums; each head's values in one
// contiguous run.
class KeyValueCache {
public:
    static constexpr size_t kKeyTile = 32;

    // F16 halves the bytes a step reads; F32 keeps the projections as computed.
    explicit KeyValueCache(DType dtype = DType::F16);

    // keys and values are [positions × heads·headDim], row stride `stride`
    // floats; they replace what the cache held.
    void assign(const float *keys, const float *values, size_t stride, size_t positions, size_t heads,
                size_t headDim, ThreadPool &pool);
    // Empties the cache for heads of headDim; its buffers stay for the next positions.
    void clear(size_t heads, size_t headDim);
    // Adds `rows` positions after those held, laid out like assign's.
    void append(const float *keys, const float *values, size_t stride, size_t rows);

    size_t positions() const { return m_positions; }

    // out[r, head h] = softmax(scale · q_h[r] · k_hᵀ) · v_h over the positions
    // row r sees. The positions are split between tasks of one head each,
    // whose partial softmaxes are merged at the end; so little work that the
    // pool would cost more runs on the calling thread. `isa` must be one the CPU has.
    void attend(const CacheQueries &queries, float *out, size_t outStride, ThreadPool &pool,
                Isa isa = widestIsa());

private:
    // The elements of the cache's type: uint16_t for F16, float for F32.
    template <typename T>
    std::vector<T> &keys();
    template <typename T>
    std::vector<T> &values();
    // Room for `positions` (or more), keeping the positions held.
    template <typename T>
    void reserveAs(size_t positions);
    template <typename T>
    void assignAs(const float *keys, const float *values, size_t stride, ThreadPool &pool);
    template <typename T>
    void appendAs(const float *keys, const float *values, size_t stride, size_t rows);
    template <typename T>
    void attendAs(const CacheQueries &queries, float *out, size_t outStride, ThreadPool &pool, Isa isa);

    DType m_dtype;
    // Per head, keys [tile capacity × headDim × kKeyTile] and values
    // [tile capacity · kKeyTile × headDim], in the vectors of m_dtype.
    std::vector<uint16_t> m_keys16, m_values16;
    std::vector<float> m_keys32, m_values32;
    std::vector<float> m_partials; // per row, head and chunk of positions: max, sum, weighted values
    size_t m_positions = 0, m_heads = 0, m_headDim = 0, m_tileCapacity = 0;
};

} // namespace quillora::ml
