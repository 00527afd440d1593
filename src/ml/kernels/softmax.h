#pragma once

#include "ml/kernels/isa.h"

#include <cstddef>

namespace quillora::ml {

class ThreadPool;

// Softmax over each of `rows` rows of `cols` values, in place, max-subtracted.
void softmaxRows(float *x, size_t rows, size_t cols, ThreadPool *pool = nullptr);

// out[i] = x[i] − logsumexp(x), in double precision for the sum.
void logSoftmax(const float *x, float *out, size_t n);

// log Σ exp(x[i]) over [0, n); −inf for an empty or all −inf range. The
// exponentials are single precision (each term is at most 1; the vector forms
// within 2e-7 of expf), the sum double. `isa` must be one the CPU has.
double logSumExp(const float *x, size_t n, Isa isa = widestIsa());

} // namespace quillora::ml
