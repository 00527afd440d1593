#include "llm/quantizedmatrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>

namespace quillora {

namespace {

// The int8 layout interleaves inputs in runs of this many: one 32-byte load of
// packed 4-bit codes.
constexpr size_t kRun = 64;
// The largest rounded input, 127 · 256 + 127: the most whose high byte fits int8.
constexpr long kLargestRounded = 32639;
// How far ahead of the codes being multiplied the kernels prefetch.
constexpr size_t kPrefetchBytes = 2048;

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

const uint8_t *rowCodes(const QuantizedMatrix &matrix, size_t row)
{
    return reinterpret_cast<const uint8_t *>(matrix.words + row * matrix.wordsPerRow());
}

void matVecInt8Scalar(const QuantizedMatrix &matrix, const QuantizedActivations &x, float *y, size_t rowBegin,
                      size_t rowEnd)
{
    const size_t groups = matrix.groupsPerRow();
    const size_t runsPerGroup = size_t(matrix.groupSize) / kRun;
    for (size_t r = rowBegin; r < rowEnd; ++r) {
        const uint8_t *codes = rowCodes(matrix, r);
        float sum = 0.0f;
        for (size_t g = 0; g < groups; ++g) {
            int32_t highDot = 0, lowDot = 0;
            for (size_t run = g * runsPerGroup; run < (g + 1) * runsPerGroup; ++run) {
                const uint8_t *bytes = codes + run * (kRun / 2);
                const int8_t *high = x.high.data() + run * kRun;
                const int8_t *low = x.low.data() + run * kRun;
                for (size_t b = 0; b < kRun / 2; ++b) {
                    const int32_t even = bytes[b] & 0x0f, odd = bytes[b] >> 4;
                    highDot += even * high[b] + odd * high[kRun / 2 + b];
                    lowDot += even * low[b] + odd * low[kRun / 2 + b];
                }
            }
            const int32_t dot = highDot * 256 + lowDot;
            sum += matrix.scale(r, g) * x.steps[g] * float(dot) + matrix.bias(r, g) * x.sums[g];
        }
        y[r] = sum;
    }
}

__attribute__((target("avx2,fma,f16c"))) inline __m256 widen8Values(const void *values, ml::DType type, size_t index)
{
    const auto *halves = static_cast<const uint16_t *>(values) + index;
    if (type == ml::DType::F16)
        return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(halves)));
    if (type == ml::DType::BF16)
        return _mm256_castsi256_ps(
            _mm256_slli_epi32(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(halves))), 16));
    return _mm256_loadu_ps(static_cast<const float *>(values) + index);
}

// Decoding waits on the loads of packed codes (measured: twice the single-thread
// rate with this): each block of eight groups asks for one block's worth of
// codes (256 bytes at group size 64) 2 KiB ahead.
inline void prefetchCodes(const uint8_t *nextBlock)
{
    for (size_t line = 0; line < 4; ++line)
        _mm_prefetch(reinterpret_cast<const char *>(nextBlock + kPrefetchBytes + line * 64), _MM_HINT_T0);
}

__attribute__((target("avx2,fma,f16c"))) inline float horizontalSum(__m256 v)
{
    __m128 half = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    half = _mm_add_ps(half, _mm_movehl_ps(half, half));
    half = _mm_add_ss(half, _mm_movehdup_ps(half));
    return _mm_cvtss_f32(half);
}

// The per-group factors of one row for groups [g, g + 8): scale·step into
// `scaled`, and bias·Σx added to `biasSum`. The SIMD kernels share these; each
// writes its own group loop so its dot product inlines under its own target.
__attribute__((target("avx2,fma,f16c"))) inline void groupFactors8(const QuantizedMatrix &matrix,
                                                                   const QuantizedActivations &x, size_t row,
                                                                   size_t g, float *scaled, __m256 &biasSum)
{
    const size_t index = row * matrix.groupsPerRow() + g;
    _mm256_store_ps(scaled, _mm256_mul_ps(widen8Values(matrix.scales, matrix.scaleType, index),
                                          _mm256_loadu_ps(x.steps.data() + g)));
    biasSum = _mm256_fmadd_ps(widen8Values(matrix.biases, matrix.scaleType, index),
                              _mm256_loadu_ps(x.sums.data() + g), biasSum);
}

// The two planes' dot products joined into the 16-bit inputs' one: high · 256 +
// low, exact in 32 bits (each lane sums at most 8 · 15 · 128 per run and plane).
__attribute__((target("avx2"))) inline __m256i joinPlanes(__m256i highDot, __m256i lowDot)
{
    return _mm256_add_epi32(_mm256_slli_epi32(highDot, 8), lowDot);
}

template <typename Pointer> inline const __m256i *vectorAt(Pointer p)
{
    return reinterpret_cast<const __m256i *>(p);
}

// Codes ≤ 15 and |x| ≤ 128: each 16-bit pair sum stays below 2·2·15·128.
__attribute__((target("avx2,fma,f16c"))) inline __m256i planeDotAvx2(__m256i low, __m256i high, const int8_t *plane)
{
    const __m256i pairs = _mm256_add_epi16(_mm256_maddubs_epi16(low, _mm256_loadu_si256(vectorAt(plane))),
                                           _mm256_maddubs_epi16(high, _mm256_loadu_si256(vectorAt(plane + 32))));
    return _mm256_madd_epi16(pairs, _mm256_set1_epi16(1));
}

__attribute__((target("avx2,fma,f16c"))) inline __m256i groupDotAvx2(const uint8_t *codes,
                                                                     const QuantizedActivations &x, size_t runBegin,
                                                                     size_t runEnd)
{
    const __m256i lowNibbles = _mm256_set1_epi8(0x0f);
    __m256i highDot = _mm256_setzero_si256(), lowDot = _mm256_setzero_si256();
    for (size_t run = runBegin; run < runEnd; ++run) {
        const __m256i packed = _mm256_loadu_si256(vectorAt(codes + run * 32));
        const __m256i low = _mm256_and_si256(packed, lowNibbles);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(packed, 4), lowNibbles);
        highDot = _mm256_add_epi32(highDot, planeDotAvx2(low, high, x.high.data() + run * kRun));
        lowDot = _mm256_add_epi32(lowDot, planeDotAvx2(low, high, x.low.data() + run * kRun));
    }
    return joinPlanes(highDot, lowDot);
}

// AVX-512 VNNI multiplies unsigned codes by signed activations and accumulates
// into 32 bits in one instruction.
__attribute__((target("avx2,fma,f16c,avx512vl,avx512vnni"), always_inline)) inline __m256i
planeDotVnni(__m256i dot, __m256i low, __m256i high, const int8_t *plane)
{
    dot = _mm256_dpbusd_epi32(dot, low, _mm256_loadu_si256(vectorAt(plane)));
    return _mm256_dpbusd_epi32(dot, high, _mm256_loadu_si256(vectorAt(plane + 32)));
}

__attribute__((target("avx2,fma,f16c,avx512vl,avx512vnni"))) inline __m256i
groupDotVnni(const uint8_t *codes, const QuantizedActivations &x, size_t runBegin, size_t runEnd)
{
    const __m256i lowNibbles = _mm256_set1_epi8(0x0f);
    __m256i highDot = _mm256_setzero_si256(), lowDot = _mm256_setzero_si256();
    for (size_t run = runBegin; run < runEnd; ++run) {
        const __m256i packed = _mm256_loadu_si256(vectorAt(codes + run * 32));
        const __m256i low = _mm256_and_si256(packed, lowNibbles);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(packed, 4), lowNibbles);
        highDot = planeDotVnni(highDot, low, high, x.high.data() + run * kRun);
        lowDot = planeDotVnni(lowDot, low, high, x.low.data() + run * kRun);
    }
    return joinPlanes(highDot, lowDot);
}

__attribute__((target("avx2,fma,f16c"))) void matVecInt8Avx2(const QuantizedMatrix &matrix,
                                                             const QuantizedActivations &x, float *y,
                                                             size_t rowBegin, size_t rowEnd)
{
    const size_t groups = matrix.groupsPerRow();
    const size_t runs = size_t(matrix.groupSize) / kRun;
    alignas(32) float scaled[8];
    for (size_t r = rowBegin; r < rowEnd; ++r) {
        const uint8_t *codes = rowCodes(matrix, r);
        __m256 acc = _mm256_setzero_ps(), biasSum = _mm256_setzero_ps();
        float tail = 0.0f;
        size_t g = 0;
        for (; g + 8 <= groups; g += 8) {
            prefetchCodes(codes + (g + 8) * runs * 32);
            groupFactors8(matrix, x, r, g, scaled, biasSum);
            for (size_t k = 0; k < 8; ++k)
                acc = _mm256_fmadd_ps(_mm256_cvtepi32_ps(groupDotAvx2(codes, x, (g + k) * runs,
                                                                      (g + k + 1) * runs)),
                                      _mm256_set1_ps(scaled[k]), acc);
        }
        for (; g < groups; ++g) {
            const __m256i dot = groupDotAvx2(codes, x, g * runs, (g + 1) * runs);
            acc = _mm256_fmadd_ps(_mm256_cvtepi32_ps(dot), _mm256_set1_ps(matrix.scale(r, g) * x.steps[g]), acc);
            tail += matrix.bias(r, g) * x.sums[g];
        }
        y[r] = horizontalSum(_mm256_add_ps(acc, biasSum)) + tail;
    }
}

__attribute__((target("avx2,fma,f16c,avx512vl,avx512vnni"))) void
matVecInt8Vnni(const QuantizedMatrix &matrix, const QuantizedActivations &x, float *y, size_t rowBegin,
               size_t rowEnd)
{
    const size_t groups = matrix.groupsPerRow();
    const size_t runs = size_t(matrix.groupSize) / kRun;
    alignas(32) float scaled[8];
    for (size_t r = rowBegin; r < rowEnd; ++r) {
        const uint8_t *codes = rowCodes(matrix, r);
        __m256 acc = _mm256_setzero_ps(), biasSum = _mm256_setzero_ps();
        float tail = 0.0f;
        size_t g = 0;
        for (; g + 8 <= groups; g += 8) {
            prefetchCodes(codes + (g + 8) * runs * 32);
            groupFactors8(matrix, x, r, g, scaled, biasSum);
            for (size_t k = 0; k < 8; ++k)
                acc = _mm256_fmadd_ps(_mm256_cvtepi32_ps(groupDotVnni(codes, x, (g + k) * runs,
                                                                      (g + k + 1) * runs)),
                                      _mm256_set1_ps(scaled[k]), acc);
        }
        for (; g < groups; ++g) {
            const __m256i dot = groupDotVnni(codes, x, g * runs, (g + 1) * runs);
            acc = _mm256_fmadd_ps(_mm256_cvtepi32_ps(dot), _mm256_set1_ps(matrix.scale(r, g) * x.steps[g]), acc);
            tail += matrix.bias(r, g) * x.sums[g];
        }
        y[r] = horizontalSum(_mm256_add_ps(acc, biasSum)) + tail;
    }
}

// A prompt's product multiplies each weight row by several inputs: this loads
// and splits the codes once for four of them. Per input it runs the operations
// of matVecInt8Vnni in the same order, so each result is bit for bit the same.
constexpr size_t kInputsPerBlock = 4;

// The dot products of one group's codes with four inputs. The loops over the
// inputs are unrolled so the accumulators stay in registers.
__attribute__((target("avx2,fma,f16c,avx512vl,avx512vnni"), always_inline)) inline void
groupDotsVnni4(const uint8_t *codes, const QuantizedActivations *x, size_t runBegin, size_t runEnd,
               __m256i (&dot)[kInputsPerBlock])
{
    const __m256i lowNibbles = _mm256_set1_epi8(0x0f);
    __m256i highDot[kInputsPerBlock], lowDot[kInputsPerBlock];
    #pragma GCC unroll 4
    for (size_t i = 0; i < kInputsPerBlock; ++i)
        highDot[i] = lowDot[i] = _mm256_setzero_si256();
    for (size_t run = runBegin; run < runEnd; ++run) {
        const __m256i packed = _mm256_loadu_si256(vectorAt(codes + run * 32));
        const __m256i low = _mm256_and_si256(packed, lowNibbles);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(packed, 4), lowNibbles);
        #pragma GCC unroll 4
        for (size_t i = 0; i < kInputsPerBlock; ++i) {
            highDot[i] = planeDotVnni(highDot[i], low, high, x[i].high.data() + run * kRun);
            lowDot[i] = planeDotVnni(lowDot[i], low, high, x[i].low.data() + run * kRun);
        }
    }
    #pragma GCC unroll 4
    for (size_t i = 0; i < kInputsPerBlock; ++i)
        dot[i] = joinPlanes(highDot[i], lowDot[i]);
}

__attribute__((target("avx2,fma,f16c,avx512vl,avx512vnni"))) void
matMulInt8Vnni4(const QuantizedMatrix &matrix, const QuantizedActivations *x, float *y, size_t yStride, size_t row)
{
    constexpr size_t n = kInputsPerBlock;
    const size_t groups = matrix.groupsPerRow();
    const size_t runs = size_t(matrix.groupSize) / kRun;
    const uint8_t *codes = rowCodes(matrix, row);
    __m256 acc[n], biasSum[n];
    float tail[n];
    #pragma GCC unroll 4
    for (size_t i = 0; i < n; ++i) {
        acc[i] = biasSum[i] = _mm256_setzero_ps();
        tail[i] = 0.0f;
    }
    alignas(32) float scaled[n][8];
    __m256i dot[n];
    size_t g = 0;
    for (; g + 8 <= groups; g += 8) {
        prefetchCodes(codes + (g + 8) * runs * 32);
        #pragma GCC unroll 4
        for (size_t i = 0; i < n; ++i)
            groupFactors8(matrix, x[i], row, g, scaled[i], biasSum[i]);
        for (size_t k = 0; k < 8; ++k) {
            groupDotsVnni4(codes, x, (g + k) * runs, (g + k + 1) * runs, dot);
            #pragma GCC unroll 4
            for (size_t i = 0; i < n; ++i)
                acc[i] = _mm256_fmadd_ps(_mm256_cvtepi32_ps(dot[i]), _mm256_set1_ps(scaled[i][k]), acc[i]);
        }
    }
    for (; g < groups; ++g) {
        groupDotsVnni4(codes, x, g * runs, (g + 1) * runs, dot);
        #pragma GCC unroll 4
        for (size_t i = 0; i < n; ++i) {
            acc[i] = _mm256_fmadd_ps(_mm256_cvtepi32_ps(dot[i]), _mm256_set1_ps(matrix.scale(row, g) * x[i].steps[g]),
                                     acc[i]);
            tail[i] += matrix.bias(row, g) * x[i].sums[g];
        }
    }
    #pragma GCC unroll 4
    for (size_t i = 0; i < n; ++i)
        y[i * yStride + row] = horizontalSum(_mm256_add_ps(acc[i], biasSum[i])) + tail[i];
}

using Int8Function = void (*)(const QuantizedMatrix &, const QuantizedActivations &, float *, size_t, size_t);

Int8Function int8Function(Int8Kernel kernel)
{
    switch (kernel) {
    case Int8Kernel::AvxVnni:
        return matVecInt8Vnni;
    case Int8Kernel::Avx2:
        return matVecInt8Avx2;
    case Int8Kernel::Scalar:
        break;
    }
    return matVecInt8Scalar;
}

} // namespace

float QuantizedMatrix::scale(size_t row, size_t group) const
{
    return scalarAt(scales, scaleType, row * groupsPerRow() + group);
}

float QuantizedMatrix::bias(size_t row, size_t group) const
{
    return scalarAt(biases, scaleType, row * groupsPerRow() + group);
}

size_t QuantizedMatrix::byteSize() const
{
    return rows * (wordsPerRow() * 4 + 2 * groupsPerRow() * ml::dtypeSize(scaleType));
}

void dequantizeRow(const QuantizedMatrix &matrix, size_t row, float *out)
{
    const uint32_t *words = matrix.words + row * matrix.wordsPerRow();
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

void dequantizeRows(const QuantizedMatrix &matrix, size_t rowBegin, size_t rowEnd, float *out)
{
    for (size_t r = rowBegin; r < rowEnd; ++r)
        dequantizeRow(matrix, r, out + (r - rowBegin) * matrix.cols);
}

void QuantizedActivations::quantize(const float *x, size_t cols, int groupSizeIn)
{
    groupSize = groupSizeIn;
    const size_t groups = cols / size_t(groupSize);
    high.resize(cols);
    low.resize(cols);
    steps.resize(groups);
    sums.resize(groups);
    for (size_t g = 0; g < groups; ++g) {
        const float *in = x + g * size_t(groupSize);
        float largest = 0.0f;
        for (int i = 0; i < groupSize; ++i)
            largest = std::max(largest, std::fabs(in[i]));
        const float step = largest / float(kLargestRounded);
        const float inverse = step > 0.0f ? 1.0f / step : 0.0f;
        int64_t roundedSum = 0;
        for (size_t run = 0; run < size_t(groupSize) / kRun; ++run) {
            const float *source = in + run * kRun;
            const size_t at = g * size_t(groupSize) + run * kRun;
            for (size_t i = 0; i < kRun; ++i) {
                const long rounded = std::clamp(std::lrint(source[i] * inverse), -kLargestRounded, kLargestRounded);
                // rounded = 256 · h + l with l in [-128, 127], h in [-127, 127]
                const long h = (rounded + 128) >> 8;
                const size_t slot = at + (i % 2) * (kRun / 2) + i / 2;
                high[slot] = int8_t(h);
                low[slot] = int8_t(rounded - h * 256);
                roundedSum += rounded;
            }
        }
        steps[g] = step;
        // The bias multiplies the same rounded inputs the codes do, so the product
        // is exactly that of the dequantised weights with the rounded x.
        sums[g] = step * float(roundedSum);
    }
}

float QuantizedActivations::rounded(size_t c) const
{
    const size_t run = c / kRun, within = c % kRun;
    const size_t slot = run * kRun + (within % 2) * (kRun / 2) + within / 2;
    return steps[c / size_t(groupSize)] * float(256 * int32_t(high[slot]) + int32_t(low[slot]));
}

void matVecRows(const QuantizedMatrix &matrix, const float *x, float *y, size_t rowBegin, size_t rowEnd)
{
    const size_t perWord = 32 / size_t(matrix.bits);
    const uint32_t mask = (1u << matrix.bits) - 1u;
    for (size_t r = rowBegin; r < rowEnd; ++r) {
        const uint32_t *words = matrix.words + r * matrix.wordsPerRow();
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
            sum += matrix.scale(r, g) * codeDot + matrix.bias(r, g) * inputSum;
        }
        y[r] = sum;
    }
}

bool supportsInt8(const QuantizedMatrix &matrix)
{
    return matrix.bits == 4 && matrix.groupSize % int(kRun) == 0;
}

std::vector<Int8Kernel> availableInt8Kernels()
{
    std::vector<Int8Kernel> kernels{Int8Kernel::Scalar};
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("f16c")) {
        kernels.push_back(Int8Kernel::Avx2);
        if (__builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vnni"))
            kernels.push_back(Int8Kernel::AvxVnni);
    }
    return kernels;
}

void matVecRowsInt8(Int8Kernel kernel, const QuantizedMatrix &matrix, const QuantizedActivations &x, float *y,
                    size_t rowBegin, size_t rowEnd)
{
    int8Function(kernel)(matrix, x, y, rowBegin, rowEnd);
}

namespace {

Int8Function fastestInt8Function()
{
    static const Int8Function fastest = int8Function(availableInt8Kernels().back());
    return fastest;
}

// Inputs per pass over a weight row: their two int8 planes (up to 64 × the
// row's columns bytes) stay in L2 while the row itself stays in L1.
constexpr size_t kInputsPerPass = 32;

} // namespace

void matVecRowsInt8(const QuantizedMatrix &matrix, const QuantizedActivations &x, float *y, size_t rowBegin,
                    size_t rowEnd)
{
    fastestInt8Function()(matrix, x, y, rowBegin, rowEnd);
}

void matMulRowsInt8(const QuantizedMatrix &matrix, const QuantizedActivations *inputs, size_t count, float *y,
                    size_t yStride, size_t rowBegin, size_t rowEnd)
{
    const Int8Function product = fastestInt8Function();
    if (count == 1) {
        product(matrix, inputs[0], y, rowBegin, rowEnd);
        return;
    }
    static const bool blocked = availableInt8Kernels().back() == Int8Kernel::AvxVnni;
    // Four inputs at a time over every row of the range: both the inputs and
    // the rows' codes then stay in L1 from one row to the next.
    size_t i = 0;
    for (; blocked && i + kInputsPerBlock <= count; i += kInputsPerBlock)
        for (size_t r = rowBegin; r < rowEnd; ++r)
            matMulInt8Vnni4(matrix, inputs + i, y + i * yStride, yStride, r);
    for (; i < count; ++i)
        product(matrix, inputs[i], y + i * yStride, rowBegin, rowEnd);
}

} // namespace quillora
