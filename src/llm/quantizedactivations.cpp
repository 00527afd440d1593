#include "llm/quantizedactivations.h"

#include "llm/kerneltargets.h"

#include <ml/kernels/isa.h>

#include <algorithm>
#include <cmath>
#include <immintrin.h>

namespace quillora {

namespace {

// The largest rounded input, 127 · 256 + 127: the most whose high byte fits int8.
constexpr int32_t kLargestRounded = 32639;

float stepFor(float largest)
{
    return largest / float(kLargestRounded);
}

float roundGroupScalar(const float *x, size_t count, int32_t *rounded, int64_t &total)
{
    float largest = 0.0f;
    for (size_t i = 0; i < count; ++i)
        largest = std::max(largest, std::fabs(x[i]));
    const float step = stepFor(largest);
    const float inverse = step > 0.0f ? 1.0f / step : 0.0f;
    total = 0;
    for (size_t i = 0; i < count; ++i) {
        rounded[i] = int32_t(std::clamp(std::lrint(x[i] * inverse), long(-kLargestRounded), long(kLargestRounded)));
        total += rounded[i];
    }
    return step;
}

// The same steps eight at a time: the conversion rounds to nearest even, as
// lrint does in the default rounding mode, so both give the same integers.
__attribute__((target(QUILLORA_TARGET_AVX2))) float roundGroupAvx2(const float *x, size_t count, int32_t *rounded,
                                                                   int64_t &total)
{
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    __m256 largest8 = _mm256_setzero_ps();
    for (size_t i = 0; i < count; i += 8)
        largest8 = _mm256_max_ps(largest8, _mm256_and_ps(_mm256_loadu_ps(x + i), magnitude));
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, largest8);
    const float largest = *std::max_element(lanes, lanes + 8);
    const float step = stepFor(largest);
    const __m256 inverse = _mm256_set1_ps(step > 0.0f ? 1.0f / step : 0.0f);
    const __m256i top = _mm256_set1_epi32(kLargestRounded), bottom = _mm256_set1_epi32(-kLargestRounded);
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

} // namespace

float roundGroup(const float *x, size_t count, int32_t *rounded, float &sum)
{
    int64_t total = 0;
    const float step = ml::cpuHas(ml::Isa::Avx2) ? roundGroupAvx2(x, count, rounded, total)
                                                 : roundGroupScalar(x, count, rounded, total);
    // The bias multiplies the same rounded inputs the codes do, so the product
    // is exactly that of the dequantised weights with the rounded x.
    sum = step * float(total);
    return step;
}

void QuantizedActivations::quantize(const float *x, size_t colsIn, int groupSizeIn)
{
    cols = colsIn;
    groupSize = groupSizeIn;
    const size_t groups = cols / size_t(groupSize);
    high.resize(cols);
    low.resize(cols);
    steps.resize(groups);
    sums.resize(groups);
    thread_local std::vector<int32_t> rounded;
    rounded.resize(size_t(groupSize));
    for (size_t g = 0; g < groups; ++g) {
        const size_t begin = g * size_t(groupSize);
        steps[g] = roundGroup(x + begin, size_t(groupSize), rounded.data(), sums[g]);
        for (size_t i = 0; i < size_t(groupSize); ++i) {
            // rounded = 256 · h + l with l in [-128, 127], h in [-127, 127]
            const int32_t h = (rounded[i] + 128) >> 8;
            const size_t at = slot(begin + i);
            high[at] = int8_t(h);
            low[at] = int8_t(rounded[i] - h * 256);
        }
    }
}

float QuantizedActivations::rounded(size_t c) const
{
    const size_t at = slot(c);
    return steps[c / size_t(groupSize)] * float(256 * int32_t(high[at]) + int32_t(low[at]));
}

} // namespace quillora
