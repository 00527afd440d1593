#pragma once

#include "ml/kernels/isa.h"

#include <cstddef>

namespace quillora::ml {

class ThreadPool;

// What a product applies to its result on the way out.
enum class Activation { None, Gelu };

// GELU in its exact erf form, x · Φ(x), in place. `isa` must be one the CPU
// has; every one gives the erf form to within 2e-7 · (1 + |x|).
void gelu(float *x, size_t n, ThreadPool *pool = nullptr, Isa isa = widestIsa());
// SiLU, x · sigmoid(x), in place.
void silu(float *x, size_t n, ThreadPool *pool = nullptr);

} // namespace quillora::ml
