#pragma once

#include "ml/kernels/activation.h"
#include "ml/kernels/gemm.h"
#include "ml/kernels/isa.h"
#include "ml/tensor.h"

#include <cstddef>

namespace quillora::ml {

class ThreadPool;

// The product of `linear`, out[m, n] (= or +=) x[m, k] · weightᵀ + bias[n],
// then the activation on the result, computed in tiles on our pool's threads
// instead of OpenBLAS's. For callers that interleave large products with loops
// of their own on the pool (the Whisper encoder): one set of threads does both,
// so no idle BLAS threads spin on the cores the pool's loops need; half-precision
// weights are widened tile by tile, never as a whole matrix; bias, accumulation
// and activation are applied while a tile is still in registers.
// Micro-tiles come in AVX-512 (12 rows × 32 columns) and AVX2 + FMA (6 × 16);
// `isa` picks one, and must be one the CPU has (tests pass each in turn).
// A few rows (m ≤ kGemvMaxRows) take `gemvOnPool`; Isa::Generic takes
// `linear` (OpenBLAS, or its GEMV on the pool) followed by the activation.
void linearOnPool(const float *x, size_t m, size_t k, const TensorView &weight, const float *bias, float *out,
                  ThreadPool &pool, Accumulate accumulate = Accumulate::No, Activation activation = Activation::None,
                  Isa isa = widestIsa());

// A weight matrix [n, k] (F32, F16 or BF16) held in the order `linearOnPool`'s
// micro-tiles read it: where `isa` has them, 32-row panels, each k-major
// (panel[p · 32 + c] = w[32 · panel + c, p]; rows past n zero), in the same
// element type. A task's packing is then a plain widening of one contiguous
// run per panel instead of a transpose of 32 strided rows. For Isa::Generic
// (OpenBLAS) the matrix stays as given. For weights used many rows at a time
// and only through `linearOnPool` (the Whisper encoder's).
class PoolWeights {
public:
    PoolWeights() = default;
    // Takes `plain` [n, k] row-major and reorders it in place (with a padded copy only where
    // n is not a multiple of 32), so no second copy of the matrix stays in memory.
    explicit PoolWeights(Tensor plain, Isa isa = widestIsa());

    Isa isa() const { return m_isa; }
    bool paneled() const { return m_isa != Isa::Generic; }
    size_t rows() const { return m_rows; }
    size_t cols() const { return m_cols; }
    // The stored tensor: [n, k], or [panels, k, 32] when paneled.
    TensorView view() const { return m_tensor.view(); }
    size_t byteSize() const { return m_tensor.byteSize(); }
    bool empty() const { return m_tensor.empty(); }

private:
    Tensor m_tensor;
    size_t m_rows = 0, m_cols = 0;
    Isa m_isa = Isa::Generic;
};

// `linearOnPool` with `weight`'s kernel (k = weight.cols()).
void linearOnPool(const float *x, size_t m, const PoolWeights &weight, const float *bias, float *out,
                  ThreadPool &pool, Accumulate accumulate = Accumulate::No, Activation activation = Activation::None);

} // namespace quillora::ml
