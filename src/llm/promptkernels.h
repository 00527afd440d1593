#pragma once

#include "llm/quantizedmatrix.h"

#include <cstddef>

// The prompt products on vector registers, internal to the quantised matrix
// code: blocks of inputs side by side in the lanes (eight on AVX2, sixteen on
// AVX-512), each broadcast pair of 16-bit codes multiplying a whole block, and
// each (row, input) pair given the one-input kernels' float steps.
namespace quillora::prompt {

// Block `block` of `out` (kernel Avx2 or Vnni) from inputs[lanes · block ...].
void interleaveBlock(const QuantizedActivations *inputs, InterleavedActivations &out, size_t block);

// The same block straight from the float inputs x[i · stride ...].
void quantizeBlock(const float *x, size_t stride, InterleavedActivations &out, size_t block);

// matMulRowsInt8 over inputs laid out by interleaveBlock.
void matMulRows(const QuantizedMatrix &matrix, const InterleavedActivations &x, float *y, size_t yStride,
                size_t rowBegin, size_t rowEnd);

} // namespace quillora::prompt
