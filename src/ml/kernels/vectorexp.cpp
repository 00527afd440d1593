#include "ml/kernels/vectorexp.h"

#include "ml/kernels/exp8.h"
#include "ml/kernels/isa.h"

#include <immintrin.h>

#include <cmath>

namespace quillora::ml {

namespace {

bool hasAvx2Fma()
{
    return cpuHas(Isa::Avx2);
}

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
        const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(int(n - i)), lanes);
        const __m256 e = exp8(_mm256_sub_ps(_mm256_maskload_ps(x + i, mask), s));
        _mm256_maskstore_ps(x + i, mask, e);
        acc0 = _mm256_add_ps(acc0, _mm256_and_ps(e, _mm256_castsi256_ps(mask)));
    }
    const __m256 acc = _mm256_add_ps(acc0, acc1);
    __m128 lo = _mm_add_ps(_mm256_castps256_ps128(acc), _mm256_extractf128_ps(acc, 1));
    lo = _mm_add_ps(lo, _mm_movehl_ps(lo, lo));
    lo = _mm_add_ss(lo, _mm_shuffle_ps(lo, lo, 1));
    return _mm_cvtss_f32(lo);
}

} // namespace

float expShiftedSum(float *x, size_t n, float shift)
{
    if (hasAvx2Fma())
        return expShiftedSumAvx2(x, n, shift);
    float sum = 0;
    for (size_t i = 0; i < n; ++i) {
        x[i] = std::exp(x[i] - shift);
        sum += x[i];
    }
    return sum;
}

} // namespace quillora::ml
