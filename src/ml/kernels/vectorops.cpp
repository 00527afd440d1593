/*
 * Computes dot products and scaled additions over float vectors, where one operand may be stored
 * as half floats. Each exported function tests the CPU on every call and runs either an AVX2 body
 * or a plain loop with the same meaning. Half values are widened as they are read, so the
 * arithmetic itself is single precision. Results of the two routes can differ in the last bits,
 * since they group and round the additions differently.
 */
#include "ml/kernels/vectorops.h"

#include "ml/dtype.h"
#include "ml/kernels/isa.h"

#include <immintrin.h>

namespace quillora::ml {

namespace {

bool hasAvx2()
{
    return cpuHas(Isa::Avx2);
}

// Halves the vector three times: lanes 1 to 8 fold to 6, 8, 10, 12, then to 16 and 20, then to 36.
__attribute__((target("avx2,fma,f16c"))) float sum8(__m256 v)
{
    __m128 lo = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    lo = _mm_add_ps(lo, _mm_movehl_ps(lo, lo));
    lo = _mm_add_ss(lo, _mm_shuffle_ps(lo, lo, 1));
    return _mm_cvtss_f32(lo);
}

__attribute__((target("avx2,fma,f16c"))) __m256 loadHalf8(const uint16_t *p)
{
    // Reads 16 bytes without an alignment demand, so eight half values must remain at p.
    return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
}

// For n = 27, one pass takes 16 products, one takes 8, and the scalar loop adds the last 3 after
// the lanes are folded.
__attribute__((target("avx2,fma,f16c"))) float dotAvx2(const float *a, const float *b, size_t n)
{
    __m256 acc0 = _mm256_setzero_ps(), acc1 = _mm256_setzero_ps();
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        acc0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i), acc0);
        acc1 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i + 8), _mm256_loadu_ps(b + i + 8), acc1);
    }
    for (; i + 8 <= n; i += 8)
        acc0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i), acc0);
    float s = sum8(_mm256_add_ps(acc0, acc1));
    for (; i < n; ++i)
        s += a[i] * b[i];
    return s;
}

// Same block plan as dotAvx2; the tail widens one value at a time so that nothing past b[n − 1] is
// read.
__attribute__((target("avx2,fma,f16c"))) float dotHalfAvx2(const float *a, const uint16_t *b, size_t n)
{
    __m256 acc0 = _mm256_setzero_ps(), acc1 = _mm256_setzero_ps();
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        acc0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i), loadHalf8(b + i), acc0);
        acc1 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i + 8), loadHalf8(b + i + 8), acc1);
    }
    for (; i + 8 <= n; i += 8)
        acc0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i), loadHalf8(b + i), acc0);
    float s = sum8(_mm256_add_ps(acc0, acc1));
    for (; i < n; ++i)
        s += a[i] * halfToFloat(b[i]);
    return s;
}

// y is loaded and stored in the same step, so each element is updated exactly once, by a block or
// by the tail.
__attribute__((target("avx2,fma,f16c"))) void axpyAvx2(float alpha, const float *x, float *y, size_t n)
{
    const __m256 a = _mm256_set1_ps(alpha);
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(y + i, _mm256_fmadd_ps(a, _mm256_loadu_ps(x + i), _mm256_loadu_ps(y + i)));
    for (; i < n; ++i)
        y[i] += alpha * x[i];
}

__attribute__((target("avx2,fma,f16c"))) void axpyHalfAvx2(float alpha, const uint16_t *x, float *y, size_t n)
{
    const __m256 a = _mm256_set1_ps(alpha);
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(y + i, _mm256_fmadd_ps(a, loadHalf8(x + i), _mm256_loadu_ps(y + i)));
    for (; i < n; ++i)
        y[i] += alpha * halfToFloat(x[i]);
}

} // namespace

float dot(const float *a, const float *b, size_t n)
{
    if (hasAvx2())
        return dotAvx2(a, b, n);
    // An empty range gives 0 on this path and on the vector one.
    float s = 0;
    for (size_t i = 0; i < n; ++i)
        s += a[i] * b[i];
    return s;
}

float dot(const float *a, const uint16_t *halfB, size_t n)
{
    if (hasAvx2())
        return dotHalfAvx2(a, halfB, n);
    float s = 0;
    for (size_t i = 0; i < n; ++i)
        s += a[i] * halfToFloat(halfB[i]);
    return s;
}

void axpy(float alpha, const float *x, float *y, size_t n)
{
    if (hasAvx2()) {
        axpyAvx2(alpha, x, y, n);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        y[i] += alpha * x[i];
}

void axpy(float alpha, const uint16_t *halfX, float *y, size_t n)
{
    if (hasAvx2()) {
        axpyHalfAvx2(alpha, halfX, y, n);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        y[i] += alpha * halfToFloat(halfX[i]);
}

} // namespace quillora::ml
