#include "llm/int8rowkernels.h"

#include "llm/kerneltargets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <vector>

// GCC 12's AVX-512 headers trip this warning on their own placeholder values.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace quillora::int8 {

namespace {

// Columns per 32 bytes of codes: half a run of the activations' layout.
constexpr size_t kSlice = 64;
constexpr size_t kRun = QuantizedActivations::kRun;
// How far ahead of the codes being multiplied the kernels prefetch.
constexpr size_t kPrefetchBytes = 2048;

const uint8_t *rowCodes(const QuantizedMatrix &matrix, size_t row)
{
    return reinterpret_cast<const uint8_t *>(matrix.words + row * matrix.wordsPerRow());
}

// Where slice s (columns [64 s, 64 s + 64)) keeps its even and its odd columns in each plane.
struct SliceInputs {
    size_t even, odd;
};

SliceInputs sliceInputs(const QuantizedActivations &x, size_t s)
{
    return {x.slot(s * kSlice), x.slot(s * kSlice + 1)};
}

// One row's slice dots summed into group dots, in place: a group of k slices
// reads slices [g·k, g·k + k) ≥ g, so no group overwrites one still to be read.
void groupsFromSlices(int32_t *dots, size_t groups, size_t slicesPerGroup)
{
    if (slicesPerGroup == 1)
        return;
    for (size_t g = 0; g < groups; ++g) {
        int32_t total = 0;
        for (size_t k = 0; k < slicesPerGroup; ++k)
            total += dots[g * slicesPerGroup + k];
        dots[g] = total;
    }
}

// Room for one row's slice dots, per thread.
int32_t *rowDots(size_t cols)
{
    thread_local std::vector<int32_t> dots;
    if (dots.size() < cols / kSlice)
        dots.resize(cols / kSlice);
    return dots.data();
}

int32_t inputAt(const int8_t *high, const int8_t *low, size_t at)
{
    return 256 * int32_t(high[at]) + int32_t(low[at]);
}

float combineScalar(const QuantizedMatrix &matrix, size_t row, const QuantizedActivations &x, const int32_t *dots)
{
    float products[kFloatLanes] = {}, biases[kFloatLanes] = {};
    for (size_t g = 0; g < matrix.groupsPerRow(); ++g) {
        const size_t lane = g % kFloatLanes;
        const float scaled = matrix.scale(row, g) * x.steps[g];
        products[lane] = std::fma(float(dots[g]), scaled, products[lane]);
        biases[lane] = std::fma(matrix.bias(row, g), x.sums[g], biases[lane]);
    }
    float v[kFloatLanes];
    for (size_t l = 0; l < kFloatLanes; ++l)
        v[l] = products[l] + biases[l];
    return ((v[0] + v[4]) + (v[2] + v[6])) + ((v[1] + v[5]) + (v[3] + v[7]));
}

__attribute__((target(QUILLORA_TARGET_AVX2))) inline __m256 widen8Values(const void *values, ml::DType type,
                                                                         size_t index)
{
    const auto *halves = static_cast<const uint16_t *>(values) + index;
    if (type == ml::DType::F16)
        return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(halves)));
    if (type == ml::DType::BF16)
        return _mm256_castsi256_ps(
            _mm256_slli_epi32(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(halves))), 16));
    return _mm256_loadu_ps(static_cast<const float *>(values) + index);
}

// widen8Values for a scale type known when the kernel is compiled.
template <ml::DType T>
__attribute__((target(QUILLORA_TARGET_AVX2), always_inline)) inline __m256 widen8(const void *values, size_t index)
{
    const auto *halves = static_cast<const uint16_t *>(values) + index;
    if constexpr (T == ml::DType::F16)
        return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(halves)));
    else if constexpr (T == ml::DType::BF16)
        return _mm256_castsi256_ps(
            _mm256_slli_epi32(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(halves))), 16));
    else
        return _mm256_loadu_ps(static_cast<const float *>(values) + index);
}

// One step of the fixed float order over groups g … g + 7 of a row, whose
// factors start at `factors`: lane k takes group g + k.
template <ml::DType T>
__attribute__((target(QUILLORA_TARGET_AVX2), always_inline)) inline void
combine8(const QuantizedMatrix &matrix, size_t factors, const QuantizedActivations &x, size_t g, __m256i dots,
         __m256 &products, __m256 &biases)
{
    const __m256 scaled = _mm256_mul_ps(widen8<T>(matrix.scales, factors), _mm256_loadu_ps(x.steps.data() + g));
    products = _mm256_fmadd_ps(_mm256_cvtepi32_ps(dots), scaled, products);
    biases = _mm256_fmadd_ps(widen8<T>(matrix.biases, factors), _mm256_loadu_ps(x.sums.data() + g), biases);
}

__attribute__((target(QUILLORA_TARGET_AVX2))) inline float horizontalSum(__m256 v)
{
    __m128 half = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    half = _mm_add_ps(half, _mm_movehl_ps(half, half));
    half = _mm_add_ss(half, _mm_movehdup_ps(half));
    return _mm_cvtss_f32(half);
}

// The fixed float steps from group `first` on, eight groups per vector (lane
// k holds group g + k), onto the steps already taken in `products` and
// `biases`; dots[k] is the dot of group first + k.
__attribute__((target(QUILLORA_TARGET_AVX2))) float finishCombine(const QuantizedMatrix &matrix, size_t row,
                                                           const QuantizedActivations &x, const int32_t *dots,
                                                           size_t first, __m256 products, __m256 biases)
{
    const size_t groups = matrix.groupsPerRow(), index = row * groups;
    dots -= first;
    size_t g = first;
    for (; g + kFloatLanes <= groups; g += kFloatLanes) {
        const __m256 scaled = _mm256_mul_ps(widen8Values(matrix.scales, matrix.scaleType, index + g),
                                            _mm256_loadu_ps(x.steps.data() + g));
        products = _mm256_fmadd_ps(_mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(dots + g))),
                                   scaled, products);
        biases = _mm256_fmadd_ps(widen8Values(matrix.biases, matrix.scaleType, index + g),
                                 _mm256_loadu_ps(x.sums.data() + g), biases);
    }
    if (g < groups) {
        // The last groups in the first lanes; the others add 0 · 0.
        alignas(32) float dot[kFloatLanes] = {}, scaled[kFloatLanes] = {}, bias[kFloatLanes] = {},
                          sum[kFloatLanes] = {};
        for (size_t k = 0; g + k < groups; ++k) {
            dot[k] = float(dots[g + k]);
            scaled[k] = matrix.scale(row, g + k) * x.steps[g + k];
            bias[k] = matrix.bias(row, g + k);
            sum[k] = x.sums[g + k];
        }
        products = _mm256_fmadd_ps(_mm256_load_ps(dot), _mm256_load_ps(scaled), products);
        biases = _mm256_fmadd_ps(_mm256_load_ps(bias), _mm256_load_ps(sum), biases);
    }
    return horizontalSum(_mm256_add_ps(products, biases));
}

__attribute__((target(QUILLORA_TARGET_AVX2))) float combineVector(const QuantizedMatrix &matrix, size_t row,
                                                           const QuantizedActivations &x, const int32_t *dots)
{
    return finishCombine(matrix, row, x, dots, 0, _mm256_setzero_ps(), _mm256_setzero_ps());
}

// Decoding waits on the loads of packed codes (measured: twice the single-thread
// rate with this): each step asks for its own amount of codes 2 KiB ahead.
inline void prefetchCodes(const uint8_t *codes, size_t lines)
{
    for (size_t line = 0; line < lines; ++line)
        _mm_prefetch(reinterpret_cast<const char *>(codes + kPrefetchBytes + line * 64), _MM_HINT_T0);
}

// Codes ≤ 15 and |x| ≤ 128: each 16-bit pair sum stays below 2 · 2 · 15 · 128.
// The widening multiply-add also scales the plane by `weight` (1 or 256).
__attribute__((target(QUILLORA_TARGET_AVX2))) inline __m256i planeDotAvx2(__m256i low, __m256i high, const int8_t *even,
                                                                  const int8_t *odd, int16_t weight)
{
    const __m256i pairs =
        _mm256_add_epi16(_mm256_maddubs_epi16(low, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(even))),
                         _mm256_maddubs_epi16(high, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(odd))));
    return _mm256_madd_epi16(pairs, _mm256_set1_epi16(weight));
}

// Eight lanes whose sum is the exact dot of one slice: its 32 bytes of codes
// with the 16-bit inputs, high · 256 + low (each lane at most 8 · 15 · 32639).
__attribute__((target(QUILLORA_TARGET_AVX2))) inline __m256i sliceDotAvx2(const uint8_t *codes,
                                                                  const QuantizedActivations &x, SliceInputs at)
{
    const __m256i nibble = _mm256_set1_epi8(0x0f);
    const __m256i packed = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(codes));
    const __m256i low = _mm256_and_si256(packed, nibble);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(packed, 4), nibble);
    const __m256i highDot = planeDotAvx2(low, high, x.high.data() + at.even, x.high.data() + at.odd, 256);
    const __m256i lowDot = planeDotAvx2(low, high, x.low.data() + at.even, x.low.data() + at.odd, 1);
    return _mm256_add_epi32(highDot, lowDot);
}

// The totals of eight slices' dot vectors, slice k in lane k (exact).
__attribute__((target(QUILLORA_TARGET_AVX2))) inline __m256i totals8(const __m256i (&dots)[8])
{
    const __m256i low = _mm256_hadd_epi32(_mm256_hadd_epi32(dots[0], dots[1]), _mm256_hadd_epi32(dots[2], dots[3]));
    const __m256i high = _mm256_hadd_epi32(_mm256_hadd_epi32(dots[4], dots[5]), _mm256_hadd_epi32(dots[6], dots[7]));
    return _mm256_add_epi32(_mm256_permute2x128_si256(low, high, 0x20), _mm256_permute2x128_si256(low, high, 0x31));
}

__attribute__((target(QUILLORA_TARGET_AVX2))) inline int32_t total(__m256i v)
{
    __m128i half = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    half = _mm_add_epi32(half, _mm_shuffle_epi32(half, _MM_SHUFFLE(1, 0, 3, 2)));
    half = _mm_add_epi32(half, _mm_shuffle_epi32(half, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(half);
}

// The dots of slices s … s + 7, all in whole runs, slice s + k in lane k.
__attribute__((target(QUILLORA_TARGET_AVX2), always_inline)) inline __m256i eightSliceDotsAvx2(
    const uint8_t *codes, const QuantizedActivations &x, size_t s)
{
    prefetchCodes(codes + s * 32, 4);
    __m256i slice[8];
    #pragma GCC unroll 8
    for (size_t k = 0; k < 8; ++k) {
        const size_t even = (s + k) / 2 * kRun + (k % 2) * 32;
        slice[k] = sliceDotAvx2(codes + (s + k) * 32, x, {even, even + kRun / 2});
    }
    return totals8(slice);
}

__attribute__((target(QUILLORA_TARGET_AVX2))) void sliceDotsAvx2(const uint8_t *codes, const QuantizedActivations &x,
                                                          int32_t *dots)
{
    const size_t slices = x.cols / kSlice, inFullRuns = x.cols / kRun * 2;
    size_t s = 0;
    for (; s + 8 <= inFullRuns; s += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dots + s), eightSliceDotsAvx2(codes, x, s));
    for (; s < slices; ++s)
        dots[s] = total(sliceDotAvx2(codes + s * 32, x, sliceInputs(x, s)));
}

// 64 bytes of codes (a run of 128 columns) times both planes: lanes 0-7 sum to
// the first slice's dot, lanes 8-15 to the second's.
__attribute__((target(QUILLORA_TARGET_VNNI), always_inline)) inline __m512i runDotVnni(const uint8_t *codes,
                                                                               const int8_t *high, const int8_t *low)
{
    const __m512i nibble = _mm512_set1_epi8(0x0f);
    const __m512i packed = _mm512_loadu_si512(codes);
    const __m512i even = _mm512_and_si512(packed, nibble);
    const __m512i odd = _mm512_and_si512(_mm512_srli_epi16(packed, 4), nibble);
    __m512i highDot = _mm512_dpbusd_epi32(_mm512_setzero_si512(), even, _mm512_load_si512(high));
    highDot = _mm512_dpbusd_epi32(highDot, odd, _mm512_load_si512(high + kRun / 2));
    __m512i lowDot = _mm512_dpbusd_epi32(_mm512_setzero_si512(), even, _mm512_load_si512(low));
    lowDot = _mm512_dpbusd_epi32(lowDot, odd, _mm512_load_si512(low + kRun / 2));
    return _mm512_add_epi32(_mm512_slli_epi32(highDot, 8), lowDot);
}

// The dots of the 16 slices of eight runs (those past `runs` zero), slice k in lane k.
__attribute__((target(QUILLORA_TARGET_VNNI), always_inline)) inline __m512i
sixteenSliceDots(const uint8_t *codes, const int8_t *high, const int8_t *low, size_t runs)
{
    __m512i d[8];
    #pragma GCC unroll 8
    for (size_t k = 0; k < 8; ++k)
        d[k] = k < runs ? runDotVnni(codes + k * 64, high + k * kRun, low + k * kRun) : _mm512_setzero_si512();
    // Each 128-bit chunk of d[k] is four lanes of one slice: chunks 0-1 slice
    // 2k, chunks 2-3 slice 2k + 1. Two rounds of unpacking sum each chunk's
    // lanes (f[i] chunk c: the sums of chunk c of d[4i] … d[4i + 3]); the third
    // joins the chunks of a slice.
    __m512i e[4], f[2];
    #pragma GCC unroll 4
    for (size_t j = 0; j < 4; ++j)
        e[j] = _mm512_add_epi32(_mm512_unpacklo_epi32(d[2 * j], d[2 * j + 1]),
                                _mm512_unpackhi_epi32(d[2 * j], d[2 * j + 1]));
    #pragma GCC unroll 2
    for (size_t i = 0; i < 2; ++i)
        f[i] = _mm512_add_epi32(_mm512_unpacklo_epi64(e[2 * i], e[2 * i + 1]),
                                _mm512_unpackhi_epi64(e[2 * i], e[2 * i + 1]));
    const __m512i t = _mm512_add_epi32(_mm512_shuffle_i32x4(f[0], f[1], _MM_SHUFFLE(2, 0, 2, 0)),
                                       _mm512_shuffle_i32x4(f[0], f[1], _MM_SHUFFLE(3, 1, 3, 1)));
    // t holds slices 0 2 4 6 1 3 5 7 8 10 12 14 9 11 13 15.
    return _mm512_permutexvar_epi32(_mm512_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15), t);
}

__attribute__((target(QUILLORA_TARGET_VNNI))) void sliceDotsVnni(const uint8_t *codes, const QuantizedActivations &x,
                                                          int32_t *dots)
{
    const size_t runs = x.cols / kRun;
    const int8_t *high = x.high.data(), *low = x.low.data();
    size_t run = 0;
    for (; run + 8 <= runs; run += 8) {
        prefetchCodes(codes + run * 64, 8);
        _mm512_storeu_si512(dots + 2 * run, sixteenSliceDots(codes + run * 64, high + run * kRun, low + run * kRun, 8));
    }
    if (run < runs) {
        const __m512i last = sixteenSliceDots(codes + run * 64, high + run * kRun, low + run * kRun, runs - run);
        _mm512_mask_storeu_epi32(dots + 2 * run, __mmask16((1u << (2 * (runs - run))) - 1), last);
    }
    if (x.cols % kRun != 0)
        dots[2 * runs] = total(sliceDotAvx2(codes + runs * 64, x, sliceInputs(x, 2 * runs)));
}

// The scales and biases are streams of their own beside the codes: each row
// asks for those of the row its codes' prefetch has reached.
// `bytes`: a row's factors of one tensor, groupsPerRow() · dtypeSize(scaleType).
void prefetchFactors(const QuantizedMatrix &matrix, size_t row, size_t bytes)
{
    const auto *scales = static_cast<const char *>(matrix.scales) + row * bytes;
    const auto *biases = static_cast<const char *>(matrix.biases) + row * bytes;
    for (size_t at = 0; at < bytes; at += 64) {
        _mm_prefetch(scales + at, _MM_HINT_T0);
        _mm_prefetch(biases + at, _MM_HINT_T0);
    }
}

// Rows [rowBegin, rowEnd) of a matrix stored in row blocks, copied out row by
// row for the scalar kernel, which reads a row's codes and factors
// contiguously; the vector kernels read row blocks as they are.
struct RowMajorCopy {
    std::vector<uint32_t> words;
    std::vector<char> scales, biases;

    QuantizedMatrix of(const QuantizedMatrix &matrix, size_t rowBegin, size_t rowEnd)
    {
        QuantizedMatrix copy = matrix;
        copy.layout = CodeLayout::RowMajor;
        copy.rows = rowEnd - rowBegin;
        const size_t groups = matrix.groupsPerRow(), factorBytes = ml::dtypeSize(matrix.scaleType);
        words.resize(copy.rows * matrix.wordsPerRow());
        scales.resize(copy.rows * groups * factorBytes);
        biases.resize(scales.size());
        for (size_t r = 0; r < copy.rows; ++r) {
            for (size_t k = 0; k < matrix.wordsPerRow(); ++k)
                words[r * matrix.wordsPerRow() + k] = matrix.words[matrix.wordIndex(rowBegin + r, k)];
            for (size_t g = 0; g < groups; ++g) {
                const size_t from = matrix.factorIndex(rowBegin + r, g) * factorBytes, to = (r * groups + g) * factorBytes;
                std::memcpy(scales.data() + to, static_cast<const char *>(matrix.scales) + from, factorBytes);
                std::memcpy(biases.data() + to, static_cast<const char *>(matrix.biases) + from, factorBytes);
            }
        }
        copy.words = words.data();
        copy.scales = scales.data();
        copy.biases = biases.data();
        return copy;
    }
};

template <void (*SliceDots)(const uint8_t *, const QuantizedActivations &, int32_t *),
          float (*Combine)(const QuantizedMatrix &, size_t, const QuantizedActivations &, const int32_t *)>
void rows(const QuantizedMatrix &matrix, const QuantizedActivations &x, float *y, size_t rowBegin, size_t rowEnd);

template <void (*Rows)(const QuantizedMatrix &, const QuantizedActivations &, float *, size_t, size_t)>
void throughRowMajorCopy(const QuantizedMatrix &matrix, const QuantizedActivations &x, float *y, size_t rowBegin,
                         size_t rowEnd)
{
    thread_local RowMajorCopy copy;
    Rows(copy.of(matrix, rowBegin, rowEnd), x, y + rowBegin, 0, rowEnd - rowBegin);
}

template <void (*SliceDots)(const uint8_t *, const QuantizedActivations &, int32_t *),
          float (*Combine)(const QuantizedMatrix &, size_t, const QuantizedActivations &, const int32_t *)>
void rows(const QuantizedMatrix &matrix, const QuantizedActivations &x, float *y, size_t rowBegin, size_t rowEnd)
{
    if (matrix.layout == CodeLayout::RowBlocks)
        return throughRowMajorCopy<rows<SliceDots, Combine>>(matrix, x, y, rowBegin, rowEnd);
    int32_t *dots = rowDots(matrix.cols);
    const size_t slicesPerGroup = size_t(matrix.groupSize) / kSlice;
    const size_t ahead = kPrefetchBytes / (matrix.wordsPerRow() * 4) + 1;
    const size_t factorBytes = matrix.groupsPerRow() * ml::dtypeSize(matrix.scaleType);
    for (size_t r = rowBegin; r < rowEnd; ++r) {
        if (r + ahead < matrix.rows)
            prefetchFactors(matrix, r + ahead, factorBytes);
        SliceDots(rowCodes(matrix, r), x, dots);
        groupsFromSlices(dots, matrix.groupsPerRow(), slicesPerGroup);
        y[r] = Combine(matrix, r, x, dots);
    }
}

// Groups of 64 are one slice each: the row loops below take each step's dots
// from registers straight into the float steps, all rows in one call; only
// the last few groups of a row go through memory.
template <ml::DType T>
__attribute__((target(QUILLORA_TARGET_AVX2))) void rowsAvx2Groups64(const QuantizedMatrix &matrix,
                                                             const QuantizedActivations &x, float *y,
                                                             size_t rowBegin, size_t rowEnd)
{
    const size_t slices = x.cols / kSlice, inFullRuns = x.cols / kRun * 2;
    const size_t ahead = kPrefetchBytes / (matrix.wordsPerRow() * 4) + 1;
    const size_t factorBytes = matrix.groupsPerRow() * ml::dtypeSize(matrix.scaleType);
    int32_t tail[kFloatLanes];
    for (size_t r = rowBegin; r < rowEnd; ++r) {
        if (r + ahead < matrix.rows)
            prefetchFactors(matrix, r + ahead, factorBytes);
        const uint8_t *codes = rowCodes(matrix, r);
        __m256 products = _mm256_setzero_ps(), biases = _mm256_setzero_ps();
        size_t s = 0;
        for (; s + 8 <= inFullRuns; s += 8)
            combine8<T>(matrix, r * slices + s, x, s, eightSliceDotsAvx2(codes, x, s), products, biases);
        if (s == slices) {
            y[r] = horizontalSum(_mm256_add_ps(products, biases));
            continue;
        }
        for (size_t k = 0; s + k < slices; ++k)
            tail[k] = total(sliceDotAvx2(codes + (s + k) * 32, x, sliceInputs(x, s + k)));
        y[r] = finishCombine(matrix, r, x, tail, s, products, biases);
    }
}

template <ml::DType T>
__attribute__((target(QUILLORA_TARGET_VNNI))) void rowsVnniGroups64(const QuantizedMatrix &matrix,
                                                             const QuantizedActivations &x, float *y,
                                                             size_t rowBegin, size_t rowEnd)
{
    const size_t runs = x.cols / kRun, slices = x.cols / kSlice;
    const size_t ahead = kPrefetchBytes / (matrix.wordsPerRow() * 4) + 1;
    const size_t factorBytes = matrix.groupsPerRow() * ml::dtypeSize(matrix.scaleType);
    const int8_t *high = x.high.data(), *low = x.low.data();
    int32_t tail[2 * 8 + 1];
    for (size_t r = rowBegin; r < rowEnd; ++r) {
        if (r + ahead < matrix.rows)
            prefetchFactors(matrix, r + ahead, factorBytes);
        const uint8_t *codes = rowCodes(matrix, r);
        const size_t factors = r * slices;
        __m256 products = _mm256_setzero_ps(), biases = _mm256_setzero_ps();
        size_t run = 0;
        for (; run + 8 <= runs; run += 8) {
            prefetchCodes(codes + run * 64, 8);
            const __m512i d = sixteenSliceDots(codes + run * 64, high + run * kRun, low + run * kRun, 8);
            combine8<T>(matrix, factors + 2 * run, x, 2 * run, _mm512_castsi512_si256(d), products, biases);
            combine8<T>(matrix, factors + 2 * run + 8, x, 2 * run + 8, _mm512_extracti64x4_epi64(d, 1), products,
                        biases);
        }
        if (2 * run == slices) {
            y[r] = horizontalSum(_mm256_add_ps(products, biases));
            continue;
        }
        if (run < runs) {
            const __m512i last = sixteenSliceDots(codes + run * 64, high + run * kRun, low + run * kRun, runs - run);
            _mm512_mask_storeu_epi32(tail, __mmask16((1u << (2 * (runs - run))) - 1), last);
        }
        if (x.cols % kRun != 0)
            tail[2 * (runs - run)] = total(sliceDotAvx2(codes + runs * 64, x, sliceInputs(x, 2 * runs)));
        y[r] = finishCombine(matrix, r, x, tail, 2 * run, products, biases);
    }
}

// Sixteen of a row block's factors for one group as floats.
template <ml::DType T>
__attribute__((target(QUILLORA_TARGET_VNNI), always_inline)) inline __m512 widen16(const void *values, size_t index)
{
    const auto *halves = static_cast<const uint16_t *>(values) + index;
    if constexpr (T == ml::DType::F16)
        return _mm512_maskz_cvtph_ps(0xffff, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(halves)));
    else if constexpr (T == ml::DType::BF16)
        return _mm512_castsi512_ps(_mm512_maskz_slli_epi32(
            0xffff, _mm512_maskz_cvtepu16_epi32(0xffff, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(halves))),
            16));
    else
        return _mm512_loadu_ps(static_cast<const float *>(values) + index);
}

inline int32_t fourBytes(const int8_t *at)
{
    int32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

// The exact dots of one 64-column slice for the sixteen rows of a block, row r
// in lane r: the slice's eight words of each row ([word][row]) times both
// planes of the inputs, whose even and odd columns of the slice start at
// `even` and `odd`. Word j holds columns 8j … 8j + 7, the even ones in its low
// nibbles: four even and four odd inputs per multiply-add, each broadcast.
// Two chains per plane halve the wait on each multiply-add's result.
__attribute__((target(QUILLORA_TARGET_VNNI), always_inline)) inline __m512i
blockSliceDots(const uint32_t *words, const int8_t *high, const int8_t *low, size_t even, size_t odd)
{
    const __m512i nibble = _mm512_set1_epi8(0x0f);
    __m512i h[2] = {_mm512_setzero_si512(), _mm512_setzero_si512()};
    __m512i l[2] = {_mm512_setzero_si512(), _mm512_setzero_si512()};
    #pragma GCC unroll 8
    for (size_t j = 0; j < 8; ++j) {
        const __m512i w = _mm512_loadu_si512(words + j * QuantizedMatrix::kBlockRows);
        const __m512i e = _mm512_and_si512(w, nibble), o = _mm512_and_si512(_mm512_srli_epi16(w, 4), nibble);
        h[j % 2] = _mm512_dpbusd_epi32(h[j % 2], e, _mm512_set1_epi32(fourBytes(high + even + 4 * j)));
        h[j % 2] = _mm512_dpbusd_epi32(h[j % 2], o, _mm512_set1_epi32(fourBytes(high + odd + 4 * j)));
        l[j % 2] = _mm512_dpbusd_epi32(l[j % 2], e, _mm512_set1_epi32(fourBytes(low + even + 4 * j)));
        l[j % 2] = _mm512_dpbusd_epi32(l[j % 2], o, _mm512_set1_epi32(fourBytes(low + odd + 4 * j)));
    }
    return _mm512_add_epi32(_mm512_slli_epi32(_mm512_add_epi32(h[0], h[1]), 8), _mm512_add_epi32(l[0], l[1]));
}

// A matrix in row blocks, sixteen rows at a time in the lanes of each vector:
// no sums across lanes, and each row's float steps are the other kernels',
// lane (g mod 8) of its own taking group g, so every kernel gives the same bits.
template <ml::DType T>
__attribute__((target(QUILLORA_TARGET_VNNI))) void blocksVnni(const QuantizedMatrix &matrix,
                                                       const QuantizedActivations &x, float *y, size_t rowBegin,
                                                       size_t rowEnd)
{
    constexpr size_t kRows = QuantizedMatrix::kBlockRows;
    const size_t words = matrix.wordsPerRow(), groups = matrix.groupsPerRow();
    const size_t slicesPerGroup = size_t(matrix.groupSize) / kSlice, fullRunSlices = x.cols / kRun * 2;
    const int8_t *high = x.high.data(), *low = x.low.data();
    for (size_t block = rowBegin / kRows; block * kRows < rowEnd; ++block) {
        const uint32_t *codes = matrix.words + block * kRows * words;
        const size_t factors = block * kRows * groups;
        __m512 products[kFloatLanes], biases[kFloatLanes];
        #pragma GCC unroll 8
        for (size_t lane = 0; lane < kFloatLanes; ++lane)
            products[lane] = biases[lane] = _mm512_setzero_ps();
        for (size_t first = 0; first < groups; first += kFloatLanes) {
            #pragma GCC unroll 8
            for (size_t lane = 0; lane < kFloatLanes; ++lane) {
                const size_t g = first + lane;
                if (g >= groups)
                    continue;
                __m512i dot = _mm512_setzero_si512();
                for (size_t s = g * slicesPerGroup; s < (g + 1) * slicesPerGroup; ++s) {
                    const uint32_t *slice = codes + s * 8 * kRows;
                    prefetchCodes(reinterpret_cast<const uint8_t *>(slice), 8);
                    const size_t even = s / 2 * kRun + s % 2 * kSlice / 2;
                    dot = _mm512_add_epi32(dot, blockSliceDots(slice, high, low, even,
                                                               even + (s < fullRunSlices ? kRun : kSlice) / 2));
                }
                const __m512 scaled =
                    _mm512_mul_ps(widen16<T>(matrix.scales, factors + g * kRows), _mm512_set1_ps(x.steps[g]));
                products[lane] = _mm512_fmadd_ps(_mm512_maskz_cvtepi32_ps(0xffff, dot), scaled, products[lane]);
                biases[lane] = _mm512_fmadd_ps(widen16<T>(matrix.biases, factors + g * kRows),
                                               _mm512_set1_ps(x.sums[g]), biases[lane]);
            }
        }
        __m512 v[kFloatLanes];
        #pragma GCC unroll 8
        for (size_t lane = 0; lane < kFloatLanes; ++lane)
            v[lane] = _mm512_add_ps(products[lane], biases[lane]);
        const __m512 out = _mm512_add_ps(_mm512_add_ps(_mm512_add_ps(v[0], v[4]), _mm512_add_ps(v[2], v[6])),
                                         _mm512_add_ps(_mm512_add_ps(v[1], v[5]), _mm512_add_ps(v[3], v[7])));
        // Only the rows of the block inside [rowBegin, rowEnd).
        const size_t from = std::max(rowBegin, block * kRows) - block * kRows;
        const size_t to = std::min(rowEnd, block * kRows + kRows) - block * kRows;
        _mm512_mask_storeu_ps(y + block * kRows, __mmask16(((1u << to) - 1) & ~((1u << from) - 1)), out);
    }
}

template <ml::DType T>
struct VnniBlocks {
    static void run(const QuantizedMatrix &m, const QuantizedActivations &x, float *y, size_t begin, size_t end)
    {
        blocksVnni<T>(m, x, y, begin, end);
    }
};

// The exact dots of one 64-column slice for the sixteen rows of a block, as
// blockSliceDots gives them, with 8-bit dot products on 256-bit registers:
// rows 0-7 in the lanes of dots[0], rows 8-15 in dots[1]. Both halves take
// each broadcast input; two chains per plane and half halve the wait on each
// dot product's result. Inputs of 8 bits have no high plane to multiply.
template <ActivationBits Bits>
__attribute__((target(QUILLORA_TARGET_AVXVNNI), always_inline)) inline void
blockSliceDotsAvxVnni(const uint32_t *words, const int8_t *high, const int8_t *low, size_t even, size_t odd,
                      __m256i (&dots)[2])
{
    constexpr size_t kHalf = QuantizedMatrix::kBlockRows / 2;
    const __m256i nibble = _mm256_set1_epi8(0x0f);
    __m256i h[2][2], l[2][2];
    #pragma GCC unroll 2
    for (size_t half = 0; half < 2; ++half)
        h[half][0] = h[half][1] = l[half][0] = l[half][1] = _mm256_setzero_si256();
    #pragma GCC unroll 8
    for (size_t j = 0; j < 8; ++j) {
        const __m256i highEven = _mm256_set1_epi32(fourBytes(high + even + 4 * j));
        const __m256i highOdd = _mm256_set1_epi32(fourBytes(high + odd + 4 * j));
        const __m256i lowEven = _mm256_set1_epi32(fourBytes(low + even + 4 * j));
        const __m256i lowOdd = _mm256_set1_epi32(fourBytes(low + odd + 4 * j));
        #pragma GCC unroll 2
        for (size_t half = 0; half < 2; ++half) {
            const __m256i w =
                _mm256_loadu_si256(reinterpret_cast<const __m256i *>(words + j * QuantizedMatrix::kBlockRows + half * kHalf));
            const __m256i e = _mm256_and_si256(w, nibble), o = _mm256_and_si256(_mm256_srli_epi16(w, 4), nibble);
            __m256i &hj = h[half][j % 2], &lj = l[half][j % 2];
            if constexpr (Bits == ActivationBits::Sixteen)
                hj = _mm256_dpbusd_avx_epi32(_mm256_dpbusd_avx_epi32(hj, e, highEven), o, highOdd);
            lj = _mm256_dpbusd_avx_epi32(_mm256_dpbusd_avx_epi32(lj, e, lowEven), o, lowOdd);
        }
    }
    #pragma GCC unroll 2
    for (size_t half = 0; half < 2; ++half)
        dots[half] = _mm256_add_epi32(_mm256_slli_epi32(_mm256_add_epi32(h[half][0], h[half][1]), 8),
                                      _mm256_add_epi32(l[half][0], l[half][1]));
}

// The float steps of eight rows of a row block, one per lane, as the other
// kernels take them: lane (g mod 8) of each row takes group g, whose dots
// for the eight rows are in `dot` and whose factors start at `at`.
template <ml::DType T>
__attribute__((target(QUILLORA_TARGET_AVX2), always_inline)) inline void
stepEightRows(const QuantizedMatrix &matrix, size_t at, const QuantizedActivations &x, size_t g, __m256i dot,
              __m256 (&products)[kFloatLanes], __m256 (&biases)[kFloatLanes])
{
    const size_t lane = g % kFloatLanes;
    const __m256 scaled = _mm256_mul_ps(widen8<T>(matrix.scales, at), _mm256_set1_ps(x.steps[g]));
    products[lane] = _mm256_fmadd_ps(_mm256_cvtepi32_ps(dot), scaled, products[lane]);
    biases[lane] = _mm256_fmadd_ps(widen8<T>(matrix.biases, at), _mm256_set1_ps(x.sums[g]), biases[lane]);
}

// The eight rows' results: their lanes summed in the fixed order.
__attribute__((target(QUILLORA_TARGET_AVX2), always_inline)) inline __m256
sumEightRows(const __m256 (&products)[kFloatLanes], const __m256 (&biases)[kFloatLanes])
{
    __m256 v[kFloatLanes];
    #pragma GCC unroll 8
    for (size_t lane = 0; lane < kFloatLanes; ++lane)
        v[lane] = _mm256_add_ps(products[lane], biases[lane]);
    return _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(v[0], v[4]), _mm256_add_ps(v[2], v[6])),
                         _mm256_add_ps(_mm256_add_ps(v[1], v[5]), _mm256_add_ps(v[3], v[7])));
}

// A block's results in `out` for the rows of the block inside [rowBegin, rowEnd).
inline void storeBlockRows(const float *out, size_t block, float *y, size_t rowBegin, size_t rowEnd)
{
    constexpr size_t kRows = QuantizedMatrix::kBlockRows;
    for (size_t r = std::max(rowBegin, block * kRows); r < std::min(rowEnd, block * kRows + kRows); ++r)
        y[r] = out[r - block * kRows];
}

// blocksVnni on 256-bit registers: a row block's halves of eight rows each in
// the lanes of a vector. The steps' sixteen lane sums per half would take
// every register, so they wait in memory between groups.
template <ml::DType T, ActivationBits Bits>
__attribute__((target(QUILLORA_TARGET_AVXVNNI))) void blocksAvxVnni(const QuantizedMatrix &matrix,
                                                             const QuantizedActivations &x, float *y,
                                                             size_t rowBegin, size_t rowEnd)
{
    constexpr size_t kRows = QuantizedMatrix::kBlockRows, kHalf = kRows / 2;
    const size_t words = matrix.wordsPerRow(), groups = matrix.groupsPerRow();
    const size_t slicesPerGroup = size_t(matrix.groupSize) / kSlice, fullRunSlices = x.cols / kRun * 2;
    const int8_t *high = x.high.data(), *low = x.low.data();
    for (size_t block = rowBegin / kRows; block * kRows < rowEnd; ++block) {
        const uint32_t *codes = matrix.words + block * kRows * words;
        const size_t factors = block * kRows * groups;
        __m256 products[2][kFloatLanes], biases[2][kFloatLanes];
        for (size_t half = 0; half < 2; ++half)
            for (size_t lane = 0; lane < kFloatLanes; ++lane)
                products[half][lane] = biases[half][lane] = _mm256_setzero_ps();
        for (size_t g = 0; g < groups; ++g) {
            __m256i dot[2] = {_mm256_setzero_si256(), _mm256_setzero_si256()};
            for (size_t s = g * slicesPerGroup; s < (g + 1) * slicesPerGroup; ++s) {
                const uint32_t *slice = codes + s * 8 * kRows;
                prefetchCodes(reinterpret_cast<const uint8_t *>(slice), 8);
                const size_t even = s / 2 * kRun + s % 2 * kSlice / 2;
                __m256i sliceDots[2];
                blockSliceDotsAvxVnni<Bits>(slice, high, low, even,
                                            even + (s < fullRunSlices ? kRun : kSlice) / 2, sliceDots);
                dot[0] = _mm256_add_epi32(dot[0], sliceDots[0]);
                dot[1] = _mm256_add_epi32(dot[1], sliceDots[1]);
            }
            #pragma GCC unroll 2
            for (size_t half = 0; half < 2; ++half)
                stepEightRows<T>(matrix, factors + g * kRows + half * kHalf, x, g, dot[half], products[half],
                                 biases[half]);
        }
        alignas(32) float out[kRows];
        #pragma GCC unroll 2
        for (size_t half = 0; half < 2; ++half)
            _mm256_store_ps(out + half * kHalf, sumEightRows(products[half], biases[half]));
        storeBlockRows(out, block, y, rowBegin, rowEnd);
    }
}

// The exact dots of one 64-column slice for the eight rows of half a row
// block, one per lane, with 8-bit multiply-adds into 16 bits: each 16-bit
// lane adds the products of four words (at most 4 · 2 · 2 · 15 · 128 = 30720)
// before one widening step per plane. Inputs of 8 bits have no high plane
// to multiply.
template <ActivationBits Bits>
__attribute__((target(QUILLORA_TARGET_AVX2), always_inline)) inline __m256i
halfBlockSliceDotsAvx2(const uint32_t *words, const int8_t *high, const int8_t *low, size_t even, size_t odd)
{
    const __m256i nibble = _mm256_set1_epi8(0x0f), ones = _mm256_set1_epi16(1);
    __m256i highDot = _mm256_setzero_si256(), lowDot = highDot;
    #pragma GCC unroll 2
    for (size_t quarter = 0; quarter < 8; quarter += 4) {
        __m256i highPairs = _mm256_setzero_si256(), lowPairs = highPairs;
        #pragma GCC unroll 4
        for (size_t j = quarter; j < quarter + 4; ++j) {
            const __m256i w =
                _mm256_loadu_si256(reinterpret_cast<const __m256i *>(words + j * QuantizedMatrix::kBlockRows));
            const __m256i e = _mm256_and_si256(w, nibble), o = _mm256_and_si256(_mm256_srli_epi16(w, 4), nibble);
            if constexpr (Bits == ActivationBits::Sixteen)
                highPairs = _mm256_add_epi16(
                    highPairs,
                    _mm256_add_epi16(_mm256_maddubs_epi16(e, _mm256_set1_epi32(fourBytes(high + even + 4 * j))),
                                     _mm256_maddubs_epi16(o, _mm256_set1_epi32(fourBytes(high + odd + 4 * j)))));
            lowPairs = _mm256_add_epi16(
                lowPairs, _mm256_add_epi16(_mm256_maddubs_epi16(e, _mm256_set1_epi32(fourBytes(low + even + 4 * j))),
                                           _mm256_maddubs_epi16(o, _mm256_set1_epi32(fourBytes(low + odd + 4 * j)))));
            // Keeps GCC 12 from loading every word's inputs first and spilling them.
            asm("" : "+x"(highPairs), "+x"(lowPairs));
        }
        highDot = _mm256_add_epi32(highDot, _mm256_madd_epi16(highPairs, ones));
        lowDot = _mm256_add_epi32(lowDot, _mm256_madd_epi16(lowPairs, ones));
    }
    return _mm256_add_epi32(_mm256_slli_epi32(highDot, 8), lowDot);
}

// A matrix in row blocks on AVX2: each half of a block in turn, eight rows in
// the lanes of each vector. The halves take turns over the whole block, as
// both at once would need more registers than AVX2 has; the second reads the
// block's codes from cache.
template <ml::DType T, ActivationBits Bits>
__attribute__((target(QUILLORA_TARGET_AVX2))) void blocksAvx2(const QuantizedMatrix &matrix,
                                                       const QuantizedActivations &x, float *y, size_t rowBegin,
                                                       size_t rowEnd)
{
    constexpr size_t kRows = QuantizedMatrix::kBlockRows, kHalf = kRows / 2;
    const size_t words = matrix.wordsPerRow(), groups = matrix.groupsPerRow();
    const size_t slicesPerGroup = size_t(matrix.groupSize) / kSlice, fullRunSlices = x.cols / kRun * 2;
    const int8_t *high = x.high.data(), *low = x.low.data();
    for (size_t block = rowBegin / kRows; block * kRows < rowEnd; ++block) {
        const uint32_t *codes = matrix.words + block * kRows * words;
        const size_t factors = block * kRows * groups;
        alignas(32) float out[kRows];
        for (size_t half = 0; half < 2; ++half) {
            __m256 products[kFloatLanes], biases[kFloatLanes];
            for (size_t lane = 0; lane < kFloatLanes; ++lane)
                products[lane] = biases[lane] = _mm256_setzero_ps();
            for (size_t g = 0; g < groups; ++g) {
                __m256i dot = _mm256_setzero_si256();
                for (size_t s = g * slicesPerGroup; s < (g + 1) * slicesPerGroup; ++s) {
                    const uint32_t *slice = codes + s * 8 * kRows;
                    if (half == 0)
                        prefetchCodes(reinterpret_cast<const uint8_t *>(slice), 8);
                    const size_t even = s / 2 * kRun + s % 2 * kSlice / 2;
                    dot = _mm256_add_epi32(dot, halfBlockSliceDotsAvx2<Bits>(
                                                    slice + half * kHalf, high, low, even,
                                                    even + (s < fullRunSlices ? kRun : kSlice) / 2));
                }
                stepEightRows<T>(matrix, factors + g * kRows + half * kHalf, x, g, dot, products, biases);
            }
            _mm256_store_ps(out + half * kHalf, sumEightRows(products, biases));
        }
        storeBlockRows(out, block, y, rowBegin, rowEnd);
    }
}

template <ml::DType T>
struct Avx2Blocks {
    static void run(const QuantizedMatrix &m, const QuantizedActivations &x, float *y, size_t begin, size_t end)
    {
        if (x.bits == ActivationBits::Eight)
            blocksAvx2<T, ActivationBits::Eight>(m, x, y, begin, end);
        else
            blocksAvx2<T, ActivationBits::Sixteen>(m, x, y, begin, end);
    }
};

template <ml::DType T>
struct AvxVnniBlocks {
    static void run(const QuantizedMatrix &m, const QuantizedActivations &x, float *y, size_t begin, size_t end)
    {
        if (x.bits == ActivationBits::Eight)
            blocksAvxVnni<T, ActivationBits::Eight>(m, x, y, begin, end);
        else
            blocksAvxVnni<T, ActivationBits::Sixteen>(m, x, y, begin, end);
    }
};

// `Rows<T>` for the scale type the matrix stores.
template <template <ml::DType> class Rows>
void forScaleType(const QuantizedMatrix &matrix, const QuantizedActivations &x, float *y, size_t rowBegin,
                  size_t rowEnd)
{
    switch (matrix.scaleType) {
    case ml::DType::F16:
        return Rows<ml::DType::F16>::run(matrix, x, y, rowBegin, rowEnd);
    case ml::DType::BF16:
        return Rows<ml::DType::BF16>::run(matrix, x, y, rowBegin, rowEnd);
    default:
        return Rows<ml::DType::F32>::run(matrix, x, y, rowBegin, rowEnd);
    }
}

template <ml::DType T>
struct Avx2Groups64 {
    static void run(const QuantizedMatrix &m, const QuantizedActivations &x, float *y, size_t begin, size_t end)
    {
        rowsAvx2Groups64<T>(m, x, y, begin, end);
    }
};

template <ml::DType T>
struct VnniGroups64 {
    static void run(const QuantizedMatrix &m, const QuantizedActivations &x, float *y, size_t begin, size_t end)
    {
        rowsVnniGroups64<T>(m, x, y, begin, end);
    }
};

void sliceDotsScalar(const uint8_t *codes, const QuantizedActivations &x, int32_t *dots)
{
    for (size_t s = 0; s < x.cols / kSlice; ++s) {
        const SliceInputs at = sliceInputs(x, s);
        const uint8_t *bytes = codes + s * 32;
        int32_t dot = 0;
        for (size_t b = 0; b < 32; ++b)
            dot += (bytes[b] & 0x0f) * inputAt(x.high.data(), x.low.data(), at.even + b) +
                   (bytes[b] >> 4) * inputAt(x.high.data(), x.low.data(), at.odd + b);
        dots[s] = dot;
    }
}

} // namespace

void rowsScalar(const QuantizedMatrix &matrix, const QuantizedActivations &x, float *y, size_t rowBegin,
                size_t rowEnd)
{
    rows<sliceDotsScalar, combineScalar>(matrix, x, y, rowBegin, rowEnd);
}

void rowsAvx2(const QuantizedMatrix &matrix, const QuantizedActivations &x, float *y, size_t rowBegin,
              size_t rowEnd)
{
    if (matrix.layout == CodeLayout::RowBlocks)
        forScaleType<Avx2Blocks>(matrix, x, y, rowBegin, rowEnd);
    else if (size_t(matrix.groupSize) == kSlice)
        forScaleType<Avx2Groups64>(matrix, x, y, rowBegin, rowEnd);
    else
        rows<sliceDotsAvx2, combineVector>(matrix, x, y, rowBegin, rowEnd);
}

void rowsAvxVnni(const QuantizedMatrix &matrix, const QuantizedActivations &x, float *y, size_t rowBegin,
                 size_t rowEnd)
{
    if (matrix.layout == CodeLayout::RowBlocks)
        forScaleType<AvxVnniBlocks>(matrix, x, y, rowBegin, rowEnd);
    else
        rowsAvx2(matrix, x, y, rowBegin, rowEnd);
}

void rowsVnni(const QuantizedMatrix &matrix, const QuantizedActivations &x, float *y, size_t rowBegin,
              size_t rowEnd)
{
    if (matrix.layout == CodeLayout::RowBlocks)
        forScaleType<VnniBlocks>(matrix, x, y, rowBegin, rowEnd);
    else if (size_t(matrix.groupSize) == kSlice)
        forScaleType<VnniGroups64>(matrix, x, y, rowBegin, rowEnd);
    else
        rows<sliceDotsVnni, combineVector>(matrix, x, y, rowBegin, rowEnd);
}

} // namespace quillora::int8
