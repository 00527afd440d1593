/*
 * Computes multi-head cross-attention against keys and values that are stored once in half
 * precision and then reused by later query batches. The assign method transposes the keys into
 * padded tiles and converts both inputs; attend reads that storage, cuts each head's positions
 * into chunks and runs them as pool tasks. A chunk goes through scores, exponentials and weighted
 * values in that order, and leaves an unnormalised partial softmax in m_partials. Once the tasks
 * are done, attend merges the partials and divides once per row and head. Since m_partials belongs
 * to the cache, calls to attend on one cache must not overlap.
 */
#include "ml/kernels/crossattention.h"

#include "ml/dtype.h"
#include "ml/kernels/vectorexp.h"
#include "ml/threadpool.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillora::ml {

namespace {

// The kernels below spell this width out as two vectors of 16 lanes or four of 8, so a tile must
// stay 32 positions wide.
constexpr size_t kTile = CrossAttentionCache::kKeyTile;
// Tasks per thread, so threads finish near one another; a task takes at least
// this many tiles of positions, so the partial softmaxes stay few.
constexpr size_t kAttendTasksPerThread = 3;
constexpr size_t kMinChunkTiles = 4;
// Query rows whose scores one pass over a chunk's keys computes; the values
// pass takes as many as its accumulators allow.
constexpr size_t kScoreRows = 4;
// Positions ahead of the values pass that it prefetches.
constexpr size_t kValuesAhead = 16;

// One task: a head and a run of positions, for every query row.
struct Chunk {
    const float *queries; // row 0, at the head's first column
    size_t queryStride;
    const uint16_t *keys;   // the run's first tile
    const uint16_t *values; // the run's first position
    size_t count;           // positions in the run (its tiles may hold padding past them)
    size_t headDim;
    // Multiplied into the query element before the dot product, so the accumulated scores need no
    // scaling pass afterwards.
    float scale;
    float *partials; // row 0's: max, sum, then headDim weighted values
    // Floats from one query row's partial to the next row's; the partials of the other heads and
    // chunks lie in between.
    size_t partialStride;
};

__attribute__((target("avx512f"))) inline __m512 widenHalf16(const uint16_t *p)
{
    // The masked form with every lane set, where GCC 12's plain one warns of an undefined operand.
    return _mm512_maskz_cvtph_ps(0xffff, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)));
}

// scores[r][t·32 + i] = scale · q[r] · k[t·32 + i] for R rows over `tiles` tiles.
template <size_t R>
__attribute__((target("avx512f"))) void scores512(const Chunk &c, size_t r0, size_t tiles, float *scores,
                                                  size_t scoreStride)
{
    const size_t hd = c.headDim;
    for (size_t t = 0; t < tiles; ++t) {
        // A tile is headDim rows of 32 halves: row d holds dimension d of 32 consecutive
        // positions, so one broadcast query element meets 32 keys at once.
        const uint16_t *tile = c.keys + t * hd * kTile;
        __m512 acc[R][2];
        #pragma GCC unroll 4
        for (size_t r = 0; r < R; ++r)
            acc[r][0] = acc[r][1] = _mm512_setzero_ps();
        for (size_t d = 0; d < hd; ++d) {
            // A tile's row of 32 halves is one cache line; the next tile's same line.
            _mm_prefetch(reinterpret_cast<const char *>(tile + (hd + d) * kTile), _MM_HINT_T0);
            const __m512 k0 = widenHalf16(tile + d * kTile), k1 = widenHalf16(tile + d * kTile + 16);
            #pragma GCC unroll 4
            for (size_t r = 0; r < R; ++r) {
                const __m512 q = _mm512_set1_ps(c.queries[(r0 + r) * c.queryStride + d] * c.scale);
                acc[r][0] = _mm512_fmadd_ps(q, k0, acc[r][0]);
                acc[r][1] = _mm512_fmadd_ps(q, k1, acc[r][1]);
            }
        }
        #pragma GCC unroll 4
        for (size_t r = 0; r < R; ++r) {
            // Whole vectors are stored, padding lanes included, so each score row needs room for
            // tiles · 32 floats, not just count.
            _mm512_storeu_ps(scores + r * scoreStride + t * kTile, acc[r][0]);
            _mm512_storeu_ps(scores + r * scoreStride + t * kTile + 16, acc[r][1]);
        }
    }
}

// partial[r][2 …] = Σ_j weights[r][j] · v[j] for R rows, headDim = 16·V.
template <size_t R, size_t V>
__attribute__((target("avx512f"))) void values512(const Chunk &c, size_t r0, const float *weights,
                                                  size_t weightStride)
{
    // The head size is fixed at compile time so that a whole row of accumulators stays in
    // registers. It must equal c.headDim, which the table lookup in chunkValues sees to.
    constexpr size_t hd = 16 * V;
    __m512 acc[R][V];
    #pragma GCC unroll 4
    for (size_t r = 0; r < R; ++r)
        #pragma GCC unroll 4
        for (size_t x = 0; x < V; ++x)
            acc[r][x] = _mm512_setzero_ps();
    // Stops at count rather than at a tile boundary: the values have no padding, and the weights
    // past count are not exponentials.
    for (size_t j = 0; j < c.count; ++j) {
        const uint16_t *value = c.values + j * hd;
        #pragma GCC unroll 4
        // One prefetch per 64-byte line of a value row: 64 halves are 128 bytes, so two. Near the
        // end of the run the address lies past it, which a prefetch, being only a hint, does not
        // fault on.
        for (size_t line = 0; line < hd * 2; line += 64)
            _mm_prefetch(reinterpret_cast<const char *>(value + kValuesAhead * hd) + line, _MM_HINT_T0);
        __m512 v[V];
        #pragma GCC unroll 4
        for (size_t x = 0; x < V; ++x)
            v[x] = widenHalf16(value + 16 * x);
        #pragma GCC unroll 4
        for (size_t r = 0; r < R; ++r) {
            const __m512 w = _mm512_set1_ps(weights[r * weightStride + j]);
            #pragma GCC unroll 4
            for (size_t x = 0; x < V; ++x)
                acc[r][x] = _mm512_fmadd_ps(w, v[x], acc[r][x]);
        }
    }
    #pragma GCC unroll 4
    // The first two floats of a partial are the maximum and the sum that runChunk has already
    // written, so the values start at offset 2.
    for (size_t r = 0; r < R; ++r)
        #pragma GCC unroll 4
        for (size_t x = 0; x < V; ++x)
            _mm512_storeu_ps(c.partials + (r0 + r) * c.partialStride + 2 + 16 * x, acc[r][x]);
}

__attribute__((target("avx2,fma,f16c"))) inline __m256 widenHalf8(const uint16_t *p)
{
    return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
}

// scores512 eight lanes wide: a tile's row is four vectors.
template <size_t R>
__attribute__((target("avx2,fma,f16c"))) void scores256(const Chunk &c, size_t r0, size_t tiles, float *scores,
                                                        size_t scoreStride)
{
    const size_t hd = c.headDim;
    for (size_t t = 0; t < tiles; ++t) {
        const uint16_t *tile = c.keys + t * hd * kTile;
        // Three rows of four vectors take 12 of the 16 AVX registers, which leaves room for the
        // key and the broadcast query. A fourth row would fill them all.
        __m256 acc[R][4];
        #pragma GCC unroll 3
        for (size_t r = 0; r < R; ++r)
            acc[r][0] = acc[r][1] = acc[r][2] = acc[r][3] = _mm256_setzero_ps();
        for (size_t d = 0; d < hd; ++d) {
            _mm_prefetch(reinterpret_cast<const char *>(tile + (hd + d) * kTile), _MM_HINT_T0);
            // Scaled once per dimension, since the four key vectors of the tile row all use the
            // same product.
            float q[R];
            #pragma GCC unroll 3
            for (size_t r = 0; r < R; ++r)
                q[r] = c.queries[(r0 + r) * c.queryStride + d] * c.scale;
            #pragma GCC unroll 4
            for (size_t x = 0; x < 4; ++x) {
                const __m256 k = widenHalf8(tile + d * kTile + 8 * x);
                #pragma GCC unroll 3
                for (size_t r = 0; r < R; ++r)
                    acc[r][x] = _mm256_fmadd_ps(_mm256_set1_ps(q[r]), k, acc[r][x]);
            }
        }
        #pragma GCC unroll 3
        for (size_t r = 0; r < R; ++r)
            #pragma GCC unroll 4
            for (size_t x = 0; x < 4; ++x)
                _mm256_storeu_ps(scores + r * scoreStride + t * kTile + 8 * x, acc[r][x]);
    }
}

// values512 eight lanes wide, one row at a time: headDim = 8·V.
template <size_t V>
__attribute__((target("avx2,fma,f16c"))) void values256(const Chunk &c, size_t r, const float *weights)
{
    constexpr size_t hd = 8 * V;
    __m256 acc[V];
    #pragma GCC unroll 8
    for (size_t x = 0; x < V; ++x)
        acc[x] = _mm256_setzero_ps();
    for (size_t j = 0; j < c.count; ++j) {
        const uint16_t *value = c.values + j * hd;
        #pragma GCC unroll 4
        for (size_t line = 0; line < hd * 2; line += 64)
            _mm_prefetch(reinterpret_cast<const char *>(value + kValuesAhead * hd) + line, _MM_HINT_T0);
        const __m256 w = _mm256_set1_ps(weights[j]);
        #pragma GCC unroll 8
        for (size_t x = 0; x < V; ++x)
            acc[x] = _mm256_fmadd_ps(w, widenHalf8(value + 8 * x), acc[x]);
    }
    #pragma GCC unroll 8
    for (size_t x = 0; x < V; ++x)
        _mm256_storeu_ps(c.partials + r * c.partialStride + 2 + 8 * x, acc[x]);
}

void scoresPlain(const Chunk &c, size_t r0, size_t rows, float *scores, size_t scoreStride)
{
    for (size_t r = 0; r < rows; ++r)
        for (size_t j = 0; j < c.count; ++j) {
            // Position j sits in tile j / 32, lane j % 32. With headDim 64, position 37 is in the
            // tile that starts at half 1 · 64 · 32 = 2048, and its dimension d is at 2048 + d · 32
            // + 5.
            const uint16_t *tile = c.keys + j / kTile * c.headDim * kTile;
            float s = 0;
            for (size_t d = 0; d < c.headDim; ++d)
                s += c.queries[(r0 + r) * c.queryStride + d] * c.scale * halfToFloat(tile[d * kTile + j % kTile]);
            scores[r * scoreStride + j] = s;
        }
}

void valuesPlain(const Chunk &c, size_t r, const float *weights)
{
    float *out = c.partials + r * c.partialStride + 2;
    // The partials buffer is reused between calls and the loop below adds to it, so old contents
    // must be cleared first.
    std::fill(out, out + c.headDim, 0.f);
    for (size_t j = 0; j < c.count; ++j)
        for (size_t i = 0; i < c.headDim; ++i)
            out[i] += weights[j] * halfToFloat(c.values[j * c.headDim + i]);
}

// Scores of `rows` rows from r0, by the widest kernel that takes them.
void chunkScores(const Chunk &c, size_t r0, size_t rows, float *scores, size_t scoreStride, Isa isa)
{
    const size_t tiles = (c.count + kTile - 1) / kTile;
    if (isa == Isa::Avx512) {
        // Indexed by the number of rows in the call, so six rows run as scores512<4> and then
        // scores512<2>. Entry 0 only makes the index equal the row count; the loop condition keeps
        // at least one row left.
        constexpr void (*kernels[])(const Chunk &, size_t, size_t, float *, size_t) = {
            nullptr, scores512<1>, scores512<2>, scores512<3>, scores512<4>};
        for (size_t r = 0; r < rows; r += kScoreRows)
            kernels[std::min(kScoreRows, rows - r)](c, r0 + r, tiles, scores + r * scoreStride, scoreStride);
    } else if (isa == Isa::Avx2) {
        constexpr void (*kernels[])(const Chunk &, size_t, size_t, float *, size_t) = {nullptr, scores256<1>,
                                                                                     scores256<2>, scores256<3>};
        for (size_t r = 0; r < rows; r += 3)
            kernels[std::min<size_t>(3, rows - r)](c, r0 + r, tiles, scores + r * scoreStride, scoreStride);
    } else {
        scoresPlain(c, r0, rows, scores, scoreStride);
    }
}

template <size_t V>
void chunkValues512(const Chunk &c, size_t r0, size_t rows, const float *weights, size_t weightStride)
{
    // For V from 1 to 4, 16 / V is 16, 8, 5 and 4, so R comes out as 4 each time. The widest case
    // then has 16 accumulators, and the rest hold the value vectors and the weight.
    constexpr size_t R = 16 / V < kScoreRows ? 16 / V : kScoreRows; // R·V of the 32 registers accumulate
    size_t r = 0;
    for (; r + R <= rows; r += R)
        values512<R, V>(c, r0 + r, weights + r * weightStride, weightStride);
    for (; r < rows; ++r)
        values512<1, V>(c, r0 + r, weights + r * weightStride, weightStride);
}

void chunkValues(const Chunk &c, size_t r0, size_t rows, const float *weights, size_t weightStride, Isa isa)
{
    using Values512 = void (*)(const Chunk &, size_t, size_t, const float *, size_t);
    using Values256 = void (*)(const Chunk &, size_t, const float *);
    // The index is the head size in vectors, so a headDim of 48 picks chunkValues512<3>. Both
    // tables end at headDim 64, the limit kernelFor sets; raising one means extending the other.
    constexpr Values512 wide[] = {nullptr, chunkValues512<1>, chunkValues512<2>, chunkValues512<3>,
                                  chunkValues512<4>};
    constexpr Values256 narrow[] = {nullptr,      values256<1>, values256<2>, values256<3>, values256<4>,
                                    values256<5>, values256<6>, values256<7>, values256<8>};
    if (isa == Isa::Avx512) {
        wide[c.headDim / 16](c, r0, rows, weights, weightStride);
        return;
    }
    for (size_t r = 0; r < rows; ++r) {
        if (isa == Isa::Avx2)
            narrow[c.headDim / 8](c, r0 + r, weights + r * weightStride);
        else
            valuesPlain(c, r0 + r, weights + r * weightStride);
    }
}

// The widest kernels whose vectors divide the head: the values pass holds a
// whole head's row in registers.
Isa kernelFor(Isa isa, size_t headDim)
{
    // A headDim of 40 on an AVX-512 CPU fails the first test and takes the AVX2 kernels with V =
    // 5, while 20 or 80 falls through to the plain loops.
    if (isa == Isa::Avx512 && headDim % 16 == 0 && headDim <= 64)
        return Isa::Avx512;
    if (isa != Isa::Generic && headDim % 8 == 0 && headDim <= 64)
        return Isa::Avx2;
    return Isa::Generic;
}

// Every row's partial softmax over the chunk: its scores' maximum, the sum of
// their exponentials, and the exponential-weighted sum of the values.
void runChunk(const Chunk &c, size_t rows, Isa isa)
{
    // Kept per thread, so later tasks reuse the allocation. Old contents do no harm, because the
    // scores a block reads are written first.
    thread_local std::vector<float> scores;
    // Rounded up to whole tiles because the vector kernels store full tiles: 40 positions need 64
    // floats a row.
    const size_t stride = (c.count + kTile - 1) / kTile * kTile;
    // Limits the scratch to 16 rows of scores, however many query rows there are.
    const size_t block = std::min(rows, size_t(16));
    scores.resize(block * stride);
    for (size_t r0 = 0; r0 < rows; r0 += block) {
        const size_t count = std::min(block, rows - r0);
        chunkScores(c, r0, count, scores.data(), stride, isa);
        for (size_t r = 0; r < count; ++r) {
            float *row = scores.data() + r * stride;
            float *partial = c.partials + (r0 + r) * c.partialStride;
            // Only real positions take part. Padding keys are zero and score 0, which would
            // wrongly win whenever all the true scores are negative.
            partial[0] = *std::max_element(row, row + c.count);
            // Replaces the scores in place by exp(score − maximum) and returns their sum. The
            // values pass below takes these as its weights, so it has to come after this loop.
            partial[1] = expShiftedSum(row, c.count, partial[0]);
        }
        chunkValues(c, r0, count, scores.data(), stride, isa);
    }
}

} // namespace

void CrossAttentionCache::assign(const float *keys, const float *values, size_t stride, size_t positions,
                                 size_t heads, size_t headDim, ThreadPool &pool)
{
    m_positions = positions;
    m_heads = heads;
    m_headDim = headDim;
    m_tiles = (positions + kTile - 1) / kTile;
    // Keys are padded to whole tiles while values are not, so their per-head strides differ:
    // m_tiles · 32 positions against positions.
    m_keys.resize(heads * m_tiles * headDim * kTile);
    m_values.resize(heads * positions * headDim);
    // A task is one tile of one head and writes only that tile's keys and values, so the threads
    // need no locking.
    pool.parallelFor(heads * m_tiles, 4, [&](size_t begin, size_t end) {
        std::vector<float> transposed(headDim * kTile);
        for (size_t task = begin; task < end; ++task) {
            const size_t h = task / m_tiles, t = task % m_tiles;
            for (size_t i = 0; i < kTile; ++i) {
                const size_t position = t * kTile + i;
                // Past the last position the lanes are filled with zeros. With 70 positions the
                // third tile holds 64 to 69 and then 26 zero lanes.
                for (size_t d = 0; d < headDim; ++d)
                    transposed[d * kTile + i] = position < positions ? keys[position * stride + h * headDim + d] : 0.f;
            }
            floatToHalf(transposed.data(), m_keys.data() + task * headDim * kTile, headDim * kTile);
            for (size_t position = t * kTile; position < std::min(positions, (t + 1) * kTile); ++position)
                floatToHalf(values + position * stride + h * headDim,
                            m_values.data() + (h * positions + position) * headDim, headDim);
        }
    });
}

void CrossAttentionCache::attend(const float *queries, size_t rows, size_t queryStride, float scale, float *out,
                                 size_t outStride, ThreadPool &pool, Isa isa)
{
    const size_t hd = m_headDim, heads = m_heads;
    if (rows == 0 || heads == 0)
        return;
    // A softmax over nothing has no sum to divide by, so the output is defined as 0. The return
    // also protects the chunk split below, where zero tiles would give chunkTiles = 0 and a
    // division by it.
    if (m_positions == 0) {
        for (size_t r = 0; r < rows; ++r)
            std::fill(out + r * outStride, out + r * outStride + heads * hd, 0.f);
        return;
    }
    // Chunks wanted per head, rounded up. With 8 threads and 6 heads, 24 tasks make 4 per head;
    // 1500 positions are 47 tiles, so chunkTiles is 12 and each head gets 4 chunks.
    const size_t wanted = (kAttendTasksPerThread * pool.size() + heads - 1) / heads;
    const size_t chunkTiles = std::max((m_tiles + wanted - 1) / wanted, std::min(kMinChunkTiles, m_tiles));
    const size_t chunks = (m_tiles + chunkTiles - 1) / chunkTiles;
    // The partials are laid out as [row][head][chunk][max, sum, values]. A task number counts
    // chunks within heads, so task · partialSize finds its partial in row 0 and rowStride leads to
    // the same slot in later rows.
    const size_t partialSize = hd + 2, rowStride = heads * chunks * partialSize;
    m_partials.resize(rows * rowStride);
    const Isa kernel = kernelFor(isa, hd);
    pool.forEachTask(heads * chunks, [&](size_t task) {
        const size_t h = task / chunks, chunk = task % chunks;
        // The last chunk is cut at the real end: with 1500 positions and 12-tile chunks it starts
        // at 1152 and has 348 positions. Each chunk starts at an existing tile, so count is at
        // least 1, as the maximum in runChunk requires.
        const size_t first = chunk * chunkTiles * kTile, count = std::min(m_positions, first + chunkTiles * kTile) - first;
        const Chunk c{queries + h * hd, queryStride, m_keys.data() + (h * m_tiles + chunk * chunkTiles) * hd * kTile,
                      m_values.data() + (h * m_positions + first) * hd, count, hd, scale,
                      m_partials.data() + task * partialSize, rowStride};
        runChunk(c, rows, kernel);
    });
    // The chunks' softmaxes rescaled to their common maximum.
    const auto merge = [&](size_t begin, size_t end) {
        // A part is one row and head, whose output columns no other part writes, so ranges can be
        // merged in parallel.
        for (size_t part = begin; part < end; ++part) {
            const size_t r = part / heads, h = part % heads;
            const float *partials = m_partials.data() + r * rowStride + h * chunks * partialSize;
            float maxScore = -std::numeric_limits<float>::infinity();
            for (size_t c = 0; c < chunks; ++c)
                maxScore = std::max(maxScore, partials[c * partialSize]);
            float *o = out + r * outStride + h * hd;
            std::fill(o, o + hd, 0.f);
            float sum = 0;
            for (size_t c = 0; c < chunks; ++c) {
                const float *partial = partials + c * partialSize;
                // Each chunk's exponentials are relative to its own maximum, and this factor makes
                // them relative to the common one. For scores {1, 3} and {2}, the sums 1.135 and 1
                // get weights 1 and e^−1 = 0.368, giving 1.503 = e^−2 + 1 + e^−1, the sum over all
                // three.
                const float weight = std::exp(partial[0] - maxScore);
                sum += weight * partial[1];
                for (size_t i = 0; i < hd; ++i)
                    o[i] += weight * partial[2 + i];
            }
            // With finite scores the chunk holding the common maximum has weight 1 and a sum of
            // about 1 or more, so this does not divide by zero.
            const float inverse = 1.f / sum;
            for (size_t i = 0; i < hd; ++i)
                o[i] *= inverse;
        }
    };
    // Small merges run on the calling thread, where handing them out would cost more than the
    // additions. One row with 6 heads, 4 chunks and headDim 64 is 1536 floats, far below the limit
    // of 65536; 100 such rows go to the pool.
    if (rows * heads * chunks * hd < (1 << 16))
        merge(0, rows * heads);
    else
        pool.parallelFor(rows * heads, 8, merge);
}

} // namespace quillora::ml
