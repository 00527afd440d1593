/*
 * Normalizes rows of floats and applies a per-column gain, either around the row's mean with an
 * optional offset (layerNorm) or by its root mean square alone (rmsNorm). Each row is handled on
 * its own in passes: the statistics come first, accumulated in double, then the output is written
 * in float. In a pass, a sixteen- or eight-lane helper chosen by `isa` takes the whole vectors and
 * reports through `done` where it stopped, and a scalar loop finishes from there. For any other
 * `isa` the scalar loop does the whole row.
 */
#include "ml/kernels/norm.h"

#include "ml/kernels/doublelanes.h"
#include "ml/threadpool.h"

#include <immintrin.h>

#include <cmath>

namespace quillora::ml {

namespace {

// `body` takes a half-open row range and may run on several threads at once, so it must write only
// to its own rows. Without a pool it gets all rows in one call on the calling thread.
void forRows(size_t rows, ThreadPool *pool, const std::function<void(size_t, size_t)> &body)
{
    if (pool)
        pool->parallelFor(rows, 8, body);
    else
        body(0, rows);
}

// The statistics' sums over whole vectors from 0, each float widened to a
// double lane; `done` is where the vectors ended.
__attribute__((target("avx512f"))) double sum512(const float *x, size_t n, size_t &done)
{
    // Sixteen floats widen to two vectors of eight doubles, so each half has its own accumulator.
    __m512d acc0 = _mm512_setzero_pd(), acc1 = _mm512_setzero_pd();
    size_t i = 0;
    // Stops before a vector would read past the row; with n below 16 nothing is read and `done`
    // becomes 0.
    for (; i + 16 <= n; i += 16) {
        const __m512 v = _mm512_loadu_ps(x + i);
        acc0 = _mm512_add_pd(acc0, lowHalfAsDouble(v));
        acc1 = _mm512_add_pd(acc1, highHalfAsDouble(v));
    }
    done = i;
    // The lanes are added in a different order from a scalar sum, so the last bits can depend on
    // the instruction set.
    return laneSum(_mm512_add_pd(acc0, acc1));
}

// Takes the mean in double, before layerNorm rounds it to float for the output. A mean of 0 makes
// this a plain sum of squares, which is how rmsNorm uses it.
__attribute__((target("avx512f"))) double squaredDeviations512(const float *x, size_t n, double mean, size_t &done)
{
    const __m512d m = _mm512_set1_pd(mean);
    __m512d acc0 = _mm512_setzero_pd(), acc1 = _mm512_setzero_pd();
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m512 v = _mm512_loadu_ps(x + i);
        const __m512d d0 = _mm512_sub_pd(lowHalfAsDouble(v), m), d1 = _mm512_sub_pd(highHalfAsDouble(v), m);
        acc0 = _mm512_add_pd(acc0, _mm512_mul_pd(d0, d0));
        acc1 = _mm512_add_pd(acc1, _mm512_mul_pd(d1, d1));
    }
    done = i;
    return laneSum(_mm512_add_pd(acc0, acc1));
}

// The scalar loop's (x − shift) · scale · gamma + beta, the same operations in
// the same order (no fused multiply-add), so the same values.
__attribute__((target("avx512f"))) void affine512(const float *x, size_t n, float shift, float scale,
                                                  const float *gamma, const float *beta, float *out, size_t &done)
{
    const __m512 s = _mm512_set1_ps(shift), k = _mm512_set1_ps(scale);
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m512 t = _mm512_mul_ps(_mm512_mul_ps(_mm512_sub_ps(_mm512_loadu_ps(x + i), s), k),
                                       _mm512_loadu_ps(gamma + i));
        // A null beta still adds zero, as the scalar tail does, so a product of −0 becomes +0 on
        // both paths. gamma has no such test and must not be null.
        _mm512_storeu_ps(out + i, _mm512_add_ps(t, beta ? _mm512_loadu_ps(beta + i) : _mm512_setzero_ps()));
    }
    done = i;
}

__attribute__((target("avx2,fma"))) double sum256(const float *x, size_t n, size_t &done)
{
    __m256d acc0 = _mm256_setzero_pd(), acc1 = _mm256_setzero_pd();
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 v = _mm256_loadu_ps(x + i);
        acc0 = _mm256_add_pd(acc0, lowHalfAsDouble(v));
        acc1 = _mm256_add_pd(acc1, highHalfAsDouble(v));
    }
    done = i;
    return laneSum(_mm256_add_pd(acc0, acc1));
}

// Eight-lane form of squaredDeviations512: each vector of floats becomes two of four doubles.
__attribute__((target("avx2,fma"))) double squaredDeviations256(const float *x, size_t n, double mean, size_t &done)
{
    const __m256d m = _mm256_set1_pd(mean);
    __m256d acc0 = _mm256_setzero_pd(), acc1 = _mm256_setzero_pd();
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 v = _mm256_loadu_ps(x + i);
        const __m256d d0 = _mm256_sub_pd(lowHalfAsDouble(v), m);
        const __m256d d1 = _mm256_sub_pd(highHalfAsDouble(v), m);
        acc0 = _mm256_add_pd(acc0, _mm256_mul_pd(d0, d0));
        acc1 = _mm256_add_pd(acc1, _mm256_mul_pd(d1, d1));
    }
    done = i;
    return laneSum(_mm256_add_pd(acc0, acc1));
}

__attribute__((target("avx2,fma"))) void affine256(const float *x, size_t n, float shift, float scale,
                                                   const float *gamma, const float *beta, float *out, size_t &done)
{
    const __m256 s = _mm256_set1_ps(shift), k = _mm256_set1_ps(scale);
    size_t i = 0;
    // Each vector is loaded before its place in `out` is stored, so `out` may be `x` itself, but
    // not a shifted overlap of it.
    for (; i + 8 <= n; i += 8) {
        const __m256 t = _mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(x + i), s), k),
                                       _mm256_loadu_ps(gamma + i));
        _mm256_storeu_ps(out + i, _mm256_add_ps(t, beta ? _mm256_loadu_ps(beta + i) : _mm256_setzero_ps()));
    }
    done = i;
}

// The scalar loop's x · scale · gamma, the two products in its order.
__attribute__((target("avx512f"))) void scaled512(const float *x, size_t n, float scale, const float *gamma,
                                                  float *out, size_t &done)
{
    const __m512 k = _mm512_set1_ps(scale);
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
        _mm512_storeu_ps(out + i, _mm512_mul_ps(_mm512_mul_ps(_mm512_loadu_ps(x + i), k), _mm512_loadu_ps(gamma + i)));
    done = i;
}

// Has no offset to add, unlike affine256, so the product is stored as it is.
__attribute__((target("avx2,fma"))) void scaled256(const float *x, size_t n, float scale, const float *gamma,
                                                   float *out, size_t &done)
{
    const __m256 k = _mm256_set1_ps(scale);
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(out + i, _mm256_mul_ps(_mm256_mul_ps(_mm256_loadu_ps(x + i), k), _mm256_loadu_ps(gamma + i)));
    done = i;
}

} // namespace

// With eps 0, the row {1, 3} has sum 4, mean 2 and squared deviations 2, so the variance is 1 and
// the outputs are −gamma[0] + beta[0] and gamma[1] + beta[1].
void layerNorm(const float *x, float *out, size_t rows, size_t dim, const float *gamma, const float *beta, float eps,
               ThreadPool *pool, Isa isa)
{
    forRows(rows, pool, [&](size_t begin, size_t end) {
        for (size_t r = begin; r < end; ++r) {
            const float *in = x + r * dim;
            size_t i = 0;
            double sum = 0;
            if (isa == Isa::Avx512)
                sum = sum512(in, dim, i);
            else if (isa == Isa::Avx2)
                sum = sum256(in, dim, i);
            // With dim 30, the sixteen-lane helper leaves i at 16 and the eight-lane one at 24;
            // this loop adds the rest.
            for (; i < dim; ++i)
                sum += in[i];
            const double mean = sum / double(dim);
            // The helpers overwrite i, but the scalar-only path does not: without this reset it
            // would start at dim and skip the pass.
            i = 0;
            double var = 0;
            if (isa == Isa::Avx512)
                var = squaredDeviations512(in, dim, mean, i);
            else if (isa == Isa::Avx2)
                var = squaredDeviations256(in, dim, mean, i);
            for (; i < dim; ++i) {
                const double d = in[i] - mean;
                var += d * d;
            }
            // eps is added under the root, so with a positive eps a row of equal values gives a
            // finite scale; its deviations are 0 and the output is just beta.
            const float scale = float(1.0 / std::sqrt(var / double(dim) + eps));
            const float shift = float(mean);
            float *o = out + r * dim;
            i = 0;
            if (isa == Isa::Avx512)
                affine512(in, dim, shift, scale, gamma, beta, o, i);
            else if (isa == Isa::Avx2)
                affine256(in, dim, shift, scale, gamma, beta, o, i);
            for (; i < dim; ++i)
                o[i] = (in[i] - shift) * scale * gamma[i] + (beta ? beta[i] : 0.f);
        }
    });
}

// With eps 0, the row {3, 4} has squares 25 and mean square 12.5, so scale is about 0.283 and the
// outputs are about 0.849 and 1.131 times gamma.
void rmsNorm(const float *x, float *out, size_t rows, size_t dim, const float *gamma, float eps, ThreadPool *pool,
             Isa isa)
{
    forRows(rows, pool, [&](size_t begin, size_t end) {
        for (size_t r = begin; r < end; ++r) {
            const float *in = x + r * dim;
            size_t i = 0;
            double squares = 0;
            // The squared deviations from 0: the squares, with the same bits.
            if (isa == Isa::Avx512)
                squares = squaredDeviations512(in, dim, 0.0, i);
            else if (isa == Isa::Avx2)
                squares = squaredDeviations256(in, dim, 0.0, i);
            // Widening before the multiplication keeps the square exact in double and out of
            // float's overflow range.
            for (; i < dim; ++i)
                squares += double(in[i]) * in[i];
            const float scale = float(1.0 / std::sqrt(squares / double(dim) + eps));
            float *o = out + r * dim;
            // The row's statistics are complete by now, so writing over `in` when `out` equals `x`
            // cannot change them.
            i = 0;
            if (isa == Isa::Avx512)
                scaled512(in, dim, scale, gamma, o, i);
            else if (isa == Isa::Avx2)
                scaled256(in, dim, scale, gamma, o, i);
            for (; i < dim; ++i)
                o[i] = in[i] * scale * gamma[i];
        }
    });
}

} // namespace quillora::ml
