#pragma once

#include "ml/kernels/gemm.h"
#include "ml/kernels/isa.h"
#include "ml/tensor.h"

#include <cstddef>

namespace quillora::ml {

class ThreadPool;

enum class Activation { None, Gelu };

// The product of `linear`, out[m, n] (= or +=) x[m, k] · weightᵀ + bias[n],
// then the activation on the result, computed in tiles on our pool's threads
// instead of OpenBLAS's. For callers that interleave large products with loops
// of their own on the pool (the Whisper encoder): one set of threads does both,
// so no idle BLAS threads spin on the cores the pool's loops need; half-precision
// weights are widened tile by tile, never as a whole matrix; bias, accumulation
// and activation are applied while a tile is still in registers.
// Micro-tiles come in AVX-512 (12 rows × 32 columns) and AVX2 + FMA (6 × 16);
// `isa` picks one, and must be one the CPU has (tests pass each in turn).
// Isa::Generic, and a few rows with any kernel, take `linear` (OpenBLAS, or its
// GEMV on the pool) followed by the activation.
void linearOnPool(const float *x, size_t m, size_t k, const TensorView &weight, const float *bias, float *out,
                  ThreadPool &pool, Accumulate accumulate = Accumulate::No, Activation activation = Activation::None,
                  Isa isa = widestIsa());

} // namespace quillora::ml
