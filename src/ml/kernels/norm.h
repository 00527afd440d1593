#pragma once

#include "ml/kernels/isa.h"

#include <cstddef>

namespace quillora::ml {

class ThreadPool;

// out[r] = (x[r] − mean) / sqrt(var + eps) · gamma + beta for each of `rows`
// rows of `dim` values; statistics in double (vector lanes of double where
// `isa` has them, which the CPU must). out may equal x. With a pool the rows
// are split across its threads.
void layerNorm(const float *x, float *out, size_t rows, size_t dim, const float *gamma, const float *beta, float eps,
               ThreadPool *pool = nullptr, Isa isa = widestIsa());

// out[r] = x[r] / sqrt(mean(x²) + eps) · gamma, mean(x²) in double as for layerNorm.
void rmsNorm(const float *x, float *out, size_t rows, size_t dim, const float *gamma, float eps,
             ThreadPool *pool = nullptr, Isa isa = widestIsa());

} // namespace quillora::ml
