#pragma once

#include "ml/tensor.h"

#include <cstddef>

namespace quillora::ml {

class ThreadPool;

enum class Accumulate { No, Yes };

// out[m, n] (= or +=) x[m, k] · weightᵀ + bias[n], with weight [n, k] in F32, F16
// or BF16 and bias optional (F32). Many rows (the encoder, prompts) go to
// OpenBLAS sgemm, half-precision weights widened on the fly; a few rows (one
// decoder step) go to a GEMV that reads each weight once for all rows, which is
// what bounds a decoder step.
void linear(const float *x, size_t m, size_t k, const TensorView &weight, const float *bias, float *out,
            ThreadPool &pool, Accumulate accumulate = Accumulate::No);

// The same product in plain loops with double sums: the reference kernels are tested against.
void linearReference(const float *x, size_t m, size_t k, const TensorView &weight, const float *bias, float *out);

// Row-major C = alpha · op(A) · op(B) + beta · C through OpenBLAS.
void sgemm(bool transA, bool transB, size_t m, size_t n, size_t k, float alpha, const float *a, size_t lda,
           const float *b, size_t ldb, float beta, float *c, size_t ldc);

// Below this many rows `linear` takes the GEMV path.
inline constexpr size_t kGemvMaxRows = 8;

} // namespace quillora::ml
