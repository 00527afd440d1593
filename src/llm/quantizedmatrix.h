#pragma once

#include "llm/cachelinevector.h"
#include "llm/quantizedactivations.h"

#include <ml/dtype.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillora {

// How a quantised matrix's tensors are laid out. RowMajor: as the file stores
// them. RowBlocks: blocks of kBlockRows rows, word k of each of a block's rows
// side by side ([block][word][row]) and the groups' factors alike ([block]
// [group][row]), so that the one-input kernels multiply a whole block of rows
// in the lanes of one vector and never sum across lanes.
enum class CodeLayout { RowMajor, RowBlocks };

// A view of one group-wise affine quantised weight matrix [rows, cols] as the hub's
// 4-bit models store it: `words` [rows, cols·bits/32] packs the codes of each row least
// significant bits first, `scales` and `biases` [rows, cols/groupSize] hold one
// F16, BF16 or F32 value per group, and w = scale·q + bias. Points into a mapped
// weight file, or into the model's own copy in `layout`; checked once when the
// model loads.
struct QuantizedMatrix {
    const uint32_t *words = nullptr;
    const void *scales = nullptr;
    const void *biases = nullptr;
    ml::DType scaleType = ml::DType::F16;
    size_t rows = 0;
    size_t cols = 0;
    int groupSize = 64;
    int bits = 4;
    CodeLayout layout = CodeLayout::RowMajor;

    static constexpr size_t kBlockRows = 16;

    size_t wordsPerRow() const { return cols * size_t(bits) / 32; }
    size_t groupsPerRow() const { return cols / size_t(groupSize); }
    // Where word k of a row, and a row's group factors, are stored.
    size_t wordIndex(size_t row, size_t k) const
    {
        return layout == CodeLayout::RowMajor
                   ? row * wordsPerRow() + k
                   : (row / kBlockRows * wordsPerRow() + k) * kBlockRows + row % kBlockRows;
    }
    size_t factorIndex(size_t row, size_t group) const
    {
        return layout == CodeLayout::RowMajor
                   ? row * groupsPerRow() + group
                   : (row / kBlockRows * groupsPerRow() + group) * kBlockRows + row % kBlockRows;
    }
    float scale(size_t row, size_t group) const;
    float bias(size_t row, size_t group) const;
    size_t byteSize() const;
};

// Whether `matrix` can be stored in row blocks: 4-bit codes the int8 kernels
// take, in whole blocks of rows.
bool fitsRowBlocks(const QuantizedMatrix &matrix);
// Whether the fastest one-input kernel on this CPU reads row blocks as they
// are; the others copy them out row by row, so only then do they pay.
bool fastestKernelReadsRowBlocks();
// A row-major matrix's tensors written in row blocks to `words`, `scales` and
// `biases` (each the size of its row-major form); the returned view reads them.
QuantizedMatrix writeRowBlocks(const QuantizedMatrix &rowMajor, uint32_t *words, void *scales, void *biases);
// A row's packed words: in place for a row-major matrix, else gathered into
// `buffer` (wordsPerRow() of them).
const uint32_t *rowWords(const QuantizedMatrix &matrix, size_t row, uint32_t *buffer);
// The factors of rows [first, first + count) as floats, [row][group].
void factorsToFloat(const QuantizedMatrix &matrix, size_t first, size_t count, float *scales, float *biases);

// The codes and their scale: the reference every fast path is tested against.
void dequantizeRow(const QuantizedMatrix &matrix, size_t row, float *out);
void dequantizeRows(const QuantizedMatrix &matrix, size_t rowBegin, size_t rowEnd, float *out);

// y[r] = Σ_c w[r, c] · x[c] over rows [rowBegin, rowEnd), the weights expanded
// group by group and never stored.
void matVecRows(const QuantizedMatrix &matrix, const float *x, float *y, size_t rowBegin, size_t rowEnd);

// The same product against the rounded activations: integer multiply-adds on the
// packed codes, far fewer instructions per weight than the float form, exact for
// the rounded x up to float accumulation.
// Only 4-bit matrices whose group size is a multiple of 64; see supportsInt8.
void matVecRowsInt8(const QuantizedMatrix &matrix, const QuantizedActivations &x, float *y, size_t rowBegin,
                    size_t rowEnd);
bool supportsInt8(const QuantizedMatrix &matrix);

// The kernels for a chunk of inputs this CPU can run, slowest first; prompt
// products use the last. Avx2: 16-bit multiply-adds on 256-bit registers,
// eight inputs abreast. AvxVnni: the same with the multiply-add and its sum in
// one instruction. Avx512Vnni: that instruction on 512-bit registers, sixteen
// inputs abreast. Amx: int8 tiles, sixteen inputs abreast, where the CPU has
// them and Linux lets this process use them.
enum class PromptKernel { Avx2, AvxVnni, Avx512Vnni, Amx };
const std::vector<PromptKernel> &availablePromptKernels();
const char *promptKernelName(PromptKernel kernel);

// A chunk of rounded inputs laid out for a prompt kernel, `lanes()` inputs side
// by side per block. Avx2, AvxVnni and Avx512Vnni: one vector holds the same
// two columns of a block's inputs (x[2p] | x[2p + 1] << 16 per 32-bit lane),
// so one broadcast pair of codes multiplies them all. Amx: per group, each
// plane as 4 bytes of consecutive columns per input, the form of a tile's
// second operand. Lanes past `count` hold zeros.
struct InterleavedActivations {
    PromptKernel kernel = PromptKernel::Avx2;
    CacheLineVector<int32_t> words; // [block][cols / 2][lane]
    CacheLineVector<float> steps;   // [block][group][lane]
    CacheLineVector<float> sums;    // [block][group][lane]
    size_t count = 0;
    size_t cols = 0;
    int groupSize = 64;
    ActivationBits bits = ActivationBits::Sixteen;

    size_t lanes() const { return kernel == PromptKernel::Avx2 || kernel == PromptKernel::AvxVnni ? 8 : 16; }
    size_t blocks() const { return (count + lanes() - 1) / lanes(); }
    size_t groups() const { return cols / size_t(groupSize); }
    // For the fastest prompt kernel, or for `kernel`.
    void resize(size_t count, size_t cols, int groupSize, ActivationBits bits = ActivationBits::Sixteen);
    void resize(size_t count, size_t cols, int groupSize, PromptKernel kernel,
                ActivationBits bits = ActivationBits::Sixteen);
    // Block `block` from inputs[lanes() · block ...]; blocks can fill in parallel.
    void interleaveBlock(const QuantizedActivations *inputs, size_t block);
    // The same straight from the float inputs x[i · stride ...], rounded to
    // `bits` as QuantizedActivations::quantize rounds them.
    void quantizeBlock(const float *x, size_t stride, size_t block);
};

// Whether matMulRowsInt8 reads interleaved inputs for a chunk of `count`.
bool usesInterleavedInputs(size_t count);

// The int8 product for a chunk of inputs: y[i·yStride + r] = W[r] · x_i for r in
// [rowBegin, rowEnd) and every input i, each packed weight row read about once
// for the chunk. Each (row, input) pair comes out exactly as matVecRowsInt8
// gives it: the result for a token never depends on how many tokens share the
// call. `interleaved` holds the same inputs when usesInterleavedInputs(count).
void matMulRowsInt8(const QuantizedMatrix &matrix, const QuantizedActivations *inputs,
                    const InterleavedActivations &interleaved, size_t count, float *y, size_t yStride,
                    size_t rowBegin, size_t rowEnd);
// The same, interleaving the inputs itself, for the fastest prompt kernel or for `kernel`.
void matMulRowsInt8(const QuantizedMatrix &matrix, const QuantizedActivations *inputs, size_t count, float *y,
                    size_t yStride, size_t rowBegin, size_t rowEnd);
void matMulRowsInt8(PromptKernel kernel, const QuantizedMatrix &matrix, const QuantizedActivations *inputs,
                    size_t count, float *y, size_t yStride, size_t rowBegin, size_t rowEnd);

// The int8 kernels this CPU can run, slowest first; matVecRowsInt8 uses the
// last. All of them, and every prompt kernel, give the same bits. Avx2: 8-bit
// multiply-adds into 16 bits, widened. AvxVnni: 8-bit dot products into 32
// bits on 256-bit registers. Avx512Vnni: the same on 512-bit registers.
enum class Int8Kernel { Scalar, Avx2, AvxVnni, Avx512Vnni };
std::vector<Int8Kernel> availableInt8Kernels();
const char *int8KernelName(Int8Kernel kernel);
void matVecRowsInt8(Int8Kernel kernel, const QuantizedMatrix &matrix, const QuantizedActivations &x, float *y,
                    size_t rowBegin, size_t rowEnd);

} // namespace quillora
