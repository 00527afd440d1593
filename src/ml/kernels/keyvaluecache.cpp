/*
 * Stores attention keys and values per head, as F16 or F32, and computes the softmax attention of
 * query rows over them. assign and append write keys into tiles of 32 positions, position-minor,
 * and values into one run per head, with room for m_tileCapacity tiles in each head. attendAs cuts
 * every head's positions into chunks; runChunk reduces each chunk to a maximum, a sum and weighted
 * values in m_partials, and a merge rescales and normalises them. append relies on the head shape
 * set by an earlier clear or assign. m_partials belongs to the object, so two attends on one cache
 * must not overlap.
 */
#include "ml/kernels/keyvaluecache.h"

#include "ml/dtype.h"
#include "ml/kernels/vectorexp.h"
#include "ml/threadpool.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace quillora::ml {

namespace {

constexpr size_t kTile = KeyValueCache::kKeyTile;
// Tasks per thread, so threads finish near one another; a task takes at least
// this many tiles of positions, so the partial softmaxes stay few.
constexpr size_t kAttendTasksPerThread = 3;
constexpr size_t kMinChunkTiles = 4;
// Query rows whose scores one pass over a chunk's keys computes.
constexpr size_t kScoreRows = 4;
// Positions ahead of the values pass that it prefetches.
constexpr size_t kValuesAhead = 16;
// Tiles of positions a growing cache adds at a time: a window's text rarely
// needs the whole of a decoder's context.
constexpr size_t kGrowthTiles = 2;
// Attention with fewer multiply-adds than this (query rows × positions × heads
// × head size) runs on the calling thread: less than handing it to the pool costs.
constexpr size_t kInlineWork = 1 << 17;

// One task: a head and a run of positions, for every query row. T is the
// cache's element: uint16_t for F16, float for F32.
template <typename T>
struct Chunk {
    const float *queries; // row 0, at the head's first column
    size_t queryStride;
    const T *keys;        // the run's first tile
    const T *values;      // the run's first position
    size_t first, count;  // the run's positions (its last tile may hold padding past them)
    size_t headDim;
    float scale;
    bool causal;
    size_t causalStart;
    float *partials; // row 0's: max, sum, then headDim weighted values
    size_t partialStride;

    // The run's positions that query row r sees.
    size_t visible(size_t r) const
    {
        if (!causal)
            return count;
        // Causal row r stands at position causalStart + r and sees itself and all before it. With
        // causalStart = 100 and r = 2, end is 103: a run starting at 96 shows 7 positions, and one
        // starting at 128 shows none. The comparison comes first because end − first would wrap
        // around in size_t.
        const size_t end = causalStart + r + 1;
        return end <= first ? 0 : std::min(count, end - first);
    }
};

template <typename T>
float widen(T v)
{
    if constexpr (std::is_same_v<T, float>)
        return v;
    else
        return halfToFloat(v);
}

// Masked forms with every lane set, where GCC 12's plain ones warn of an undefined operand.
__attribute__((target("avx512f"))) inline __m512 cacheLoad16(const uint16_t *p)
{
    return _mm512_maskz_cvtph_ps(0xffff, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)));
}

// Same name as the F16 load, so the kernels can be written once for both element types.
__attribute__((target("avx512f"))) inline __m512 cacheLoad16(const float *p)
{
    return _mm512_loadu_ps(p);
}

// Prefetches the `bytes` from p, one cache line at a time.
inline void prefetchLines(const void *p, size_t bytes)
{
    // The kernels call this for addresses that can lie past the end of the cache, as on the last
    // tile. That is harmless, because a prefetch is only a hint and does not fault.
    for (size_t line = 0; line < bytes; line += 64)
        _mm_prefetch(static_cast<const char *>(p) + line, _MM_HINT_T0);
}

// scores[r][t·32 + i] = scale · q[r] · k[t·32 + i] for R rows over `tiles` tiles.
template <typename T, size_t R>
__attribute__((target("avx512f"))) void scores512(const Chunk<T> &c, size_t r0, size_t tiles, float *scores,
                                                  size_t scoreStride)
{
    const size_t hd = c.headDim;
    for (size_t t = 0; t < tiles; ++t) {
        // A tile holds headDim rows of 32 positions, so row d starts at d · 32 and consecutive
        // tiles are headDim · 32 elements apart.
        const T *tile = c.keys + t * hd * kTile;
        __m512 acc[R][2];
        #pragma GCC unroll 4
        for (size_t r = 0; r < R; ++r)
            acc[r][0] = acc[r][1] = _mm512_setzero_ps();
        for (size_t d = 0; d < hd; ++d) {
            // The next tile's same row of 32 positions.
            prefetchLines(tile + (hd + d) * kTile, kTile * sizeof(T));
            const __m512 k0 = cacheLoad16(tile + d * kTile), k1 = cacheLoad16(tile + d * kTile + 16);
            #pragma GCC unroll 4
            for (size_t r = 0; r < R; ++r) {
                // The scale is folded into the query element, so the accumulators already hold
                // scaled scores and need no further pass.
                const __m512 q = _mm512_set1_ps(c.queries[(r0 + r) * c.queryStride + d] * c.scale);
                acc[r][0] = _mm512_fmadd_ps(q, k0, acc[r][0]);
                acc[r][1] = _mm512_fmadd_ps(q, k1, acc[r][1]);
            }
        }
        #pragma GCC unroll 4
        for (size_t r = 0; r < R; ++r) {
            // Stores all 32 lanes, even when the run's last tile is only partly filled. The score
            // rows must therefore be a whole number of tiles long; runChunk rounds its stride up
            // for this, and later steps ignore the padding lanes.
            _mm512_storeu_ps(scores + r * scoreStride + t * kTile, acc[r][0]);
            _mm512_storeu_ps(scores + r * scoreStride + t * kTile + 16, acc[r][1]);
        }
    }
}

// partial[r][2 …] = Σ_j weights[r][j] · v[j] for R rows, headDim = 16·V.
template <typename T, size_t R, size_t V>
__attribute__((target("avx512f"))) void values512(const Chunk<T> &c, size_t r0, const float *weights,
                                                  size_t weightStride)
{
    // Fixed at compile time, so the whole weighted sum of a head stays in registers. The caller
    // must pick V so that 16 · V equals c.headDim, since the stride between values is taken from
    // here.
    constexpr size_t hd = 16 * V;
    __m512 acc[R][V];
    #pragma GCC unroll 4
    for (size_t r = 0; r < R; ++r)
        #pragma GCC unroll 4
        for (size_t x = 0; x < V; ++x)
            acc[r][x] = _mm512_setzero_ps();
    // Runs over the real positions only, unlike the scores, because values are not tiled and each
    // position is a full row of its own.
    for (size_t j = 0; j < c.count; ++j) {
        const T *value = c.values + j * hd;
        prefetchLines(value + kValuesAhead * hd, hd * sizeof(T));
        __m512 v[V];
        #pragma GCC unroll 4
        for (size_t x = 0; x < V; ++x)
            v[x] = cacheLoad16(value + 16 * x);
        #pragma GCC unroll 4
        for (size_t r = 0; r < R; ++r) {
            const __m512 w = _mm512_set1_ps(weights[r * weightStride + j]);
            #pragma GCC unroll 4
            for (size_t x = 0; x < V; ++x)
                acc[r][x] = _mm512_fmadd_ps(w, v[x], acc[r][x]);
        }
    }
    #pragma GCC unroll 4
    // Writes start at offset 2, leaving the maximum and the sum that runChunk has already stored
    // in front.
    for (size_t r = 0; r < R; ++r)
        #pragma GCC unroll 4
        for (size_t x = 0; x < V; ++x)
            _mm512_storeu_ps(c.partials + (r0 + r) * c.partialStride + 2 + 16 * x, acc[r][x]);
}

__attribute__((target("avx2,fma,f16c"))) inline __m256 cacheLoad8(const uint16_t *p)
{
    return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
}

__attribute__((target("avx2,fma,f16c"))) inline __m256 cacheLoad8(const float *p)
{
    return _mm256_loadu_ps(p);
}

// scores512 eight lanes wide: a tile's row is four vectors.
template <typename T, size_t R>
__attribute__((target("avx2,fma,f16c"))) void scores256(const Chunk<T> &c, size_t r0, size_t tiles, float *scores,
                                                        size_t scoreStride)
{
    const size_t hd = c.headDim;
    for (size_t t = 0; t < tiles; ++t) {
        const T *tile = c.keys + t * hd * kTile;
        __m256 acc[R][4];
        #pragma GCC unroll 3
        for (size_t r = 0; r < R; ++r)
            acc[r][0] = acc[r][1] = acc[r][2] = acc[r][3] = _mm256_setzero_ps();
        for (size_t d = 0; d < hd; ++d) {
            prefetchLines(tile + (hd + d) * kTile, kTile * sizeof(T));
            // The scaled query elements wait in memory and are broadcast at each use. Three rows
            // take 12 accumulators, which leaves 4 of the 16 registers for the key vector and the
            // broadcasts.
            float q[R];
            #pragma GCC unroll 3
            for (size_t r = 0; r < R; ++r)
                q[r] = c.queries[(r0 + r) * c.queryStride + d] * c.scale;
            #pragma GCC unroll 4
            for (size_t x = 0; x < 4; ++x) {
                // Each quarter of the tile's row is loaded, and for F16 converted, once and then
                // used for all R query rows.
                const __m256 k = cacheLoad8(tile + d * kTile + 8 * x);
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
template <typename T, size_t V>
__attribute__((target("avx2,fma,f16c"))) void values256(const Chunk<T> &c, size_t r, const float *weights)
{
    // At the largest head, 64, V is 8 and a single query row already takes 8 accumulators, so the
    // rows are not grouped here.
    constexpr size_t hd = 8 * V;
    __m256 acc[V];
    #pragma GCC unroll 8
    for (size_t x = 0; x < V; ++x)
        acc[x] = _mm256_setzero_ps();
    for (size_t j = 0; j < c.count; ++j) {
        const T *value = c.values + j * hd;
        prefetchLines(value + kValuesAhead * hd, hd * sizeof(T));
        const __m256 w = _mm256_set1_ps(weights[j]);
        #pragma GCC unroll 8
        for (size_t x = 0; x < V; ++x)
            acc[x] = _mm256_fmadd_ps(w, cacheLoad8(value + 8 * x), acc[x]);
    }
    #pragma GCC unroll 8
    for (size_t x = 0; x < V; ++x)
        _mm256_storeu_ps(c.partials + r * c.partialStride + 2 + 8 * x, acc[x]);
}

template <typename T>
void scoresPlain(const Chunk<T> &c, size_t r0, size_t rows, float *scores, size_t scoreStride)
{
    for (size_t r = 0; r < rows; ++r)
        for (size_t j = 0; j < c.count; ++j) {
            // Position 37 lies in tile 1, lane 5, so its key element d is tile[d · 32 + 5].
            const T *tile = c.keys + j / kTile * c.headDim * kTile;
            float s = 0;
            for (size_t d = 0; d < c.headDim; ++d)
                s += c.queries[(r0 + r) * c.queryStride + d] * c.scale * widen(tile[d * kTile + j % kTile]);
            scores[r * scoreStride + j] = s;
        }
}

template <typename T>
void valuesPlain(const Chunk<T> &c, size_t r, const float *weights)
{
    float *out = c.partials + r * c.partialStride + 2;
    // m_partials is reused between calls and may hold old results, so the sum has to start from an
    // explicit zero.
    std::fill(out, out + c.headDim, 0.f);
    for (size_t j = 0; j < c.count; ++j)
        for (size_t i = 0; i < c.headDim; ++i)
            out[i] += weights[j] * widen(c.values[j * c.headDim + i]);
}

// Scores of `rows` rows from r0, by the kernel `isa` names.
template <typename T>
void chunkScores(const Chunk<T> &c, size_t r0, size_t rows, float *scores, size_t scoreStride, Isa isa)
{
    using Kernel = void (*)(const Chunk<T> &, size_t, size_t, float *, size_t);
    // Rounded up, so a partly filled last tile is scored as well: 70 positions make 3 tiles.
    const size_t tiles = (c.count + kTile - 1) / kTile;
    if (isa == Isa::Avx512) {
        // Indexed by the number of rows in the group. The loop runs only while r < rows, so the
        // index is at least 1 and the null entry is not reached. Ten rows go as 4, 4 and 2.
        constexpr Kernel kernels[] = {nullptr, scores512<T, 1>, scores512<T, 2>, scores512<T, 3>, scores512<T, 4>};
        for (size_t r = 0; r < rows; r += kScoreRows)
            kernels[std::min(kScoreRows, rows - r)](c, r0 + r, tiles, scores + r * scoreStride, scoreStride);
    } else if (isa == Isa::Avx2) {
        // Three rows' 12 accumulators of the 16 registers.
        constexpr Kernel kernels[] = {nullptr, scores256<T, 1>, scores256<T, 2>, scores256<T, 3>};
        // Ten rows go as 3, 3, 3 and 1.
        for (size_t r = 0; r < rows; r += 3)
            kernels[std::min<size_t>(3, rows - r)](c, r0 + r, tiles, scores + r * scoreStride, scoreStride);
    } else {
        scoresPlain(c, r0, rows, scores, scoreStride);
    }
}

template <typename T, size_t V>
void chunkValues512(const Chunk<T> &c, size_t r0, size_t rows, const float *weights, size_t weightStride)
{
    // With V = 4 this gives 4 rows and 16 accumulators, leaving the other 16 registers for the 4
    // value vectors and the broadcast weights.
    constexpr size_t R = 16 / V < kScoreRows ? 16 / V : kScoreRows; // R·V of the 32 registers accumulate
    size_t r = 0;
    for (; r + R <= rows; r += R)
        values512<T, R, V>(c, r0 + r, weights + r * weightStride, weightStride);
    // Rows that do not fill a group go singly: of 6 rows, 4 go together and 2 come here.
    for (; r < rows; ++r)
        values512<T, 1, V>(c, r0 + r, weights + r * weightStride, weightStride);
}

template <typename T>
void chunkValues(const Chunk<T> &c, size_t r0, size_t rows, const float *weights, size_t weightStride, Isa isa)
{
    using Values512 = void (*)(const Chunk<T> &, size_t, size_t, const float *, size_t);
    using Values256 = void (*)(const Chunk<T> &, size_t, const float *);
    // Indexed by headDim / 16, so a head of 48 picks entry 3. This depends on kernelFor having let
    // through only multiples of 16 up to 64; a larger head would index past the table.
    constexpr Values512 wide[] = {nullptr, chunkValues512<T, 1>, chunkValues512<T, 2>, chunkValues512<T, 3>,
                                  chunkValues512<T, 4>};
    // Indexed by headDim / 8 in the same way, up to entry 8 for a head of 64.
    constexpr Values256 narrow[] = {nullptr,         values256<T, 1>, values256<T, 2>, values256<T, 3>,
                                    values256<T, 4>, values256<T, 5>, values256<T, 6>, values256<T, 7>,
                                    values256<T, 8>};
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
    // A wide request can step down. Asked for Avx512, a head of 64 stays there, a head of 40 goes
    // to Avx2, and heads of 20 or 80 go to the plain loops. The bound of 64 matches the last entry
    // of both tables in chunkValues.
    if (isa == Isa::Avx512 && headDim % 16 == 0 && headDim <= 64)
        return Isa::Avx512;
    // AvxVnni also ends here, as this cache has no kernel of its own for it.
    if (isa != Isa::Generic && headDim % 8 == 0 && headDim <= 64)
        return Isa::Avx2;
    return Isa::Generic;
}

// Every row's partial softmax over the chunk: its scores' maximum, the sum of
// their exponentials, and the exponential-weighted sum of the values.
template <typename T>
void runChunk(const Chunk<T> &c, size_t rows, Isa isa)
{
    // Kept per thread, so tasks reuse the allocation without sharing it. It may hold an earlier
    // chunk's scores, so the scoring kernels must write every position that is read afterwards.
    thread_local std::vector<float> scores;
    // Rounded up to whole tiles because the vector kernels store whole tiles: 70 positions need a
    // stride of 96.
    const size_t stride = (c.count + kTile - 1) / kTile * kTile;
    // Sixteen rows at most bound the scratch however many queries come. attend returns early for
    // zero rows, so block is at least 1 and the loop below moves on.
    const size_t block = std::min(rows, size_t(16));
    scores.resize(block * stride);
    for (size_t r0 = 0; r0 < rows; r0 += block) {
        const size_t count = std::min(block, rows - r0);
        chunkScores(c, r0, count, scores.data(), stride, isa);
        for (size_t r = 0; r < count; ++r) {
            float *row = scores.data() + r * stride;
            float *partial = c.partials + (r0 + r) * c.partialStride;
            const size_t visible = c.visible(r0 + r);
            // Positions the row does not see weigh nothing in the values pass.
            std::fill(row + visible, row + c.count, 0.f);
            if (visible == 0) {
                // Marks a run that the row does not see: minus infinity cannot win the merge's
                // maximum, and the zero sum tells the merge to skip it. The weights were zeroed
                // above, before this exit, because chunkValues still reads them for the whole
                // block.
                partial[0] = -std::numeric_limits<float>::infinity();
                partial[1] = 0.f;
                continue;
            }
            // The maximum must come first, since it is the shift for the exponentials. With it
            // subtracted, the largest term is exp(0) = 1, so large scores cannot overflow and a
            // run with visible positions does not sum to zero. The same row then serves
            // chunkValues as weights.
            partial[0] = maxValue(row, visible, isa);
            partial[1] = expShiftedSum(row, visible, partial[0], isa);
        }
        chunkValues(c, r0, count, scores.data(), stride, isa);
    }
}

// Copies `count` elements, narrowing floats to the cache's element.
template <typename T>
void put(const float *from, T *to, size_t count)
{
    if constexpr (std::is_same_v<T, float>)
        std::copy_n(from, count, to);
    else
        floatToHalf(from, to, count);
}

} // namespace

// Anything other than F32 is held as F16, BF16 included.
KeyValueCache::KeyValueCache(DType dtype) : m_dtype(dtype == DType::F32 ? DType::F32 : DType::F16)
{
}

template <typename T>
std::vector<T> &KeyValueCache::keys()
{
    // Resolved at compile time. The public methods choose T from m_dtype, which keeps one cache on
    // one pair of vectors.
    if constexpr (std::is_same_v<T, float>)
        return m_keys32;
    else
        return m_keys16;
}

template <typename T>
std::vector<T> &KeyValueCache::values()
{
    if constexpr (std::is_same_v<T, float>)
        return m_values32;
    else
        return m_values16;
}

void KeyValueCache::clear(size_t heads, size_t headDim)
{
    // Heads are spaced by headDim and the capacity, so storage laid out for another shape cannot
    // be reused; zero capacity makes the next append lay it out afresh. With an unchanged shape
    // the storage stays, and its old contents are overwritten or lie beyond m_positions.
    if (heads != m_heads || headDim != m_headDim)
        m_tileCapacity = 0;
    m_heads = heads;
    m_headDim = headDim;
    m_positions = 0;
}

template <typename T>
void KeyValueCache::reserveAs(size_t positions)
{
    const size_t tiles = (positions + kTile - 1) / kTile;
    if (tiles <= m_tileCapacity)
        return;
    // Grows by at least two tiles, or straight to what is needed if that is more. With 2 tiles
    // held, a 65th position needs 3 and gets 4, so appends up to position 128 do not copy again.
    const size_t capacity = std::max(tiles, m_tileCapacity + kGrowthTiles), hd = m_headDim;
    // Heads lie one after another, so a larger capacity moves the start of every head but the
    // first. Resizing in place would leave them at the old offsets, hence new vectors and a copy
    // per head.
    const size_t oldHead = m_tileCapacity * kTile * hd, newHead = capacity * kTile * hd; // a head's elements
    std::vector<T> keys(m_heads * newHead), values(m_heads * newHead);
    // After a clear this is 0, so nothing is copied out of storage that may have another shape.
    // Keys are copied by whole tiles because a tile interleaves its positions; values need only
    // the positions in use.
    const size_t usedTiles = (m_positions + kTile - 1) / kTile;
    for (size_t h = 0; h < m_heads; ++h) {
        std::copy_n(this->keys<T>().begin() + long(h * oldHead), usedTiles * kTile * hd,
                    keys.begin() + long(h * newHead));
        std::copy_n(this->values<T>().begin() + long(h * oldHead), m_positions * hd,
                    values.begin() + long(h * newHead));
    }
    this->keys<T>() = std::move(keys);
    this->values<T>() = std::move(values);
    m_tileCapacity = capacity;
}

template <typename T>
void KeyValueCache::assignAs(const float *keys, const float *values, size_t stride, ThreadPool &pool)
{
    const size_t positions = m_positions, heads = m_heads, hd = m_headDim, tiles = m_tileCapacity;
    // Sized before the tasks start, so the pointers taken below stay valid while they write.
    this->keys<T>().resize(heads * tiles * kTile * hd);
    this->values<T>().resize(heads * tiles * kTile * hd);
    T *keyTiles = this->keys<T>().data(), *valueRuns = this->values<T>().data();
    // One task is one tile of one head: with 5 tiles, task 13 is head 2, tile 3. Tasks write
    // separate tiles and value runs, so they need no lock.
    pool.parallelFor(heads * tiles, 4, [&](size_t begin, size_t end) {
        // The tile is turned position-minor in floats first, so that narrowing is one call over a
        // contiguous run.
        std::vector<float> transposed(hd * kTile);
        for (size_t task = begin; task < end; ++task) {
            const size_t h = task / tiles, t = task % tiles;
            for (size_t i = 0; i < kTile; ++i) {
                const size_t position = t * kTile + i;
                // Lanes past the last position are set to zero, so the padding that the vector
                // kernels read has a defined value.
                for (size_t d = 0; d < hd; ++d)
                    transposed[d * kTile + i] = position < positions ? keys[position * stride + h * hd + d] : 0.f;
            }
            put(transposed.data(), keyTiles + task * hd * kTile, hd * kTile);
            for (size_t position = t * kTile; position < std::min(positions, (t + 1) * kTile); ++position)
                put(values + position * stride + h * hd, valueRuns + (h * tiles * kTile + position) * hd, hd);
        }
    });
}

void KeyValueCache::assign(const float *keys, const float *values, size_t stride, size_t positions, size_t heads,
                           size_t headDim, ThreadPool &pool)
{
    m_positions = positions;
    m_heads = heads;
    m_headDim = headDim;
    // Exactly the tiles needed with no room to spare; an append that runs past the last tile grows
    // the storage.
    m_tileCapacity = (positions + kTile - 1) / kTile;
    if (m_dtype == DType::F32)
        assignAs<float>(keys, values, stride, pool);
    else
        assignAs<uint16_t>(keys, values, stride, pool);
}

template <typename T>
void KeyValueCache::appendAs(const float *keys, const float *values, size_t stride, size_t rows)
{
    // Must come before any pointer or offset is taken, since it may replace the vectors and change
    // m_tileCapacity.
    reserveAs<T>(m_positions + rows);
    const size_t hd = m_headDim;
    std::vector<T> key(hd);
    for (size_t r = 0; r < rows; ++r) {
        const size_t position = m_positions + r;
        for (size_t h = 0; h < m_heads; ++h) {
            // Narrowed into a contiguous row first, because the elements then go to places 32
            // apart in the tile.
            put(keys + r * stride + h * hd, key.data(), hd);
            // Position 70 goes to tile 2, lane 6. The head's start is counted in capacity tiles,
            // not in tiles in use.
            T *tile = this->keys<T>().data() + (h * m_tileCapacity + position / kTile) * hd * kTile;
            for (size_t d = 0; d < hd; ++d)
                tile[d * kTile + position % kTile] = key[d];
            put(values + r * stride + h * hd, this->values<T>().data() + (h * m_tileCapacity * kTile + position) * hd,
                hd);
        }
    }
    // Raised only at the end: reserveAs uses the old count to know what to copy, and the loop
    // counts its positions from it.
    m_positions += rows;
}

void KeyValueCache::append(const float *keys, const float *values, size_t stride, size_t rows)
{
    if (m_dtype == DType::F32)
        appendAs<float>(keys, values, stride, rows);
    else
        appendAs<uint16_t>(keys, values, stride, rows);
}

template <typename T>
void KeyValueCache::attendAs(const CacheQueries &queries, float *out, size_t outStride, ThreadPool &pool, Isa isa)
{
    const size_t hd = m_headDim, heads = m_heads, rows = queries.count;
    const size_t tiles = (m_positions + kTile - 1) / kTile;
    // One row over 200 positions with 8 heads of 64 is 102,400 multiply-adds and stays here; over
    // 448 positions it is 229,376 and goes to the pool.
    const bool onCaller = rows * m_positions * heads * hd < kInlineWork;
    const size_t threads = onCaller ? 1 : pool.size();
    // Chunks wanted per head, rounded up. Eight threads want 24 tasks, so 6 heads are cut into 4
    // chunks each.
    const size_t wanted = (kAttendTasksPerThread * threads + heads - 1) / heads;
    // Ten tiles in 4 wanted chunks would be 3 tiles each, which the minimum raises to 4, giving
    // chunks of 4, 4 and 2. attend has handled the empty cache already, so tiles is at least 1 and
    // the division below is defined.
    const size_t chunkTiles = std::max((tiles + wanted - 1) / wanted, std::min(kMinChunkTiles, tiles));
    const size_t chunks = (tiles + chunkTiles - 1) / chunkTiles;
    // Partials are laid out by row, then head, then chunk. A task's index counts head and chunk
    // together, so index · partialSize is its place in row 0 and rowStride leads to the later
    // rows; no two tasks write the same floats.
    const size_t partialSize = hd + 2, rowStride = heads * chunks * partialSize;
    m_partials.resize(rows * rowStride);
    const Isa kernel = kernelFor(isa, hd);
    const T *keyTiles = keys<T>().data(), *valueRuns = values<T>().data();
    const auto task = [&](size_t index) {
        const size_t h = index / chunks, chunk = index % chunks;
        const size_t first = chunk * chunkTiles * kTile;
        // The last chunk may be short: with 300 positions and chunks of 128, chunk 2 starts at 256
        // and holds 44.
        const size_t count = std::min(m_positions, first + chunkTiles * kTile) - first;
        // Heads are found through m_tileCapacity, while the chunk is counted in tiles in use; the
        // two differ whenever the cache has room to grow.
        const Chunk<T> c{queries.rows + h * hd,
                         queries.stride,
                         keyTiles + (h * m_tileCapacity + chunk * chunkTiles) * hd * kTile,
                         valueRuns + (h * m_tileCapacity * kTile + first) * hd,
                         first,
                         count,
                         hd,
                         queries.scale,
                         queries.causal,
                         queries.causalStart,
                         m_partials.data() + index * partialSize,
                         rowStride};
        runChunk(c, rows, kernel);
    };
    if (onCaller) {
        for (size_t index = 0; index < heads * chunks; ++index)
            task(index);
    } else {
        pool.forEachTask(heads * chunks, task);
    }
    // The chunks' softmaxes rescaled to their common maximum.
    const auto merge = [&](size_t begin, size_t end) {
        // Each part is one row and head with its own headDim floats of out, so parts can be merged
        // on different threads.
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
                // This does not skip every chunk: position 0 is visible to every row, causal or
                // not, so the first chunk counts and the division below has a sum to work with.
                if (partial[1] == 0.f) // a run the row does not see
                    continue;
                // Each chunk's exponentials were taken relative to its own maximum, and this
                // factor moves them to the common one. Maxima of 3 and 1 give weights of 1 and
                // exp(−2) ≈ 0.135, so the total is the first sum plus 0.135 times the second.
                const float weight = std::exp(partial[0] - maxScore);
                sum += weight * partial[1];
                for (size_t i = 0; i < hd; ++i)
                    o[i] += weight * partial[2 + i];
            }
            // Normalising waits until here because the softmax's denominator covers all chunks.
            const float inverse = 1.f / sum;
            for (size_t i = 0; i < hd; ++i)
                o[i] *= inverse;
        }
    };
    // Below 65,536 partial values the merge stays on this thread even if the chunks ran on the
    // pool: one row with 6 heads of 64 in 3 chunks is only 1,152.
    if (onCaller || rows * heads * chunks * hd < (1 << 16))
        merge(0, rows * heads);
    else
        pool.parallelFor(rows * heads, 8, merge);
}

void KeyValueCache::attend(const CacheQueries &queries, float *out, size_t outStride, ThreadPool &pool, Isa isa)
{
    if (queries.count == 0 || m_heads == 0)
        return;
    // With no positions there is nothing to weigh, so the result is defined as zeros. Only the
    // heads' columns are written; any gap up to outStride keeps its contents.
    if (m_positions == 0) {
        for (size_t r = 0; r < queries.count; ++r)
            std::fill(out + r * outStride, out + r * outStride + m_heads * m_headDim, 0.f);
        return;
    }
    if (m_dtype == DType::F32)
        attendAs<float>(queries, out, outStride, pool, isa);
    else
        attendAs<uint16_t>(queries, out, outStride, pool, isa);
}

} // namespace quillora::ml
