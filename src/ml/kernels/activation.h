#pragma once

#include <cstddef>

namespace quillora::ml {

class ThreadPool;

// GELU in its exact erf form, x · Φ(x), in place.
void gelu(float *x, size_t n, ThreadPool *pool = nullptr);
// SiLU, x · sigmoid(x), in place.
void silu(float *x, size_t n, ThreadPool *pool = nullptr);

} // namespace quillora::ml
