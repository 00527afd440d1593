#include "ml/kernels/activation.h"

#include "ml/kernels/exp8.h"
#include "ml/threadpool.h"

#include <immintrin.h>

#include <cmath>

namespace quillora::ml {

namespace {

bool hasAvx2Fma()
{
    static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return supported;
}

template <typename F>
void forEach(float *x, size_t n, ThreadPool *pool, F f)
{
    auto body = [&](size_t begin, size_t end) { f(x + begin, end - begin); };
    if (pool)
        pool->parallelFor(n, 1024, body);
    else
        body(0, n);
}

float geluScalar(float v)
{
    return 0.5f * v * (1.f + std::erf(v * float(M_SQRT1_2)));
}

// x · Φ(x) with Φ from erfc(|x|/√2) = t·P(t)·exp(−z²), t = 1/(1 + p·z)
// (Abramowitz and Stegun 7.1.26, absolute error under 1.5e-7): for negative x
// Φ is erfc/2 itself, so the small tail keeps its relative accuracy instead of
// cancelling against 1.
__attribute__((target("avx2,fma"))) __m256 gelu8(__m256 x)
{
    const __m256 z = _mm256_mul_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.f), x), _mm256_set1_ps(float(M_SQRT1_2)));
    const __m256 t = _mm256_div_ps(_mm256_set1_ps(1.f), _mm256_fmadd_ps(_mm256_set1_ps(0.3275911f), z,
                                                                        _mm256_set1_ps(1.f)));
    __m256 p = _mm256_set1_ps(1.061405429f);
    p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(-1.453152027f));
    p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(1.421413741f));
    p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(-0.284496736f));
    p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(0.254829592f));
    const __m256 erfc = _mm256_mul_ps(_mm256_mul_ps(p, t), exp8(_mm256_mul_ps(_mm256_sub_ps(_mm256_setzero_ps(), z), z)));
    const __m256 tail = _mm256_mul_ps(_mm256_set1_ps(0.5f), erfc); // Φ(−|x|)
    const __m256 phi = _mm256_blendv_ps(_mm256_sub_ps(_mm256_set1_ps(1.f), tail), tail, x);
    return _mm256_mul_ps(x, phi);
}

__attribute__((target("avx2,fma"))) void geluAvx2(float *x, size_t n)
{
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(x + i, gelu8(_mm256_loadu_ps(x + i)));
    if (i < n) {
        // The tail goes through the same formula, so a value does not depend on where the vector blocks end.
        const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(int(n - i)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        _mm256_maskstore_ps(x + i, mask, gelu8(_mm256_maskload_ps(x + i, mask)));
    }
}

} // namespace

void gelu(float *x, size_t n, ThreadPool *pool)
{
    forEach(x, n, pool, [](float *v, size_t count) {
        if (hasAvx2Fma()) {
            geluAvx2(v, count);
            return;
        }
        for (size_t i = 0; i < count; ++i)
            v[i] = geluScalar(v[i]);
    });
}

void silu(float *x, size_t n, ThreadPool *pool)
{
    forEach(x, n, pool, [](float *v, size_t count) {
        for (size_t i = 0; i < count; ++i)
            v[i] = v[i] / (1.f + std::exp(-v[i]));
    });
}

} // namespace quillora::ml
