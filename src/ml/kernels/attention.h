#pragma once

#include "ml/kernels/isa.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace quillora::ml {

class ThreadPool;

// Multi-head attention over rows of queries, keys and values that hold every
// head side by side: head h is columns [h·headDim, (h+1)·headDim) of each row.
struct AttentionInput {
    const float *queries;
    const float *keys;
    const float *values;
    size_t queryStride, keyStride, valueStride; // floats from one row to the next
    size_t queryRows, keyRows, heads, headDim;
    float scale; // applied to every query·key product
    // Grouped-query attention: query heads h share key and value head h / this.
    size_t queryHeadsPerKeyHead = 1;
    // A decoder's causal mask: query row r sees keys [0, causalStart + r] only.
    bool causal = false;
    size_t causalStart = 0;

    // The keys query row r sees.
    size_t visibleKeys(size_t r) const { return causal ? std::min(keyRows, causalStart + r + 1) : keyRows; }
};

// Rows of queries one task takes: its scores (rows × keys) stay in the core's
// cache while they are exponentiated and multiplied into the values.
inline constexpr size_t kAttentionRowBlock = 96;

// out[r, head h] = softmax(scale · q_h[r] · k_hᵀ) · v_h over the keys row r sees.
// The work is split into tasks of one head × one block of query rows on the
// pool; each task runs its own small products on one thread, so no score
// matrix for all rows is ever held and no BLAS threads compete with the pool.
class BlockedAttention {
public:
    // `isa` must be one the CPU has (tests pass each in turn).
    explicit BlockedAttention(Isa isa = widestIsa()) : m_isa(isa) {}

    void run(const AttentionInput &input, float *out, size_t outStride, ThreadPool &pool,
             size_t rowBlock = kAttentionRowBlock);

private:
    Isa m_isa;
    // For a group of heads at a time: per head [headDim × keyRows], the keys
    // transposed, and [keyRows × headDim], the values.
    std::vector<float> m_keysByColumn;
    std::vector<float> m_values;
};

// The same formula in plain loops with double sums: what the blocked form is tested against.
void attentionReference(const AttentionInput &input, float *out, size_t outStride);

} // namespace quillora::ml
