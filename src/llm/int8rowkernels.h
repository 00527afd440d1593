#pragma once

#include "llm/quantizedmatrix.h"

#include <cstddef>

// The one-input int8 products, internal to the quantised matrix code. Every
// kernel here and every prompt kernel gives the same bits for a (row, input)
// pair: each group's dot of codes and rounded inputs is an exact integer, and
// the float steps that follow are fixed. Lane l of two accumulators takes the
// groups g ≡ l (mod 8) in order from +0, one adding dot · (scale · step), the
// other bias · Σx, each by one fused multiply-add; with v_l the sum of lane l
// of both, the result is ((v0 + v4) + (v2 + v6)) + ((v1 + v5) + (v3 + v7)).
namespace quillora::int8 {

constexpr size_t kFloatLanes = 8;

void rowsScalar(const QuantizedMatrix &matrix, const QuantizedActivations &x, float *y, size_t rowBegin,
                size_t rowEnd);
// AVX2: the codes times each plane by 8-bit multiply-adds into 16 bits; a
// matrix in row blocks eight rows in the lanes of each.
void rowsAvx2(const QuantizedMatrix &matrix, const QuantizedActivations &x, float *y, size_t rowBegin,
              size_t rowEnd);
// AVX-VNNI: a matrix in row blocks, eight rows in the lanes of each 256-bit
// dot product of bytes; a row-major one goes through rowsAvx2.
void rowsAvxVnni(const QuantizedMatrix &matrix, const QuantizedActivations &x, float *y, size_t rowBegin,
                 size_t rowEnd);
// AVX-512 VNNI: 64 bytes of codes (two groups of 64) per multiply-add into 32 bits.
void rowsVnni(const QuantizedMatrix &matrix, const QuantizedActivations &x, float *y, size_t rowBegin,
              size_t rowEnd);

} // namespace quillora::int8
