#pragma once

#include "llm/quantizedmatrix.h"

#include <cstddef>

// The prompt product on AMX int8 tiles: each group's integer dot per input
// plane on tiles of 16 weight rows × 16 inputs, then the one-input kernel's
// float steps. Internal to the quantised matrix code.
namespace quillora::amx {

constexpr size_t kLanes = 16;

// Whether this CPU has AMX int8 tiles and Linux lets this process use them
// (asked once per process).
bool usable();

// Block `block` of `out` from its own inputs (blockInputs[lane], the lanes
// below out.count), laid out for the tiles: per
// group, the high plane then the low plane, each as groupSize / 4 rows of 16
// inputs × 4 bytes of consecutive columns, the form a tile's second operand takes.
void interleaveBlock(const QuantizedActivations *blockInputs, InterleavedActivations &out, size_t block);

// matMulRowsInt8 over inputs laid out by interleaveBlock.
void matMulRows(const QuantizedMatrix &matrix, const InterleavedActivations &x, float *y, size_t yStride,
                size_t rowBegin, size_t rowEnd);

} // namespace quillora::amx
