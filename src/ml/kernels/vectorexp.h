#pragma once

#include "ml/kernels/isa.h"

#include <cstddef>

namespace quillora::ml {

// The two loops of a max-subtracted softmax.

// x[i] = exp(x[i] − shift) over [0, n), returning the sum of the results. The
// vector paths stay within about 2e-7 relative error of expf, underflow
// smoothly through the subnormals to 0, overflow to +inf and keep NaN; the
// eight- and sixteen-lane ones give the same values. `isa` must be one the
// CPU has; without it, the AVX2 path where the CPU has it.
float expShiftedSum(float *x, size_t n, float shift);
float expShiftedSum(float *x, size_t n, float shift, Isa isa);

// The largest of x[0, n), −inf for none; NaNs are passed over, as
// std::max_element passes them.
float maxValue(const float *x, size_t n, Isa isa = widestIsa());

} // namespace quillora::ml
