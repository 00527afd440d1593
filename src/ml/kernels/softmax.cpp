/*
 * Turns scores into probabilities or log-probabilities, and sums exponentials in log space. Both
 * paths first find the largest score and subtract it before exponentiating, so the greatest
 * exponential is 1 and large scores cannot overflow. The in-place softmax works row by row,
 * optionally split over a pool; the log form gets its normalizer from the log-sum, which adds in
 * double.
 */
#include "ml/kernels/softmax.h"

#include "ml/kernels/doublelanes.h"
#include "ml/kernels/exp8.h"
#include "ml/kernels/geluvec.h"
#include "ml/kernels/vectorexp.h"

#include "ml/threadpool.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillora::ml {

namespace {

// Σ exp(x[i] − shift) over whole vectors from 0, each vector's exponentials
// widened to double before they are added; `done` is where the vectors ended.
__attribute__((target("avx512f"))) double expSum512(const float *x, size_t n, float shift, size_t &done)
{
    const __m512 s = _mm512_set1_ps(shift);
    // Sixteen floats widen to two vectors of eight doubles, hence one accumulator for each half.
    __m512d acc0 = _mm512_setzero_pd(), acc1 = _mm512_setzero_pd();
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m512 e = exp16(_mm512_sub_ps(_mm512_loadu_ps(x + i), s));
        acc0 = _mm512_add_pd(acc0, lowHalfAsDouble(e));
        acc1 = _mm512_add_pd(acc1, highHalfAsDouble(e));
    }
    done = i;
    return laneSum(_mm512_add_pd(acc0, acc1));
}

__attribute__((target("avx2,fma"))) double expSum256(const float *x, size_t n, float shift, size_t &done)
{
    const __m256 s = _mm256_set1_ps(shift);
    __m256d acc0 = _mm256_setzero_pd(), acc1 = _mm256_setzero_pd();
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 e = exp8(_mm256_sub_ps(_mm256_loadu_ps(x + i), s));
        acc0 = _mm256_add_pd(acc0, lowHalfAsDouble(e));
        acc1 = _mm256_add_pd(acc1, highHalfAsDouble(e));
    }
    done = i;
    return laneSum(_mm256_add_pd(acc0, acc1));
}

} // namespace

void softmaxRows(float *x, size_t rows, size_t cols, ThreadPool *pool)
{
    auto body = [&](size_t begin, size_t end) {
        for (size_t r = begin; r < end; ++r) {
            float *row = x + r * cols;
            float largest = -std::numeric_limits<float>::infinity();
            for (size_t i = 0; i < cols; ++i)
                largest = std::max(largest, row[i]);
            // With every score at minus infinity, subtracting the maximum would give NaN, so the
            // row becomes zeros and does not sum to 1.
            if (largest == -std::numeric_limits<float>::infinity()) {
                for (size_t i = 0; i < cols; ++i)
                    row[i] = 0.f;
                continue;
            }
            const float inverse = 1.f / expShiftedSum(row, cols, largest);
            for (size_t i = 0; i < cols; ++i)
                row[i] *= inverse;
        }
    };
    if (pool)
        pool->parallelFor(rows, 4, body);
    else
        body(0, rows);
}

// Computes largest + log Σ exp(x[i] − largest): for {1000, 1000} the sum is 2 and the result about
// 1000.693, though exp(1000) overflows a float. Empty input gives minus infinity, the log of an
// empty sum.
double logSumExp(const float *x, size_t n, Isa isa)
{
    if (n == 0)
        return -std::numeric_limits<double>::infinity();
    const float largest = maxValue(x, n, isa);
    if (largest == -std::numeric_limits<float>::infinity())
        return -std::numeric_limits<double>::infinity();
    double sum = 0;
    size_t i = 0;
    if (isa == Isa::Avx512)
        sum = expSum512(x, n, largest, i);
    else if (isa == Isa::Avx2)
        sum = expSum256(x, n, largest, i);
    // Finishes what the vectors left, 4 of 20 elements with AVX-512; for Isa::Generic i is still
    // 0, so this loop does everything.
    for (; i < n; ++i)
        sum += std::exp(x[i] - largest);
    return double(largest) + std::log(sum);
}

// The total is complete before the first write, so out may be x itself.
void logSoftmax(const float *x, float *out, size_t n)
{
    const double total = logSumExp(x, n);
    for (size_t i = 0; i < n; ++i)
        out[i] = float(double(x[i]) - total);
}

} // namespace quillora::ml
