#pragma once

#include <cstddef>

namespace quillora::ml {

// x[i] = exp(x[i] − shift) over [0, n), returning the sum of the results: the
// inner loop of a max-subtracted softmax. The AVX2 path stays within about
// 2e-7 relative error of expf, underflows smoothly through the subnormals to 0,
// overflows to +inf and keeps NaN.
float expShiftedSum(float *x, size_t n, float shift);

} // namespace quillora::ml
