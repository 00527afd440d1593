/*
 * Runs products of a weight matrix stored as small integer codes, with a scale and a bias per
 * group of columns, against float or rounded inputs. The matrix lies either row by row or in
 * blocks of rows; rowWords, factorsToFloat and the index methods hide the difference from the
 * float routines here. Products with rounded inputs are handed to a kernel picked by what the CPU
 * supports: one-input kernels for a few inputs, kernels over interleaved blocks of inputs from
 * four upwards. For the latter, InterleavedActivations must be resized first, then each block
 * filled, then multiplied. The lists of kernels run from the plainest to the preferred one, and
 * the default choice is their last entry.
 */
#include "llm/quantizedmatrix.h"

#include "llm/amxpromptkernel.h"
#include "llm/int8rowkernels.h"
#include "llm/promptkernels.h"

#include <ml/kernels/isa.h>

#include <algorithm>
#include <cstring>

namespace quillora {

namespace {

// Reads one factor and widens it to float. The index counts elements, not bytes, and a type other
// than the two 16-bit ones is read as 32-bit float.
float scalarAt(const void *values, ml::DType type, size_t index)
{
    switch (type) {
    case ml::DType::F16:
        return ml::halfToFloat(static_cast<const uint16_t *>(values)[index]);
    case ml::DType::BF16:
        return ml::bf16ToFloat(static_cast<const uint16_t *>(values)[index]);
    default:
        return static_cast<const float *>(values)[index];
    }
}

using Int8Function = void (*)(const QuantizedMatrix &, const QuantizedActivations &, float *, size_t, size_t);

Int8Function int8Function(Int8Kernel kernel)
{
    switch (kernel) {
    case Int8Kernel::Avx512Vnni:
        return int8::rowsVnni;
    case Int8Kernel::AvxVnni:
        return int8::rowsAvxVnni;
    case Int8Kernel::Avx2:
        return int8::rowsAvx2;
    case Int8Kernel::Scalar:
        break;
    }
    return int8::rowsScalar;
}

// Takes the last entry of availableInt8Kernels, which is never empty because the scalar kernel is
// always in it. The static keeps the result, so the CPU is probed once and later calls only load a
// pointer.
Int8Function fastestInt8Function()
{
    static const Int8Function fastest = int8Function(availableInt8Kernels().back());
    return fastest;
}

// Below this many inputs the one-input kernels beat the prompt kernels.
constexpr size_t kFewestInterleavedInputs = 4;

} // namespace

float QuantizedMatrix::scale(size_t row, size_t group) const
{
    return scalarAt(scales, scaleType, factorIndex(row, group));
}

float QuantizedMatrix::bias(size_t row, size_t group) const
{
    return scalarAt(biases, scaleType, factorIndex(row, group));
}

// The condition to check before writeRowBlocks: the int8 kernels can take the codes, and the rows
// fill whole blocks, with no partial block at the end.
bool fitsRowBlocks(const QuantizedMatrix &matrix)
{
    return supportsInt8(matrix) && matrix.rows % QuantizedMatrix::kBlockRows == 0;
}

// The scalar kernel is last in the list only when the CPU lacks AVX2, so this is true as soon as
// one vector kernel is available.
bool fastestKernelReadsRowBlocks()
{
    return availableInt8Kernels().back() != Int8Kernel::Scalar;
}

// Reorders a row-major matrix into caller-provided arrays and returns a description pointing at
// them. The arrays must have room for as many words and factors as the source, must not overlap
// it, and must outlive the returned matrix, which does not own them.
QuantizedMatrix writeRowBlocks(const QuantizedMatrix &rowMajor, uint32_t *words, void *scales, void *biases)
{
    QuantizedMatrix blocked = rowMajor;
    blocked.layout = CodeLayout::RowBlocks;
    blocked.words = words;
    blocked.scales = scales;
    blocked.biases = biases;
    const size_t factorBytes = ml::dtypeSize(rowMajor.scaleType);
    for (size_t r = 0; r < rowMajor.rows; ++r) {
        for (size_t k = 0; k < rowMajor.wordsPerRow(); ++k)
            words[blocked.wordIndex(r, k)] = rowMajor.words[rowMajor.wordIndex(r, k)];
        for (size_t g = 0; g < rowMajor.groupsPerRow(); ++g) {
            // Factors are moved as raw bytes in their stored type, so nothing is rounded and
            // scaleType stays valid for the copy.
            const size_t from = rowMajor.factorIndex(r, g) * factorBytes, to = blocked.factorIndex(r, g) * factorBytes;
            std::memcpy(static_cast<char *>(scales) + to, static_cast<const char *>(rowMajor.scales) + from, factorBytes);
            std::memcpy(static_cast<char *>(biases) + to, static_cast<const char *>(rowMajor.biases) + from, factorBytes);
        }
    }
    return blocked;
}

// Gives a row's words in column order whatever the layout. Row-major rows are returned in place
// and the buffer stays untouched; rows in blocks are gathered into `buffer`, which needs
// wordsPerRow() entries and must live as long as the result is used.
const uint32_t *rowWords(const QuantizedMatrix &matrix, size_t row, uint32_t *buffer)
{
    if (matrix.layout == CodeLayout::RowMajor)
        return matrix.words + row * matrix.wordsPerRow();
    for (size_t k = 0; k < matrix.wordsPerRow(); ++k)
        buffer[k] = matrix.words[matrix.wordIndex(row, k)];
    return buffer;
}

// Writes the factors of rows [first, first + count) as floats, row after row, with groupsPerRow()
// values for each; output row 0 is matrix row `first`.
void factorsToFloat(const QuantizedMatrix &matrix, size_t first, size_t count, float *scales, float *biases)
{
    const size_t groups = matrix.groupsPerRow();
    if (matrix.layout == CodeLayout::RowMajor) {
        // The rows' factors are contiguous: widened in one call each.
        const size_t offset = first * groups * ml::dtypeSize(matrix.scaleType);
        ml::toFloat(static_cast<const char *>(matrix.scales) + offset, matrix.scaleType, scales, count * groups);
        ml::toFloat(static_cast<const char *>(matrix.biases) + offset, matrix.scaleType, biases, count * groups);
        return;
    }
    // Each group's factors of a block's rows lie side by side: widened sixteen
    // at a time, then put in their rows.
    constexpr size_t kRows = QuantizedMatrix::kBlockRows;
    const size_t factorBytes = ml::dtypeSize(matrix.scaleType);
    float widened[2][kRows];
    for (size_t block = first / kRows; block * kRows < first + count; ++block)
        for (size_t g = 0; g < groups; ++g) {
            const size_t at = matrix.factorIndex(block * kRows, g) * factorBytes;
            ml::toFloat(static_cast<const char *>(matrix.scales) + at, matrix.scaleType, widened[0], kRows);
            ml::toFloat(static_cast<const char *>(matrix.biases) + at, matrix.scaleType, widened[1], kRows);
            // A block is widened whole, but only the requested rows are kept. With blocks of 16
            // rows, first = 10 and count = 10 take rows 10 to 15 from block 0 and rows 16 to 19
            // from block 1, the latter landing in output rows 6 to 9.
            for (size_t r = std::max(first, block * kRows); r < std::min(first + count, block * kRows + kRows); ++r) {
                scales[(r - first) * groups + g] = widened[0][r - block * kRows];
                biases[(r - first) * groups + g] = widened[1][r - block * kRows];
            }
        }
}

// The factor term is doubled because scales and biases are two arrays of equal size.
size_t QuantizedMatrix::byteSize() const
{
    return rows * (wordsPerRow() * 4 + 2 * groupsPerRow() * ml::dtypeSize(scaleType));
}

void dequantizeRow(const QuantizedMatrix &matrix, size_t row, float *out)
{
    // One buffer per thread, kept between calls, so threads can dequantise different rows at once
    // without sharing it or allocating for each row.
    thread_local std::vector<uint32_t> buffer;
    buffer.resize(matrix.wordsPerRow());
    const uint32_t *words = rowWords(matrix, row, buffer.data());
    // Codes fill each word from its low bits up. With 4 bits a word holds 32 / 4 = 8 codes and the
    // mask is 15, so column 10 is in word 1, shifted right by 2 · 4 = 8.
    const size_t perWord = 32 / size_t(matrix.bits);
    const uint32_t mask = (1u << matrix.bits) - 1u;
    for (size_t g = 0; g < matrix.groupsPerRow(); ++g) {
        const float scale = matrix.scale(row, g);
        const float bias = matrix.bias(row, g);
        for (size_t c = g * size_t(matrix.groupSize); c < (g + 1) * size_t(matrix.groupSize); ++c) {
            const uint32_t code = (words[c / perWord] >> ((c % perWord) * size_t(matrix.bits))) & mask;
            out[c] = scale * float(code) + bias;
        }
    }
}

// Output starts at `out` for rowBegin, not at the row's place in the full matrix.
void dequantizeRows(const QuantizedMatrix &matrix, size_t rowBegin, size_t rowEnd, float *out)
{
    for (size_t r = rowBegin; r < rowEnd; ++r)
        dequantizeRow(matrix, r, out + (r - rowBegin) * matrix.cols);
}

// The float product, usable for layouts and code widths the int8 kernels do not take. Results go
// to y[row] with the matrix's own row number, so threads given disjoint row ranges can share one
// `y`.
void matVecRows(const QuantizedMatrix &matrix, const float *x, float *y, size_t rowBegin, size_t rowEnd)
{
    const size_t perWord = 32 / size_t(matrix.bits);
    const uint32_t mask = (1u << matrix.bits) - 1u;
    thread_local std::vector<uint32_t> buffer;
    buffer.resize(matrix.wordsPerRow());
    for (size_t r = rowBegin; r < rowEnd; ++r) {
        const uint32_t *words = rowWords(matrix, r, buffer.data());
        float sum = 0.0f;
        for (size_t g = 0; g < matrix.groupsPerRow(); ++g) {
            const size_t base = g * size_t(matrix.groupSize);
            float codeDot = 0.0f;
            float inputSum = 0.0f;
            for (size_t i = 0; i < size_t(matrix.groupSize); ++i) {
                const size_t c = base + i;
                const uint32_t code = (words[c / perWord] >> ((c % perWord) * size_t(matrix.bits))) & mask;
                codeDot += float(code) * x[c];
                inputSum += x[c];
            }
            // Scale and bias are constant within a group, so Σ (scale · code + bias) · x becomes
            // scale · Σ code · x + bias · Σ x. With scale 0.5, bias -1, codes 2 and 4 and inputs 1
            // and 3, that is 0.5 · 14 - 1 · 4 = 3, the same as weights 0 and 1 give.
            sum += matrix.scale(r, g) * codeDot + matrix.bias(r, g) * inputSum;
        }
        y[r] = sum;
    }
}

// Groups must be whole runs of 64 columns because the rounded inputs are split into their planes
// 64 at a time.
bool supportsInt8(const QuantizedMatrix &matrix)
{
    return matrix.bits == 4 && matrix.groupSize % 64 == 0;
}

// The order matters: callers take back() as the default kernel. Scalar comes first and needs no
// CPU feature, and the VNNI kernels are considered only when AVX2 is present.
std::vector<Int8Kernel> availableInt8Kernels()
{
    std::vector<Int8Kernel> kernels{Int8Kernel::Scalar};
    if (ml::cpuHas(ml::Isa::Avx2)) {
        kernels.push_back(Int8Kernel::Avx2);
        if (ml::cpuHas(ml::Isa::AvxVnni))
            kernels.push_back(Int8Kernel::AvxVnni);
        // AVX-512 alone is not enough: the byte and word, vector length and VNNI extensions are
        // separate CPU features, each tested here.
        if (ml::cpuHas(ml::Isa::Avx512) && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vnni"))
            kernels.push_back(Int8Kernel::Avx512Vnni);
    }
    return kernels;
}

const char *int8KernelName(Int8Kernel kernel)
{
    switch (kernel) {
    case Int8Kernel::Avx512Vnni:
        return "AVX-512 VNNI";
    case Int8Kernel::AvxVnni:
        return "AVX-VNNI";
    case Int8Kernel::Avx2:
        return "AVX2";
    case Int8Kernel::Scalar:
        break;
    }
    return "scalar";
}

// Runs the named kernel without checking the CPU, so `kernel` has to come from
// availableInt8Kernels.
void matVecRowsInt8(Int8Kernel kernel, const QuantizedMatrix &matrix, const QuantizedActivations &x, float *y,
                    size_t rowBegin, size_t rowEnd)
{
    int8Function(kernel)(matrix, x, y, rowBegin, rowEnd);
}

void matVecRowsInt8(const QuantizedMatrix &matrix, const QuantizedActivations &x, float *y, size_t rowBegin,
                    size_t rowEnd)
{
    fastestInt8Function()(matrix, x, y, rowBegin, rowEnd);
}

// Maps the one-input kernels to their prompt counterparts in the same order, then puts AMX last so
// that back() prefers it. The scalar kernel has no counterpart, so the list can be empty and
// back() needs a check first.
const std::vector<PromptKernel> &availablePromptKernels()
{
    static const std::vector<PromptKernel> kernels = [] {
        std::vector<PromptKernel> found;
        for (const Int8Kernel kernel : availableInt8Kernels())
            switch (kernel) {
            case Int8Kernel::Avx2:
                found.push_back(PromptKernel::Avx2);
                break;
            case Int8Kernel::AvxVnni:
                found.push_back(PromptKernel::AvxVnni);
                break;
            case Int8Kernel::Avx512Vnni:
                found.push_back(PromptKernel::Avx512Vnni);
                break;
            case Int8Kernel::Scalar:
                break;
            }
        if (amx::usable())
            found.push_back(PromptKernel::Amx);
        return found;
    }();
    return kernels;
}

const char *promptKernelName(PromptKernel kernel)
{
    switch (kernel) {
    case PromptKernel::Amx:
        return "AMX";
    case PromptKernel::Avx512Vnni:
        return "AVX-512 VNNI";
    case PromptKernel::AvxVnni:
        return "AVX-VNNI";
    case PromptKernel::Avx2:
        break;
    }
    return "AVX2";
}

// Needs a non-empty list of prompt kernels, which usesInterleavedInputs confirms.
void InterleavedActivations::resize(size_t countIn, size_t colsIn, int groupSizeIn, ActivationBits bitsIn)
{
    resize(countIn, colsIn, groupSizeIn, availablePromptKernels().back(), bitsIn);
}

void InterleavedActivations::resize(size_t countIn, size_t colsIn, int groupSizeIn, PromptKernel kernelIn,
                                    ActivationBits bitsIn)
{
    kernel = kernelIn;
    count = countIn;
    cols = colsIn;
    groupSize = groupSizeIn;
    bits = bitsIn;
    // One word holds a pair of inputs of one lane, hence cols / 2. One block of 8 lanes and 128
    // columns takes 1 · 128 / 2 · 8 = 512 words. Steps and sums are kept per group and lane.
    words.resize(blocks() * cols / 2 * lanes());
    steps.resize(blocks() * groups() * lanes());
    sums.resize(blocks() * groups() * lanes());
}

// The AMX routine expects a pointer to the block's first input, while the other finds it from the
// whole array, so only the first call offsets `inputs`.
void InterleavedActivations::interleaveBlock(const QuantizedActivations *inputs, size_t block)
{
    if (kernel == PromptKernel::Amx)
        amx::interleaveBlock(inputs + block * lanes(), *this, block);
    else
        prompt::interleaveBlock(inputs, *this, block);
}

void InterleavedActivations::quantizeBlock(const float *x, size_t stride, size_t block)
{
    if (kernel != PromptKernel::Amx) {
        prompt::quantizeBlock(x, stride, *this, block);
        return;
    }
    thread_local std::vector<QuantizedActivations> inputs(amx::kLanes);
    // The last block may be short: with 16 lanes and 20 inputs, block 1 quantises only lanes 0 to
    // 3, and nothing is read past the last input of `x`.
    for (size_t lane = 0; lane < lanes() && block * lanes() + lane < count; ++lane)
        inputs[lane].quantize(x + (block * lanes() + lane) * stride, cols, groupSize, bits);
    // No offset here, unlike in interleaveBlock: the local array already starts at this block's
    // first input.
    amx::interleaveBlock(inputs.data(), *this, block);
}

// Callers preparing inputs must decide by this same test, since matMulRowsInt8 uses it to choose
// which form it reads. Three inputs go one by one, four are interleaved if a prompt kernel exists.
bool usesInterleavedInputs(size_t count)
{
    return count >= kFewestInterleavedInputs && !availablePromptKernels().empty();
}

// Reads only one of the two input forms: `inputs` below the threshold, `interleaved` otherwise, so
// the other may be left empty. Input i's results start at y + i · yStride. The prompt kernels are
// not passed `count`, so interleaved.count has to agree with it.
void matMulRowsInt8(const QuantizedMatrix &matrix, const QuantizedActivations *inputs,
                    const InterleavedActivations &interleaved, size_t count, float *y, size_t yStride,
                    size_t rowBegin, size_t rowEnd)
{
    if (!usesInterleavedInputs(count)) {
        for (size_t i = 0; i < count; ++i)
            fastestInt8Function()(matrix, inputs[i], y + i * yStride, rowBegin, rowEnd);
        return;
    }
    if (interleaved.kernel == PromptKernel::Amx)
        amx::matMulRows(matrix, interleaved, y, yStride, rowBegin, rowEnd);
    else
        prompt::matMulRows(matrix, interleaved, y, yStride, rowBegin, rowEnd);
}

// The empty InterleavedActivations is never read, because the callee repeats the same test on
// `count`.
void matMulRowsInt8(const QuantizedMatrix &matrix, const QuantizedActivations *inputs, size_t count, float *y,
                    size_t yStride, size_t rowBegin, size_t rowEnd)
{
    if (usesInterleavedInputs(count))
        matMulRowsInt8(availablePromptKernels().back(), matrix, inputs, count, y, yStride, rowBegin, rowEnd);
    else
        matMulRowsInt8(matrix, inputs, InterleavedActivations{}, count, y, yStride, rowBegin, rowEnd);
}

// Interleaves all inputs anew on each call. When rows are shared out among threads, filling the
// blocks once and calling the overload that takes them avoids repeating that work for each range
// of rows.
void matMulRowsInt8(PromptKernel kernel, const QuantizedMatrix &matrix, const QuantizedActivations *inputs,
                    size_t count, float *y, size_t yStride, size_t rowBegin, size_t rowEnd)
{
    InterleavedActivations interleaved;
    interleaved.resize(count, matrix.cols, matrix.groupSize, kernel);
    for (size_t block = 0; block < interleaved.blocks(); ++block)
        interleaved.interleaveBlock(inputs, block);
    matMulRowsInt8(matrix, inputs, interleaved, count, y, yStride, rowBegin, rowEnd);
}

} // namespace quillora
