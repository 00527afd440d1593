#include "llm/quantizedactivations.h"

#include "llm/kerneltargets.h"

#include <ml/kernels/isa.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <immintrin.h>

namespace quillora {

namespace {

// The largest rounded input: 127 · 256 + 127, the most whose high byte fits
// int8, or 127 for 8 bits, whose high byte is 0.
int32_t largestRounded(ActivationBits bits)
{
    return bits == ActivationBits::Eight ? 127 : 32639;
}

float roundGroupScalar(const float *x, size_t count, int32_t *rounded, int64_t &total, int32_t top)
{
    float largest = 0.0f;
    for (size_t i = 0; i < count; ++i)
        largest = std::max(largest, std::fabs(x[i]));
    const float step = largest / float(top);
    const float inverse = step > 0.0f ? 1.0f / step : 0.0f;
    total = 0;
    for (size_t i = 0; i < count; ++i) {
        rounded[i] = int32_t(std::clamp(std::lrint(x[i] * inverse), long(-top), long(top)));
        total += rounded[i];
    }
    return step;
}

// The same steps eight at a time: the conversion rounds to nearest even, as
// lrint does in the default rounding mode, so both give the same integers.
__attribute__((target(QUILLORA_TARGET_AVX2))) float roundGroupAvx2(const float *x, size_t count, int32_t *rounded,
                                                                   int64_t &total, int32_t largestCode)
{
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    __m256 largest8 = _mm256_setzero_ps();
    for (size_t i = 0; i < count; i += 8)
        largest8 = _mm256_max_ps(largest8, _mm256_and_ps(_mm256_loadu_ps(x + i), magnitude));
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, largest8);
    const float largest = *std::max_element(lanes, lanes + 8);
    const float step = largest / float(largestCode);
    const __m256 inverse = _mm256_set1_ps(step > 0.0f ? 1.0f / step : 0.0f);
    const __m256i top = _mm256_set1_epi32(largestCode), bottom = _mm256_set1_epi32(-largestCode);
    __m256i sum = _mm256_setzero_si256();
    for (size_t i = 0; i < count; i += 8) {
        const __m256i r = _mm256_min_epi32(
            top, _mm256_max_epi32(bottom, _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_loadu_ps(x + i), inverse))));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(rounded + i), r);
        sum = _mm256_add_epi32(sum, r);
    }
    // Exact in 32 bits: each lane adds count / 8 values of at most 32639.
    alignas(32) int32_t sums[8];
    _mm256_store_si256(reinterpret_cast<__m256i *>(sums), sum);
    total = 0;
    for (int32_t s : sums)
        total += s;
    return step;
}

// rounded = 256 · h + l with l in [-128, 127], h in [-127, 127].
int8_t highPart(int32_t rounded)
{
    return int8_t((rounded + 128) >> 8);
}

int8_t lowPart(int32_t rounded)
{
    return int8_t(rounded - highPart(rounded) * 256);
}

// One slice of 64 rounded inputs split into its planes, the even columns to
// `even` and the odd ones to `odd` of each.
void splitSliceScalar(const int32_t *rounded, int8_t *high, int8_t *low, size_t even, size_t odd)
{
    for (size_t i = 0; i < 32; ++i) {
        high[even + i] = highPart(rounded[2 * i]);
        low[even + i] = lowPart(rounded[2 * i]);
        high[odd + i] = highPart(rounded[2 * i + 1]);
        low[odd + i] = lowPart(rounded[2 * i + 1]);
    }
}

// 32 int8 values of four vectors of eight int32 (each within int8), in order.
__attribute__((target(QUILLORA_TARGET_AVX2))) inline __m256i bytesInOrder(const __m256i (&v)[4])
{
    // Packing works within 128-bit halves: dword k of half j ends up holding
    // values 4k … 4k + 3 of vector k's half j.
    const __m256i packed = _mm256_packs_epi16(_mm256_packs_epi32(v[0], v[1]), _mm256_packs_epi32(v[2], v[3]));
    return _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

__attribute__((target(QUILLORA_TARGET_AVX2))) void splitSliceAvx2(const int32_t *rounded, int8_t *high, int8_t *low,
                                                                  size_t even, size_t odd)
{
    const __m256i half = _mm256_set1_epi32(128);
    // Within each 128-bit half: the eight even bytes, then the eight odd ones.
    const __m256i evenThenOdd = _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15, 0, 2, 4, 6, 8,
                                                 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    for (size_t part = 0; part < 2; ++part) {
        __m256i h[4], l[4];
        for (size_t k = 0; k < 4; ++k) {
            const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(rounded + 32 * part + 8 * k));
            h[k] = _mm256_srai_epi32(_mm256_add_epi32(r, half), 8);
            l[k] = _mm256_sub_epi32(r, _mm256_slli_epi32(h[k], 8));
        }
        for (const auto &[values, plane] : {std::pair{&h, high}, std::pair{&l, low}}) {
            // Quadwords 0, 2: the even bytes of both halves; 1, 3: the odd ones.
            const __m256i split = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(bytesInOrder(*values), evenThenOdd), 0xd8);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(plane + even + 16 * part), _mm256_castsi256_si128(split));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(plane + odd + 16 * part), _mm256_extracti128_si256(split, 1));
        }
    }
}

} // namespace

float roundGroup(const float *x, size_t count, int32_t *rounded, float &sum, ActivationBits bits)
{
    int64_t total = 0;
    const int32_t top = largestRounded(bits);
    const float step = ml::cpuHas(ml::Isa::Avx2) ? roundGroupAvx2(x, count, rounded, total, top)
                                                 : roundGroupScalar(x, count, rounded, total, top);
    // The bias multiplies the same rounded inputs the codes do, so the product
    // is exactly that of the dequantised weights with the rounded x.
    sum = step * float(total);
    return step;
}

void QuantizedActivations::quantize(const float *x, size_t colsIn, int groupSizeIn, ActivationBits bitsIn)
{
    prepare(colsIn, groupSizeIn, bitsIn);
    quantizeGroups(x, 0, cols / size_t(groupSize));
}

void QuantizedActivations::prepare(size_t colsIn, int groupSizeIn, ActivationBits bitsIn)
{
    cols = colsIn;
    groupSize = groupSizeIn;
    bits = bitsIn;
    const size_t groups = cols / size_t(groupSize);
    high.resize(cols);
    low.resize(cols);
    steps.resize(groups);
    sums.resize(groups);
}

void QuantizedActivations::quantizeGroups(const float *x, size_t first, size_t end)
{
    thread_local std::vector<int32_t> rounded;
    rounded.resize(size_t(groupSize));
    const auto split = ml::cpuHas(ml::Isa::Avx2) ? splitSliceAvx2 : splitSliceScalar;
    for (size_t g = first; g < end; ++g) {
        const size_t begin = g * size_t(groupSize);
        steps[g] = roundGroup(x + begin, size_t(groupSize), rounded.data(), sums[g], bits);
        for (size_t c = begin; c < begin + size_t(groupSize); c += 64)
            split(rounded.data() + (c - begin), high.data(), low.data(), slot(c), slot(c + 1));
    }
}

float QuantizedActivations::rounded(size_t c) const
{
    const size_t at = slot(c);
    return steps[c / size_t(groupSize)] * float(256 * int32_t(high[at]) + int32_t(low[at]));
}

} // namespace quillora
