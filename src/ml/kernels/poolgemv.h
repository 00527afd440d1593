#pragma once

#include "ml/kernels/activation.h"
#include "ml/kernels/gemm.h"
#include "ml/kernels/isa.h"
#include "ml/tensor.h"

#include <cstddef>

namespace quillora::ml {

class ThreadPool;

// out[m, n] (= or +=) x[m, k] · weightᵀ + bias[n], then the activation, for a
// few rows (m ≤ kGemvMaxRows: a decoder step). Such a product is bound by
// reading the weights: each weight is read once for all rows, four rows of the
// matrix interleaved, and each thread prefetches the next four while it
// multiplies these, which one core's hardware prefetchers alone do not keep up
// with. weight [n, k] is F32, F16 or BF16, bias optional (F32); `isa` is AVX2
// or AVX-512 and must be one the CPU has (tests pass each in turn).
void gemvOnPool(const float *x, size_t m, size_t k, const TensorView &weight, const float *bias, float *out,
                ThreadPool &pool, Accumulate accumulate = Accumulate::No, Activation activation = Activation::None,
                Isa isa = widestIsa());

} // namespace quillora::ml
