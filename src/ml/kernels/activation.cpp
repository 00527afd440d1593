#include "ml/kernels/activation.h"

#include "ml/kernels/exp8.h"
#include "ml/kernels/geluvec.h"
#include "ml/threadpool.h"

#include <immintrin.h>

#include <cmath>

namespace quillora::ml {

namespace {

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

__attribute__((target("avx512f"))) void geluAvx512(float *x, size_t n)
{
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
        _mm512_storeu_ps(x + i, gelu16(_mm512_loadu_ps(x + i)));
    if (i < n) {
        const __mmask16 mask = __mmask16((1u << (n - i)) - 1);
        _mm512_mask_storeu_ps(x + i, mask, gelu16(_mm512_maskz_loadu_ps(mask, x + i)));
    }
}

// SiLU(g) · u on eight lanes: g / (1 + e^−g), then the product, as the scalar form.
__attribute__((target("avx2,fma"))) inline __m256 siluTimes8(__m256 g, __m256 u)
{
    const __m256 denominator = _mm256_add_ps(_mm256_set1_ps(1.f), exp8(_mm256_sub_ps(_mm256_setzero_ps(), g)));
    return _mm256_mul_ps(_mm256_div_ps(g, denominator), u);
}

__attribute__((target("avx2,fma"))) void siluTimesAvx2(float *g, const float *u, size_t n)
{
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(g + i, siluTimes8(_mm256_loadu_ps(g + i), _mm256_loadu_ps(u + i)));
    if (i < n) {
        // The tail goes through the same formula, so a value does not depend on where the vector blocks end.
        const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(int(n - i)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        _mm256_maskstore_ps(g + i, mask, siluTimes8(_mm256_maskload_ps(g + i, mask), _mm256_maskload_ps(u + i, mask)));
    }
}

} // namespace

void siluTimes(float *g, const float *u, size_t n, Isa isa)
{
    if (isa != Isa::Generic) {
        siluTimesAvx2(g, u, n);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        g[i] = g[i] / (1.f + std::exp(-g[i])) * u[i];
}

void gelu(float *x, size_t n, ThreadPool *pool, Isa isa)
{
    forEach(x, n, pool, [isa](float *v, size_t count) {
        switch (isa) {
        case Isa::Avx512:
            geluAvx512(v, count);
            return;
        case Isa::Avx2:
            geluAvx2(v, count);
            return;
        case Isa::Generic:
            for (size_t i = 0; i < count; ++i)
                v[i] = geluScalar(v[i]);
            return;
        }
    });
}

} // namespace quillora::ml
