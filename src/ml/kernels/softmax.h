#pragma once

#include <cstddef>

namespace quillora::ml {

class ThreadPool;

// Softmax over each of `rows` rows of `cols` values, in place, max-subtracted.
void softmaxRows(float *x, size_t rows, size_t cols, ThreadPool *pool = nullptr);

// out[i] = x[i] − logsumexp(x), in double precision for the sum.
void logSoftmax(const float *x, float *out, size_t n);

// log Σ exp(x[i]) over [0, n); −inf for an empty or all −inf range.
double logSumExp(const float *x, size_t n);

} // namespace quillora::ml
