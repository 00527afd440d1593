/*
 * Multiplies float input rows by a weight matrix stored as F32, F16 or BF16, with an optional
 * bias. linear chooses the path by row count: few rows go to gemv, which splits the weight rows
 * over the pool and picks the AVX2 or scalar kernel, and more rows go to sgemm once half-precision
 * weights are widened into a temporary matrix. The row kernels write bare products into a buffer
 * owned by one block of work, and gemv alone adds the bias and accumulates into the output.
 * linearReference computes the same product without sharing any of these kernels.
 */
#include "ml/kernels/gemm.h"

#include "ml/kernels/isa.h"

#include "ml/threadpool.h"

#include <cblas.h>
#include <immintrin.h>

#include <algorithm>
#include <type_traits>
#include <cstring>
#include <vector>

namespace quillora::ml {

namespace {

// Scalar GEMV over weight rows [rowBegin, rowEnd): the fallback without AVX2.
void gemvRowsScalar(const float *x, size_t m, size_t k, const TensorView &w, size_t rowBegin, size_t rowEnd,
                    float *sums)
{
    for (size_t j = rowBegin; j < rowEnd; ++j)
        for (size_t r = 0; r < m; ++r) {
            float s = 0;
            for (size_t i = 0; i < k; ++i)
                s += x[r * k + i] * w.floatAt(j * k + i);
            // The buffer covers only this block's weight rows, so its row stride is the block's
            // length. For rows 16 to 32, input row 1 and weight row 18 land at 1 · 16 + 2 = 18.
            sums[r * (rowEnd - rowBegin) + (j - rowBegin)] = s;
        }
}

__attribute__((target("avx2,fma,f16c"))) inline __m256 load8(const float *p)
{
    return _mm256_loadu_ps(p);
}
__attribute__((target("avx2,fma,f16c"))) inline __m256 load8(const uint16_t *p, DType dtype)
{
    const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    if (dtype == DType::F16)
        return _mm256_cvtph_ps(raw);
    // Every dtype but F16 is taken as BF16, which is the upper half of a float: 0x3F80 shifted up
    // by 16 becomes 0x3F800000, which is 1.0.
    return _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_cvtepu16_epi32(raw), 16));
}

__attribute__((target("avx2,fma,f16c"))) inline float horizontalSum(__m256 v)
{
    // Folds eight lanes to four, two and one, so the lanes add as ((0+4)+(2+6)) + ((1+5)+(3+7)).
    // The rounding can therefore differ from a sum taken left to right.
    __m128 lo = _mm256_castps256_ps128(v);
    lo = _mm_add_ps(lo, _mm256_extractf128_ps(v, 1));
    lo = _mm_add_ps(lo, _mm_movehl_ps(lo, lo));
    lo = _mm_add_ss(lo, _mm_shuffle_ps(lo, lo, 1));
    return _mm_cvtss_f32(lo);
}

// One weight row against up to kGemvMaxRows input rows: the row is loaded once
// and reused for every input row while it sits in registers.
template <size_t M>
__attribute__((target("avx2,fma,f16c"))) void gemvRowAvx2(const float *x, size_t k, const TensorView &w, size_t j,
                                                          float *sums, size_t stride)
{
    __m256 acc[M];
    for (size_t r = 0; r < M; ++r)
        acc[r] = _mm256_setzero_ps();
    size_t i = 0;
    if (w.dtype == DType::F32) {
        const float *row = w.f32() + j * k;
        for (; i + 8 <= k; i += 8) {
            const __m256 wv = load8(row + i);
            for (size_t r = 0; r < M; ++r)
                acc[r] = _mm256_fmadd_ps(load8(x + r * k + i), wv, acc[r]);
        }
    } else {
        const uint16_t *row = w.u16() + j * k;
        for (; i + 8 <= k; i += 8) {
            const __m256 wv = load8(row + i, w.dtype);
            for (size_t r = 0; r < M; ++r)
                acc[r] = _mm256_fmadd_ps(load8(x + r * k + i), wv, acc[r]);
        }
    }
    for (size_t r = 0; r < M; ++r) {
        float s = horizontalSum(acc[r]);
        // Columns past the last whole vector are added one at a time. With k = 20 the vector loop
        // stops at i = 16 and this loop takes columns 16 to 19.
        for (size_t t = i; t < k; ++t)
            s += x[r * k + t] * w.floatAt(j * k + t);
        // The caller has already moved sums to weight row j's column, so only the input row is
        // left to step over.
        sums[r * stride] = s;
    }
}

// One input row against four weight rows: four independent accumulators keep
// the FMA units busy while the weights stream in, which a single dependent
// chain per row cannot.
template <typename T>
__attribute__((target("avx2,fma,f16c"))) inline void gemvFourRows(const float *x, size_t k, const T *w, DType dtype,
                                                                  size_t j, float *out)
{
    // Requires k to be a multiple of 8: there is no loop for leftover columns, and they would be
    // missing from the sums. gemvRowsAvx2 checks this before it calls.
    const T *r0 = w + j * k, *r1 = r0 + k, *r2 = r1 + k, *r3 = r2 + k;
    __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps(), a2 = _mm256_setzero_ps(), a3 = _mm256_setzero_ps();
    size_t i = 0;
    for (; i + 8 <= k; i += 8) {
        const __m256 xv = _mm256_loadu_ps(x + i);
        if constexpr (std::is_same_v<T, float>) {
            a0 = _mm256_fmadd_ps(xv, _mm256_loadu_ps(r0 + i), a0);
            a1 = _mm256_fmadd_ps(xv, _mm256_loadu_ps(r1 + i), a1);
            a2 = _mm256_fmadd_ps(xv, _mm256_loadu_ps(r2 + i), a2);
            a3 = _mm256_fmadd_ps(xv, _mm256_loadu_ps(r3 + i), a3);
        } else {
            a0 = _mm256_fmadd_ps(xv, load8(r0 + i, dtype), a0);
            a1 = _mm256_fmadd_ps(xv, load8(r1 + i, dtype), a1);
            a2 = _mm256_fmadd_ps(xv, load8(r2 + i, dtype), a2);
            a3 = _mm256_fmadd_ps(xv, load8(r3 + i, dtype), a3);
        }
    }
    out[0] = horizontalSum(a0);
    out[1] = horizontalSum(a1);
    out[2] = horizontalSum(a2);
    out[3] = horizontalSum(a3);
}

__attribute__((target("avx2,fma,f16c"))) void gemvRowsAvx2(const float *x, size_t m, size_t k, const TensorView &w,
                                                          size_t rowBegin, size_t rowEnd, float *sums)
{
    const size_t stride = rowEnd - rowBegin;
    if (m == 1) {
        size_t j = rowBegin;
        // Whole blocks of eight columns only; a ragged tail goes through the one-row kernel.
        for (; k % 8 == 0 && j + 4 <= rowEnd; j += 4) {
            if (w.dtype == DType::F32)
                gemvFourRows(x, k, w.f32(), w.dtype, j, sums + (j - rowBegin));
            else
                gemvFourRows(x, k, w.u16(), w.dtype, j, sums + (j - rowBegin));
        }
        // Takes the rows left over from the groups of four, or all of them when k is not a
        // multiple of 8. With k = 64 and 18 rows, 16 go in fours and 2 come here; with k = 20 all
        // 18 do.
        for (; j < rowEnd; ++j)
            gemvRowAvx2<1>(x, k, w, j, sums + (j - rowBegin), stride);
        return;
    }
    for (size_t j = rowBegin; j < rowEnd; ++j) {
        float *out = sums + (j - rowBegin);
        // Four rows at a time keep the accumulators in registers.
        size_t r = 0;
        // Seven input rows make one group of four and three single ones. Each group reads weight
        // row j again, so the weights are streamed once per group, not once per input row in the
        // group.
        for (; r + 4 <= m; r += 4)
            gemvRowAvx2<4>(x + r * k, k, w, j, out + r * stride, stride);
        for (; r < m; ++r)
            gemvRowAvx2<1>(x + r * k, k, w, j, out + r * stride, stride);
    }
}

bool hasAvx2()
{
    return cpuHas(Isa::Avx2);
}

void gemv(const float *x, size_t m, size_t k, const TensorView &w, const float *bias, float *out, ThreadPool &pool,
          Accumulate accumulate)
{
    // Each weight row yields one output column, so n is also the row stride of out.
    const size_t n = size_t(w.dim(0));
    const auto rows = hasAvx2() ? gemvRowsAvx2 : gemvRowsScalar;
    // Rows are handed out in blocks sized so each thread streams a contiguous
    // stretch of the weight matrix.
    pool.parallelFor(n, 16, [&](size_t begin, size_t end) {
        // Allocated inside the task, so blocks running at once share no scratch. Their writes to
        // out do not meet either, since each block owns the columns begin to end of every row.
        std::vector<float> sums(m * (end - begin));
        rows(x, m, k, w, begin, end, sums.data());
        for (size_t r = 0; r < m; ++r)
            for (size_t j = begin; j < end; ++j) {
                float v = sums[r * (end - begin) + (j - begin)] + (bias ? bias[j] : 0.f);
                float &o = out[r * n + j];
                // Without accumulation the old value is never read, so out may be uninitialised.
                o = accumulate == Accumulate::Yes ? o + v : v;
            }
    });
}

} // namespace

void sgemm(bool transA, bool transB, size_t m, size_t n, size_t k, float alpha, const float *a, size_t lda,
           const float *b, size_t ldb, float beta, float *c, size_t ldc)
{
    // Sizes and strides are cast to int, so each of them must fit in one.
    cblas_sgemm(CblasRowMajor, transA ? CblasTrans : CblasNoTrans, transB ? CblasTrans : CblasNoTrans, int(m), int(n),
                int(k), alpha, a, int(lda), b, int(ldb), beta, c, int(ldc));
}

void linear(const float *x, size_t m, size_t k, const TensorView &weight, const float *bias, float *out,
            ThreadPool &pool, Accumulate accumulate)
{
    const size_t n = size_t(weight.dim(0));
    if (m == 0 || n == 0)
        return;
    // The limit is inclusive: eight rows still go to gemv, and nine are the first to reach BLAS.
    if (m <= kGemvMaxRows) {
        gemv(x, m, k, weight, bias, out, pool, accumulate);
        return;
    }
    std::vector<float> widened;
    // Handed to sgemm only for F32 weights; for the others the widened copy replaces it below.
    const float *w = weight.f32();
    if (weight.dtype != DType::F32) {
        widened.resize(n * k);
        // Each task widens its own run of weight rows into the matching place in the copy, which
        // was sized beforehand, so no task moves the storage under another.
        pool.parallelFor(n, 64, [&](size_t begin, size_t end) {
            toFloat(static_cast<const uint16_t *>(weight.data) + begin * k, weight.dtype, widened.data() + begin * k,
                    (end - begin) * k);
        });
        w = widened.data();
    }
    float beta = accumulate == Accumulate::Yes ? 1.f : 0.f;
    // sgemm has no bias term, so the bias is put into out first and beta = 1 makes the product add
    // to it. Without a bias, beta = 0 lets BLAS overwrite out.
    if (bias) {
        if (accumulate == Accumulate::No) {
            for (size_t r = 0; r < m; ++r)
                std::memcpy(out + r * n, bias, n * sizeof(float));
        } else {
            for (size_t r = 0; r < m; ++r)
                for (size_t j = 0; j < n; ++j)
                    out[r * n + j] += bias[j];
        }
        beta = 1.f;
    }
    // The weights are [n × k] and the product needs [k × n], hence the transposed B with a row
    // stride of k.
    sgemm(false, true, m, n, k, 1.f, x, k, w, k, beta, out, n);
}

void linearReference(const float *x, size_t m, size_t k, const TensorView &weight, const float *bias, float *out)
{
    const size_t n = size_t(weight.dim(0));
    for (size_t r = 0; r < m; ++r)
        for (size_t j = 0; j < n; ++j) {
            // Sums in double and rounds to float once at the end, so the error stays well below
            // that of the float kernels.
            double s = bias ? bias[j] : 0.0;
            for (size_t i = 0; i < k; ++i)
                s += double(x[r * k + i]) * double(weight.floatAt(j * k + i));
            out[r * n + j] = float(s);
        }
}

} // namespace quillora::ml
