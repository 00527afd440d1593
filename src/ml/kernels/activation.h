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
// g = SiLU(g) · u, SiLU(x) = x · sigmoid(x): a SwiGLU's gate. The vector
// paths (AVX2 for AVX-512 as well) keep within about 3e-7 relative of the
// scalar form's expf and give a value the same wherever the vectors start.
void siluTimes(float *g, const float *u, size_t n, Isa isa = widestIsa());

} // namespace quillora::ml
