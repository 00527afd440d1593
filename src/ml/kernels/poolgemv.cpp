#include "ml/kernels/poolgemv.h"

#include "ml/threadpool.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <utility>

namespace quillora::ml {

namespace {

// Rows of the matrix a step reads side by side. While it multiplies one
// group, a thread prefetches the same lines of the next group, which lies
// right after it: a distance of one group, far enough to cover the memory's
// latency and near enough to stay in L1 until it is read.
constexpr size_t kGroupRows = 4;
// Weight bytes below which a thread takes no share of a product: handing work
// to another thread costs about as much as reading this much.
constexpr size_t kMinChunkBytes = 16 << 10;

struct Gemv {
    const float *x;
    size_t m, k, n;
    const void *weight; // [n, k]
    const float *bias;
    float *out;
    bool accumulate;
};

template <DType T>
constexpr size_t kElementBytes = T == DType::F32 ? 4 : 2;
// Elements of one row a step reads: one cache line.
template <DType T>
constexpr size_t kStep = 64 / kElementBytes<T>;

template <DType T>
float element(const void *weight, size_t index)
{
    return TensorView{weight, T, {}}.floatAt(index);
}

// sums[r][g] + bias, stored or added to rows j … j + G of out.
template <size_t M, size_t G>
void storeSums(const Gemv &p, size_t j, const float (&sums)[M][G])
{
    for (size_t r = 0; r < M; ++r)
        for (size_t g = 0; g < G; ++g) {
            const float v = sums[r][g] + (p.bias ? p.bias[j + g] : 0.f);
            float &o = p.out[r * p.n + j + g];
            o = p.accumulate ? o + v : v;
        }
}

// The k tail past the last whole step, one element at a time.
template <DType T, size_t M, size_t G>
void addTail(const Gemv &p, size_t j, size_t from, float (&sums)[M][G])
{
    for (size_t i = from; i < p.k; ++i)
        for (size_t r = 0; r < M; ++r)
            for (size_t g = 0; g < G; ++g)
                sums[r][g] += p.x[r * p.k + i] * element<T>(p.weight, (j + g) * p.k + i);
}

template <DType T>
__attribute__((target("avx512f"))) inline __m512 widen16(const void *weight, size_t index)
{
    if constexpr (T == DType::F32) {
        return _mm512_loadu_ps(static_cast<const float *>(weight) + index);
    } else {
        const __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(static_cast<const uint16_t *>(weight) + index));
        if constexpr (T == DType::F16)
            return _mm512_maskz_cvtph_ps(0xffff, raw);
        else
            return _mm512_castsi512_ps(_mm512_maskz_slli_epi32(0xffff, _mm512_maskz_cvtepu16_epi32(0xffff, raw), 16));
    }
}

// Masked forms with every lane set, where GCC 12's plain ones warn of an undefined operand.
__attribute__((target("avx512f"))) inline float laneSum16(__m512 v)
{
    const __m512d pairs = _mm512_castps_pd(v);
    const __m256 half = _mm256_add_ps(_mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(0xff, pairs, 0)),
                                      _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(0xff, pairs, 1)));
    __m128 quarter = _mm_add_ps(_mm256_castps256_ps128(half), _mm256_extractf128_ps(half, 1));
    quarter = _mm_add_ps(quarter, _mm_movehl_ps(quarter, quarter));
    return _mm_cvtss_f32(_mm_add_ss(quarter, _mm_shuffle_ps(quarter, quarter, 1)));
}

// M rows of x against matrix rows j … j + G, sixteen lanes wide.
template <DType T, size_t M, size_t G>
__attribute__((target("avx512f"))) void group512(const Gemv &p, size_t j)
{
    constexpr size_t step = kStep<T>, bytes = kElementBytes<T>;
    const size_t k = p.k;
    const char *rows = static_cast<const char *>(p.weight) + j * k * bytes;
    const size_t ahead = G * k * bytes;
    __m512 acc[M][G];
    #pragma GCC unroll 8
    for (size_t r = 0; r < M; ++r)
        #pragma GCC unroll 4
        for (size_t g = 0; g < G; ++g)
            acc[r][g] = _mm512_setzero_ps();
    size_t i = 0;
    for (; i + step <= k; i += step) {
        #pragma GCC unroll 4
        for (size_t g = 0; g < G; ++g)
            _mm_prefetch(rows + (g * k + i) * bytes + ahead, _MM_HINT_T0);
        #pragma GCC unroll 2
        for (size_t v = 0; v < step; v += 16) {
            __m512 w[G];
            #pragma GCC unroll 4
            for (size_t g = 0; g < G; ++g)
                w[g] = widen16<T>(p.weight, (j + g) * k + i + v);
            #pragma GCC unroll 8
            for (size_t r = 0; r < M; ++r) {
                const __m512 xv = _mm512_loadu_ps(p.x + r * k + i + v);
                #pragma GCC unroll 4
                for (size_t g = 0; g < G; ++g)
                    acc[r][g] = _mm512_fmadd_ps(xv, w[g], acc[r][g]);
            }
        }
    }
    float sums[M][G];
    for (size_t r = 0; r < M; ++r)
        for (size_t g = 0; g < G; ++g)
            sums[r][g] = laneSum16(acc[r][g]);
    addTail<T>(p, j, i, sums);
    storeSums(p, j, sums);
}

template <DType T>
__attribute__((target("avx2,fma,f16c"))) inline __m256 widen8(const void *weight, size_t index)
{
    if constexpr (T == DType::F32) {
        return _mm256_loadu_ps(static_cast<const float *>(weight) + index);
    } else {
        const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i *>(static_cast<const uint16_t *>(weight) + index));
        if constexpr (T == DType::F16)
            return _mm256_cvtph_ps(raw);
        else
            return _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_cvtepu16_epi32(raw), 16));
    }
}

__attribute__((target("avx2,fma,f16c"))) inline float laneSum8(__m256 v)
{
    __m128 quarter = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    quarter = _mm_add_ps(quarter, _mm_movehl_ps(quarter, quarter));
    return _mm_cvtss_f32(_mm_add_ss(quarter, _mm_shuffle_ps(quarter, quarter, 1)));
}

// group512 eight lanes wide: fewer rows of the matrix at a time for more rows
// of x, so the accumulators fit the sixteen registers.
template <DType T, size_t M, size_t G>
__attribute__((target("avx2,fma,f16c"))) void group256(const Gemv &p, size_t j)
{
    constexpr size_t step = kStep<T>, bytes = kElementBytes<T>;
    const size_t k = p.k;
    const char *rows = static_cast<const char *>(p.weight) + j * k * bytes;
    const size_t ahead = G * k * bytes;
    __m256 acc[M][G];
    #pragma GCC unroll 8
    for (size_t r = 0; r < M; ++r)
        #pragma GCC unroll 4
        for (size_t g = 0; g < G; ++g)
            acc[r][g] = _mm256_setzero_ps();
    size_t i = 0;
    for (; i + step <= k; i += step) {
        #pragma GCC unroll 4
        for (size_t g = 0; g < G; ++g)
            _mm_prefetch(rows + (g * k + i) * bytes + ahead, _MM_HINT_T0);
        #pragma GCC unroll 4
        for (size_t v = 0; v < step; v += 8) {
            __m256 w[G];
            #pragma GCC unroll 4
            for (size_t g = 0; g < G; ++g)
                w[g] = widen8<T>(p.weight, (j + g) * k + i + v);
            #pragma GCC unroll 8
            for (size_t r = 0; r < M; ++r) {
                const __m256 xv = _mm256_loadu_ps(p.x + r * k + i + v);
                #pragma GCC unroll 4
                for (size_t g = 0; g < G; ++g)
                    acc[r][g] = _mm256_fmadd_ps(xv, w[g], acc[r][g]);
            }
        }
    }
    float sums[M][G];
    for (size_t r = 0; r < M; ++r)
        for (size_t g = 0; g < G; ++g)
            sums[r][g] = laneSum8(acc[r][g]);
    addTail<T>(p, j, i, sums);
    storeSums(p, j, sums);
}

// Matrix rows [begin, end) for all M rows of x: whole groups, then single rows.
template <DType T, size_t M>
void range512(const Gemv &p, size_t begin, size_t end)
{
    constexpr size_t G = M <= 4 ? kGroupRows : kGroupRows / 2; // M·G of the 32 registers accumulate
    size_t j = begin;
    for (; j + G <= end; j += G)
        group512<T, M, G>(p, j);
    for (; j < end; ++j)
        group512<T, M, 1>(p, j);
}

template <DType T, size_t M>
void range256(const Gemv &p, size_t begin, size_t end)
{
    constexpr size_t G = M <= 3 ? kGroupRows : M <= 6 ? kGroupRows / 2 : 1; // M·G of the 16 registers
    size_t j = begin;
    for (; j + G <= end; j += G)
        group256<T, M, G>(p, j);
    for (; j < end; ++j)
        group256<T, M, 1>(p, j);
}

using Range = void (*)(const Gemv &, size_t begin, size_t end);
using Ranges = std::array<Range, kGemvMaxRows + 1>; // by the rows of x

template <DType T, size_t... M>
constexpr Ranges ranges(bool wide, std::index_sequence<M...>)
{
    return wide ? Ranges{nullptr, &range512<T, M + 1>...} : Ranges{nullptr, &range256<T, M + 1>...};
}

Range rangeFor(DType dtype, size_t m, Isa isa)
{
    constexpr auto rows = std::make_index_sequence<kGemvMaxRows>();
    static const std::array<Ranges, 3> wide = {ranges<DType::F32>(true, rows), ranges<DType::F16>(true, rows),
                                               ranges<DType::BF16>(true, rows)};
    static const std::array<Ranges, 3> narrow = {ranges<DType::F32>(false, rows), ranges<DType::F16>(false, rows),
                                                 ranges<DType::BF16>(false, rows)};
    const size_t type = dtype == DType::F32 ? 0 : dtype == DType::F16 ? 1 : 2;
    return (isa == Isa::Avx512 ? wide : narrow)[type][m];
}

} // namespace

void gemvOnPool(const float *x, size_t m, size_t k, const TensorView &weight, const float *bias, float *out,
                ThreadPool &pool, Accumulate accumulate, Activation activation, Isa isa)
{
    const size_t n = size_t(weight.dim(0));
    if (m == 0 || n == 0)
        return;
    if (isa == Isa::Generic || m > kGemvMaxRows) {
        linear(x, m, k, weight, bias, out, pool, accumulate);
        if (activation == Activation::Gelu)
            gelu(out, m * n, &pool, isa);
        return;
    }
    const Gemv product{x, m, k, n, weight.data, bias, out, accumulate == Accumulate::Yes};
    const Range range = rangeFor(weight.dtype, m, isa);
    const size_t groups = (n + kGroupRows - 1) / kGroupRows;
    const size_t groupBytes = kGroupRows * std::max<size_t>(k, 1) * dtypeSize(weight.dtype);
    pool.parallelFor(groups, (kMinChunkBytes + groupBytes - 1) / groupBytes, [&](size_t first, size_t last) {
        const size_t begin = first * kGroupRows, end = std::min(n, last * kGroupRows);
        range(product, begin, end);
        if (activation == Activation::Gelu)
            for (size_t r = 0; r < m; ++r)
                gelu(out + r * n + begin, end - begin, nullptr, isa);
    });
}

} // namespace quillora::ml
