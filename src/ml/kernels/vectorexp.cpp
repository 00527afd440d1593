/*
 * Runs the exponential-with-sum and maximum loops of a softmax, with a separate body for each
 * instruction set. The exported functions choose a body from an Isa value, and the vector bodies
 * must be reached only on a CPU that has their instructions. The exponentials overwrite their
 * input while the sum builds up, so a caller that still needs the raw values has to copy them
 * first.
 */
#include "ml/kernels/vectorexp.h"

#include "ml/kernels/exp8.h"
#include "ml/kernels/geluvec.h"
#include "ml/kernels/lanemask.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillora::ml {

namespace {

// Two accumulators let consecutive additions overlap instead of each waiting for the last. With n
// = 29, one pass takes 16 values, one takes 8, and the masked tail takes the last 5.
__attribute__((target("avx2,fma"))) float expShiftedSumAvx2(float *x, size_t n, float shift)
{
    const __m256 s = _mm256_set1_ps(shift);
    __m256 acc0 = _mm256_setzero_ps(), acc1 = _mm256_setzero_ps();
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256 e0 = exp8(_mm256_sub_ps(_mm256_loadu_ps(x + i), s));
        const __m256 e1 = exp8(_mm256_sub_ps(_mm256_loadu_ps(x + i + 8), s));
        _mm256_storeu_ps(x + i, e0);
        _mm256_storeu_ps(x + i + 8, e1);
        acc0 = _mm256_add_ps(acc0, e0);
        acc1 = _mm256_add_ps(acc1, e1);
    }
    for (; i + 8 <= n; i += 8) {
        const __m256 e = exp8(_mm256_sub_ps(_mm256_loadu_ps(x + i), s));
        _mm256_storeu_ps(x + i, e);
        acc0 = _mm256_add_ps(acc0, e);
    }
    if (i < n) {
        // The tail goes through the same polynomial, so a row's values do not
        // depend on where the vector blocks end; lanes past n add nothing.
        const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        // With 5 values left, 5 > lane holds for lanes 0 to 4, which become all ones; lanes 5 to 7
        // are zero and their memory is neither read nor written.
        const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(int(n - i)), lanes);
        const __m256 e = exp8(_mm256_sub_ps(_mm256_maskload_ps(x + i, mask), s));
        _mm256_maskstore_ps(x + i, mask, e);
        // Lanes past the end load as 0, and exp(0 − shift) is not 0, so they must be cleared
        // before they reach the sum.
        acc0 = _mm256_add_ps(acc0, _mm256_and_ps(e, _mm256_castsi256_ps(mask)));
    }
    const __m256 acc = _mm256_add_ps(acc0, acc1);
    __m128 lo = _mm_add_ps(_mm256_castps256_ps128(acc), _mm256_extractf128_ps(acc, 1));
    lo = _mm_add_ps(lo, _mm_movehl_ps(lo, lo));
    lo = _mm_add_ss(lo, _mm_shuffle_ps(lo, lo, 1));
    return _mm_cvtss_f32(lo);
}

// expShiftedSumAvx2 sixteen lanes wide, with a masked tail.
__attribute__((target("avx512f"))) float expShiftedSumAvx512(float *x, size_t n, float shift)
{
    const __m512 s = _mm512_set1_ps(shift);
    __m512 acc0 = _mm512_setzero_ps(), acc1 = _mm512_setzero_ps();
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m512 e0 = exp16(_mm512_sub_ps(_mm512_loadu_ps(x + i), s));
        const __m512 e1 = exp16(_mm512_sub_ps(_mm512_loadu_ps(x + i + 16), s));
        _mm512_storeu_ps(x + i, e0);
        _mm512_storeu_ps(x + i + 16, e1);
        acc0 = _mm512_add_ps(acc0, e0);
        acc1 = _mm512_add_ps(acc1, e1);
    }
    // Up to 31 values remain here, so this runs at most twice: 20 left means a full 16 and then 4.
    // The count given to firstLanes can therefore exceed 16.
    for (; i < n; i += 16) {
        const __mmask16 lanes = firstLanes(n - i);
        const __m512 e = exp16(_mm512_sub_ps(_mm512_maskz_loadu_ps(lanes, x + i), s));
        _mm512_mask_storeu_ps(x + i, lanes, e);
        acc0 = _mm512_mask_add_ps(acc0, lanes, acc0, e);
    }
    // Through memory: GCC 12's _mm512_reduce_add_ps warns of an undefined operand.
    alignas(64) float lanes[16];
    _mm512_store_ps(lanes, _mm512_add_ps(acc0, acc1));
    float sum = 0;
    for (float lane : lanes)
        sum += lane;
    return sum;
}

__attribute__((target("avx512f"))) float maxValueAvx512(const float *x, size_t n)
{
    // Starting from −inf gives the promised result for n = 0 and loses to any larger value.
    __m512 m = _mm512_set1_ps(-std::numeric_limits<float>::infinity());
    size_t i = 0;
    // The masked form throughout: GCC 12's plain _mm512_max_ps warns of an undefined operand.
    // The running maximum is the second operand, which vmaxps returns when the other is NaN.
    for (; i + 16 <= n; i += 16)
        m = _mm512_mask_max_ps(m, 0xffff, _mm512_loadu_ps(x + i), m);
    if (i < n) {
        const __mmask16 tail = firstLanes(n - i);
        // Unselected lanes keep their old maximum; otherwise the zeros loaded there would win over
        // an all-negative row.
        m = _mm512_mask_max_ps(m, tail, _mm512_maskz_loadu_ps(tail, x + i), m);
    }
    alignas(64) float lanes[16];
    _mm512_store_ps(lanes, m);
    return *std::max_element(lanes, lanes + 16);
}

} // namespace

float expShiftedSum(float *x, size_t n, float shift)
{
    // The AVX-512 body is never chosen here; a caller has to ask for it through the overload
    // below.
    return expShiftedSum(x, n, shift, cpuHas(Isa::Avx2) ? Isa::Avx2 : Isa::Generic);
}

float expShiftedSum(float *x, size_t n, float shift, Isa isa)
{
    if (isa == Isa::Avx512)
        return expShiftedSumAvx512(x, n, shift);
    if (isa == Isa::Avx2)
        return expShiftedSumAvx2(x, n, shift);
    float sum = 0;
    for (size_t i = 0; i < n; ++i) {
        x[i] = std::exp(x[i] - shift);
        sum += x[i];
    }
    return sum;
}

float maxValue(const float *x, size_t n, Isa isa)
{
    if (isa == Isa::Avx512)
        return maxValueAvx512(x, n);
    // Isa::Avx2 also takes this loop. std::max(m, x[i]) keeps m when x[i] is NaN, because the
    // comparison is then false.
    float m = -std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < n; ++i)
        m = std::max(m, x[i]);
    return m;
}

} // namespace quillora::ml
