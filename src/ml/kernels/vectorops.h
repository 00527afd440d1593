#pragma once

#include <cstddef>
#include <cstdint>

namespace quillora::ml {

// Short-vector kernels for attention over cached keys and values. Keys and
// values may be F16 (halving the bytes a decoder step reads) or F32.
float dot(const float *a, const float *b, size_t n);
float dot(const float *a, const uint16_t *halfB, size_t n);
// y += alpha · x
void axpy(float alpha, const float *x, float *y, size_t n);
void axpy(float alpha, const uint16_t *halfX, float *y, size_t n);

} // namespace quillora::ml
