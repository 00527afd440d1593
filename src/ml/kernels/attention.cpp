#include "ml/kernels/attention.h"

#include "ml/kernels/geluvec.h"
#include "ml/kernels/lanemask.h"
#include "ml/kernels/vectorexp.h"
#include "ml/threadpool.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillora::ml {

namespace {

// Heads whose keys and values are copied out at a time: enough tasks for every
// thread, a copy small enough to stay in the shared cache.
constexpr size_t kHeadsPerGroup = 4;

// One block of query rows of one head, with everything a task needs to find it.
struct Task {
    const float *queries; // the block's first row, at the head's first column
    const float *keysByColumn; // [headDim × keyRows]
    const float *values;  // [keyRows × headDim]: the head's values, contiguous
    float *out;           // the block's first row, at the head's first column
    size_t firstRow;      // the block's first query row
    size_t rows;
    size_t keys;          // the keys any row of the block sees: its last row's
    const AttentionInput *input;
    size_t outStride;
};

// scores[r, j] = scale · q[r] · k[j] for R rows and the 16 keys from j.
template <size_t R>
__attribute__((target("avx2,fma"))) void scoreTile(const Task &t, size_t r0, size_t j, float *scores)
{
    const AttentionInput &in = *t.input;
    __m256 acc[R][2];
    for (size_t r = 0; r < R; ++r)
        acc[r][0] = acc[r][1] = _mm256_setzero_ps();
    for (size_t d = 0; d < in.headDim; ++d) {
        const float *column = t.keysByColumn + d * in.keyRows + j;
        const __m256 k0 = _mm256_loadu_ps(column), k1 = _mm256_loadu_ps(column + 8);
        #pragma GCC unroll 4
        for (size_t r = 0; r < R; ++r) {
            const __m256 q = _mm256_set1_ps(t.queries[(r0 + r) * in.queryStride + d]);
            acc[r][0] = _mm256_fmadd_ps(q, k0, acc[r][0]);
            acc[r][1] = _mm256_fmadd_ps(q, k1, acc[r][1]);
        }
    }
    const __m256 scale = _mm256_set1_ps(in.scale);
    for (size_t r = 0; r < R; ++r) {
        float *row = scores + (r0 + r) * in.keyRows + j;
        _mm256_storeu_ps(row, _mm256_mul_ps(acc[r][0], scale));
        _mm256_storeu_ps(row + 8, _mm256_mul_ps(acc[r][1], scale));
    }
}

float scoreAt(const Task &t, size_t r, size_t j)
{
    const AttentionInput &in = *t.input;
    float s = 0;
    for (size_t d = 0; d < in.headDim; ++d)
        s += t.queries[r * in.queryStride + d] * t.keysByColumn[d * in.keyRows + j];
    return s * in.scale;
}

__attribute__((target("avx2,fma"))) void scoresAvx2(const Task &t, float *scores)
{
    const size_t keys = t.keys, stride = t.input->keyRows;
    size_t j = 0;
    // The keys' 16-column slab stays in L1 while every row of the block passes over it.
    for (; j + 16 <= keys; j += 16) {
        size_t r = 0;
        for (; r + 4 <= t.rows; r += 4)
            scoreTile<4>(t, r, j, scores);
        for (; r < t.rows; ++r)
            scoreTile<1>(t, r, j, scores);
    }
    for (; j < keys; ++j)
        for (size_t r = 0; r < t.rows; ++r)
            scores[r * stride + j] = scoreAt(t, r, j);
}

// out[r, c…c+8V) = inverse[r] · Σ_j p[r, j] · v[j, c…] for R rows.
template <size_t R, size_t V>
__attribute__((target("avx2,fma"))) void valueTile(const Task &t, const float *p, const float *inverse, size_t r0,
                                                   size_t c)
{
    const AttentionInput &in = *t.input;
    __m256 acc[R][V];
    for (size_t r = 0; r < R; ++r)
        for (size_t x = 0; x < V; ++x)
            acc[r][x] = _mm256_setzero_ps();
    for (size_t j = 0; j < t.keys; ++j) {
        const float *value = t.values + j * in.headDim + c;
        #pragma GCC unroll 4
        for (size_t r = 0; r < R; ++r) {
            const __m256 weight = _mm256_set1_ps(p[(r0 + r) * in.keyRows + j]);
            #pragma GCC unroll 4
            for (size_t x = 0; x < V; ++x)
                acc[r][x] = _mm256_fmadd_ps(weight, _mm256_loadu_ps(value + 8 * x), acc[r][x]);
        }
    }
    for (size_t r = 0; r < R; ++r) {
        const __m256 scale = _mm256_set1_ps(inverse[r0 + r]);
        for (size_t x = 0; x < V; ++x)
            _mm256_storeu_ps(t.out + (r0 + r) * t.outStride + c + 8 * x, _mm256_mul_ps(acc[r][x], scale));
    }
}

template <size_t V>
__attribute__((target("avx2,fma"))) void valueColumns(const Task &t, const float *p, const float *inverse, size_t c)
{
    size_t r = 0;
    for (; r + 3 <= t.rows; r += 3)
        valueTile<3, V>(t, p, inverse, r, c);
    for (; r < t.rows; ++r)
        valueTile<1, V>(t, p, inverse, r, c);
}

void valueAt(const Task &t, const float *p, const float *inverse, size_t r, size_t c)
{
    const AttentionInput &in = *t.input;
    float s = 0;
    for (size_t j = 0; j < t.keys; ++j)
        s += p[r * in.keyRows + j] * t.values[j * in.headDim + c];
    t.out[r * t.outStride + c] = s * inverse[r];
}

__attribute__((target("avx2,fma"))) void valuesAvx2(const Task &t, const float *p, const float *inverse)
{
    const size_t hd = t.input->headDim;
    size_t c = 0;
    for (; c + 32 <= hd; c += 32)
        valueColumns<4>(t, p, inverse, c);
    for (; c + 8 <= hd; c += 8)
        valueColumns<1>(t, p, inverse, c);
    for (; c < hd; ++c)
        for (size_t r = 0; r < t.rows; ++r)
            valueAt(t, p, inverse, r, c);
}

// The same two products sixteen lanes wide. Masks cover the last keys and the
// last columns, so no scalar tail remains.
// scores[r, j…j+count) = scale · q[r] · k[j…] for R rows and count ≤ 32 keys.
// Every loop over rows is unrolled whole: otherwise GCC keeps the accumulators
// on the stack and stores them back on every step of d.
template <size_t R>
__attribute__((target("avx512f"))) void scoreTile512(const Task &t, size_t r0, size_t j, size_t count,
                                                     float *scores)
{
    const AttentionInput &in = *t.input;
    const size_t headDim = in.headDim, keyRows = in.keyRows, queryStride = in.queryStride;
    const float *queries = t.queries + r0 * queryStride, *columns = t.keysByColumn + j;
    const __mmask16 m0 = firstLanes(count), m1 = firstLanes(count > 16 ? count - 16 : 0);
    __m512 acc[R][2];
    #pragma GCC unroll 12
    for (size_t r = 0; r < R; ++r)
        acc[r][0] = acc[r][1] = _mm512_setzero_ps();
    for (size_t d = 0; d < headDim; ++d) {
        const float *column = columns + d * keyRows;
        const __m512 k0 = _mm512_maskz_loadu_ps(m0, column), k1 = _mm512_maskz_loadu_ps(m1, column + 16);
        #pragma GCC unroll 12
        for (size_t r = 0; r < R; ++r) {
            const __m512 q = _mm512_set1_ps(queries[r * queryStride + d]);
            acc[r][0] = _mm512_fmadd_ps(q, k0, acc[r][0]);
            acc[r][1] = _mm512_fmadd_ps(q, k1, acc[r][1]);
        }
    }
    const __m512 scale = _mm512_set1_ps(in.scale);
    #pragma GCC unroll 12
    for (size_t r = 0; r < R; ++r) {
        float *row = scores + (r0 + r) * keyRows + j;
        _mm512_mask_storeu_ps(row, m0, _mm512_mul_ps(acc[r][0], scale));
        _mm512_mask_storeu_ps(row + 16, m1, _mm512_mul_ps(acc[r][1], scale));
    }
}

__attribute__((target("avx512f"))) void scoresAvx512(const Task &t, float *scores)
{
    const size_t keys = t.keys;
    // The keys' 32-column slab stays in L1 while every row of the block passes over it.
    for (size_t j = 0; j < keys; j += 32) {
        const size_t count = std::min<size_t>(32, keys - j);
        size_t r = 0;
        for (; r + 12 <= t.rows; r += 12)
            scoreTile512<12>(t, r, j, count, scores);
        for (; r + 4 <= t.rows; r += 4)
            scoreTile512<4>(t, r, j, count, scores);
        for (; r < t.rows; ++r)
            scoreTile512<1>(t, r, j, count, scores);
    }
}

// out[r, c…c+count) = inverse[r] · Σ_j p[r, j] · v[j, c…] for R rows and
// count ≤ 16·V columns.
template <size_t R, size_t V>
__attribute__((target("avx512f"))) void valueTile512(const Task &t, const float *p, const float *inverse, size_t r0,
                                                     size_t c, size_t count)
{
    const size_t headDim = t.input->headDim, keyRows = t.input->keyRows, keys = t.keys;
    const float *weights = p + r0 * keyRows, *values = t.values + c;
    __mmask16 mask[V];
    #pragma GCC unroll 4
    for (size_t x = 0; x < V; ++x)
        mask[x] = firstLanes(count > 16 * x ? count - 16 * x : 0);
    __m512 acc[R][V];
    #pragma GCC unroll 12
    for (size_t r = 0; r < R; ++r)
        #pragma GCC unroll 4
        for (size_t x = 0; x < V; ++x)
            acc[r][x] = _mm512_setzero_ps();
    for (size_t j = 0; j < keys; ++j) {
        const float *value = values + j * headDim;
        __m512 v[V];
        #pragma GCC unroll 4
        for (size_t x = 0; x < V; ++x)
            v[x] = _mm512_maskz_loadu_ps(mask[x], value + 16 * x);
        #pragma GCC unroll 12
        for (size_t r = 0; r < R; ++r) {
            const __m512 weight = _mm512_set1_ps(weights[r * keyRows + j]);
            #pragma GCC unroll 4
            for (size_t x = 0; x < V; ++x)
                acc[r][x] = _mm512_fmadd_ps(weight, v[x], acc[r][x]);
        }
    }
    #pragma GCC unroll 12
    for (size_t r = 0; r < R; ++r) {
        const __m512 scale = _mm512_set1_ps(inverse[r0 + r]);
        float *row = t.out + (r0 + r) * t.outStride + c;
        #pragma GCC unroll 4
        for (size_t x = 0; x < V; ++x)
            _mm512_mask_storeu_ps(row + 16 * x, mask[x], _mm512_mul_ps(acc[r][x], scale));
    }
}

// Twelve rows × 32 columns a tile: 24 accumulators, and half the value loads
// per product of six rows × 64 columns.
__attribute__((target("avx512f"))) void valuesAvx512(const Task &t, const float *p, const float *inverse)
{
    const size_t hd = t.input->headDim;
    for (size_t c = 0; c < hd; c += 32) {
        const size_t count = std::min<size_t>(32, hd - c);
        size_t r = 0;
        for (; r + 12 <= t.rows; r += 12)
            valueTile512<12, 2>(t, p, inverse, r, c, count);
        for (; r + 4 <= t.rows; r += 4)
            valueTile512<4, 2>(t, p, inverse, r, c, count);
        for (; r < t.rows; ++r)
            valueTile512<1, 2>(t, p, inverse, r, c, count);
    }
}

// Exponentiates each row of scores in place, max-subtracted, and leaves the
// reciprocal of its sum: the values' sums are scaled once at the end.
// Keys a row does not see (up to the block's last row's) weigh 0.
void softmaxWithoutScaling(const Task &t, float *scores, float *inverse, Isa isa)
{
    for (size_t r = 0; r < t.rows; ++r) {
        float *row = scores + r * t.input->keyRows;
        const size_t keys = t.input->visibleKeys(t.firstRow + r);
        std::fill(row + keys, row + t.keys, 0.f);
        const float largest = maxValue(row, keys, isa);
        if (largest == -std::numeric_limits<float>::infinity()) {
            std::fill(row, row + keys, 0.f);
            inverse[r] = 0.f;
            continue;
        }
        inverse[r] = 1.f / (isa == Isa::Avx512 ? expShiftedSum(row, keys, largest, isa)
                                               : expShiftedSum(row, keys, largest));
    }
}

void runTask(const Task &t, Isa isa)
{
    thread_local std::vector<float> scores, inverse;
    const AttentionInput &in = *t.input;
    scores.resize(t.rows * in.keyRows);
    inverse.resize(t.rows);
    if (isa == Isa::Avx512) {
        scoresAvx512(t, scores.data());
        softmaxWithoutScaling(t, scores.data(), inverse.data(), isa);
        valuesAvx512(t, scores.data(), inverse.data());
        return;
    }
    if (isa == Isa::Avx2) {
        scoresAvx2(t, scores.data());
        softmaxWithoutScaling(t, scores.data(), inverse.data(), isa);
        valuesAvx2(t, scores.data(), inverse.data());
        return;
    }
    for (size_t r = 0; r < t.rows; ++r)
        for (size_t j = 0; j < t.keys; ++j)
            scores[r * in.keyRows + j] = scoreAt(t, r, j);
    softmaxWithoutScaling(t, scores.data(), inverse.data(), isa);
    for (size_t r = 0; r < t.rows; ++r)
        for (size_t c = 0; c < in.headDim; ++c)
            valueAt(t, scores.data(), inverse.data(), r, c);
}

} // namespace

void BlockedAttention::run(const AttentionInput &in, float *out, size_t outStride, ThreadPool &pool, size_t rowBlock)
{
    if (in.queryRows == 0 || in.heads == 0 || in.headDim == 0)
        return;
    rowBlock = std::max<size_t>(rowBlock, 1);
    const size_t hd = in.headDim, keys = in.keyRows, group = std::min(in.heads, kHeadsPerGroup);
    const size_t blocks = (in.queryRows + rowBlock - 1) / rowBlock;
    // Each head's keys (transposed) and values are copied out contiguously:
    // read in place, every value row would sit on a page of its own.
    m_keysByColumn.resize(group * hd * keys);
    m_values.resize(group * keys * hd);
    constexpr size_t kCopyRows = 64;
    const size_t copyChunks = (keys + kCopyRows - 1) / kCopyRows;
    for (size_t first = 0; first < in.heads; first += group) {
        const size_t heads = std::min(group, in.heads - first);
        pool.forEachTask(heads * copyChunks, [&](size_t task) {
            const size_t g = task / copyChunks, h = first + g, begin = (task % copyChunks) * kCopyRows;
            const size_t end = std::min(keys, begin + kCopyRows);
            float *columns = m_keysByColumn.data() + g * hd * keys;
            float *values = m_values.data() + g * keys * hd;
            const size_t column = h / in.queryHeadsPerKeyHead * hd;
            for (size_t j = begin; j < end; ++j) {
                const float *key = in.keys + j * in.keyStride + column;
                for (size_t d = 0; d < hd; ++d)
                    columns[d * keys + j] = key[d];
                std::copy_n(in.values + j * in.valueStride + column, hd, values + j * hd);
            }
        });
        pool.forEachTask(heads * blocks, [&](size_t task) {
            const size_t g = task / blocks, h = first + g, row = (task % blocks) * rowBlock;
            const size_t rows = std::min(rowBlock, in.queryRows - row);
            runTask(Task{in.queries + row * in.queryStride + h * hd, m_keysByColumn.data() + g * hd * keys,
                         m_values.data() + g * keys * hd, out + row * outStride + h * hd, row, rows,
                         in.visibleKeys(row + rows - 1), &in, outStride},
                    m_isa);
        });
    }
}

void attentionReference(const AttentionInput &in, float *out, size_t outStride)
{
    std::vector<double> scores(in.keyRows);
    for (size_t h = 0; h < in.heads; ++h)
        for (size_t r = 0; r < in.queryRows; ++r) {
            const float *q = in.queries + r * in.queryStride + h * in.headDim;
            const size_t column = h / in.queryHeadsPerKeyHead * in.headDim, visible = in.visibleKeys(r);
            scores.assign(visible, 0.0);
            double maxScore = -std::numeric_limits<double>::infinity();
            for (size_t j = 0; j < visible; ++j) {
                const float *k = in.keys + j * in.keyStride + column;
                double s = 0;
                for (size_t d = 0; d < in.headDim; ++d)
                    s += double(q[d]) * double(k[d]);
                scores[j] = s * double(in.scale);
                maxScore = std::max(maxScore, scores[j]);
            }
            double sum = 0;
            for (double &s : scores)
                sum += (s = std::exp(s - maxScore));
            for (size_t c = 0; c < in.headDim; ++c) {
                double acc = 0;
                for (size_t j = 0; j < visible; ++j)
                    acc += scores[j] * double(in.values[j * in.valueStride + column + c]);
                out[r * outStride + h * in.headDim + c] = float(acc / sum);
            }
        }
}

} // namespace quillora::ml
