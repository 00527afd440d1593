#include "ml/kernels/poolgemm.h"

#include "ml/dtype.h"
#include "ml/kernels/activation.h"
#include "ml/threadpool.h"

#include <immintrin.h>

#include <algorithm>
#include <vector>

namespace quillora::ml {

namespace {

constexpr size_t kTileRows = 12;     // rows of x one micro-tile multiplies
constexpr size_t kPanel = 32;        // output columns of a micro-tile: two 16-lane vectors
constexpr size_t kDepth = 256;       // k values per packed panel: a panel is 32 KB
constexpr size_t kTaskRows = 384;    // one task computes 384 rows × 128 columns of the output:
constexpr size_t kTaskColumns = 128; // 24 tasks for the narrowest encoder product, four panels packed at a time

bool hasAvx512()
{
    static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx2") &&
                                  __builtin_cpu_supports("fma") && __builtin_cpu_supports("f16c");
    return supported;
}

float weightAt(const TensorView &w, size_t index)
{
    switch (w.dtype) {
    case DType::F16:
        return halfToFloat(w.u16()[index]);
    case DType::BF16:
        return bf16ToFloat(w.u16()[index]);
    default:
        return w.f32()[index];
    }
}

__attribute__((target("avx2,f16c"))) inline __m256 load8(const TensorView &w, size_t index)
{
    if (w.dtype == DType::F32)
        return _mm256_loadu_ps(w.f32() + index);
    const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i *>(w.u16() + index));
    if (w.dtype == DType::F16)
        return _mm256_cvtph_ps(raw);
    return _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_cvtepu16_epi32(raw), 16));
}

// r[i][j] becomes r[j][i].
__attribute__((target("avx2"))) inline void transpose8(__m256 r[8])
{
    const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
    const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
    const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
    const __m256 s0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 s1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 s2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 s3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 s4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 s5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 s6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 s7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
    r[0] = _mm256_permute2f128_ps(s0, s4, 0x20);
    r[1] = _mm256_permute2f128_ps(s1, s5, 0x20);
    r[2] = _mm256_permute2f128_ps(s2, s6, 0x20);
    r[3] = _mm256_permute2f128_ps(s3, s7, 0x20);
    r[4] = _mm256_permute2f128_ps(s0, s4, 0x31);
    r[5] = _mm256_permute2f128_ps(s1, s5, 0x31);
    r[6] = _mm256_permute2f128_ps(s2, s6, 0x31);
    r[7] = _mm256_permute2f128_ps(s3, s7, 0x31);
}

// Widens weight rows [j0, j0 + cols) over k values [k0, k0 + depth) into
// panels of kPanel columns, k-major: panel[p · kPanel + c] = w[j0 + c, k0 + p],
// columns past `cols` zero. Blocks of 8 × 8 are transposed in registers.
__attribute__((target("avx2,f16c"))) void packPanels(const TensorView &w, size_t k, size_t j0, size_t cols,
                                                     size_t k0, size_t depth, float *packed)
{
    const size_t panels = (cols + kPanel - 1) / kPanel;
    for (size_t panel = 0; panel < panels; ++panel) {
        float *dst = packed + panel * depth * kPanel;
        for (size_t c8 = 0; c8 < kPanel; c8 += 8) {
            const size_t c = panel * kPanel + c8;
            const size_t valid = c < cols ? std::min<size_t>(8, cols - c) : 0;
            size_t p = 0;
            if (valid == 8)
                for (; p + 8 <= depth; p += 8) {
                    __m256 r[8];
                    for (size_t i = 0; i < 8; ++i)
                        r[i] = load8(w, (j0 + c + i) * k + k0 + p);
                    transpose8(r);
                    for (size_t i = 0; i < 8; ++i)
                        _mm256_storeu_ps(dst + (p + i) * kPanel + c8, r[i]);
                }
            for (; p < depth; ++p)
                for (size_t i = 0; i < 8; ++i)
                    dst[p * kPanel + c8 + i] = i < valid ? weightAt(w, (j0 + c + i) * k + k0 + p) : 0.f;
        }
    }
}

__attribute__((target("avx512f"))) inline __mmask16 firstLanes(size_t count)
{
    return count >= 16 ? __mmask16(0xffff) : __mmask16((1u << count) - 1);
}

struct TileOutput {
    float *out;   // the tile's first row and column
    size_t stride;
    size_t cols;  // valid columns, ≤ kPanel
    const float *bias; // at the tile's first column, or null
    bool first;   // the first k block: bias and accumulation apply
    bool accumulate;
};

// R rows of x (at k0, row stride ldx) times one packed panel, over `depth` k values.
template <size_t R>
__attribute__((target("avx512f"))) void microTile(const float *x, size_t ldx, const float *panel, size_t depth,
                                                  const TileOutput &o)
{
    __m512 acc[R][2];
    for (size_t r = 0; r < R; ++r)
        acc[r][0] = acc[r][1] = _mm512_setzero_ps();
    for (size_t p = 0; p < depth; ++p) {
        const __m512 b0 = _mm512_loadu_ps(panel + p * kPanel), b1 = _mm512_loadu_ps(panel + p * kPanel + 16);
        #pragma GCC unroll 12
        for (size_t r = 0; r < R; ++r) {
            const __m512 a = _mm512_set1_ps(x[r * ldx + p]);
            acc[r][0] = _mm512_fmadd_ps(a, b0, acc[r][0]);
            acc[r][1] = _mm512_fmadd_ps(a, b1, acc[r][1]);
        }
    }
    const __mmask16 m0 = firstLanes(o.cols), m1 = firstLanes(o.cols > 16 ? o.cols - 16 : 0);
    __m512 bias0 = _mm512_setzero_ps(), bias1 = _mm512_setzero_ps();
    if (o.first && o.bias) {
        bias0 = _mm512_maskz_loadu_ps(m0, o.bias);
        bias1 = _mm512_maskz_loadu_ps(m1, o.bias + 16);
    }
    const bool addOld = !o.first || o.accumulate;
    for (size_t r = 0; r < R; ++r) {
        float *row = o.out + r * o.stride;
        __m512 v0 = _mm512_add_ps(acc[r][0], bias0), v1 = _mm512_add_ps(acc[r][1], bias1);
        if (addOld) {
            v0 = _mm512_add_ps(v0, _mm512_maskz_loadu_ps(m0, row));
            v1 = _mm512_add_ps(v1, _mm512_maskz_loadu_ps(m1, row + 16));
        }
        _mm512_mask_storeu_ps(row, m0, v0);
        _mm512_mask_storeu_ps(row + 16, m1, v1);
    }
}

using MicroTile = void (*)(const float *, size_t, const float *, size_t, const TileOutput &);
constexpr MicroTile kMicroTiles[kTileRows + 1] = {
    nullptr,      microTile<1>, microTile<2>, microTile<3>,  microTile<4>,  microTile<5>, microTile<6>,
    microTile<7>, microTile<8>, microTile<9>, microTile<10>, microTile<11>, microTile<12>};

struct Product {
    const float *x;
    size_t m, k, n;
    const TensorView *weight;
    const float *bias;
    float *out;
    Accumulate accumulate;
    Activation activation;
};

// Output rows [i0, i0 + rows) × columns [j0, j0 + cols). One packed panel
// (32 KB) stays in L1 while every row of the task passes over it; the task's
// rows of x stay in L2.
void runTask(const Product &p, size_t i0, size_t rows, size_t j0, size_t cols)
{
    thread_local std::vector<float> packed;
    packed.resize(kTaskColumns * kDepth);
    for (size_t k0 = 0; k0 < p.k; k0 += kDepth) {
        const size_t depth = std::min(kDepth, p.k - k0);
        packPanels(*p.weight, p.k, j0, cols, k0, depth, packed.data());
        for (size_t c = 0; c < cols; c += kPanel)
            for (size_t i = 0; i < rows; i += kTileRows) {
                const TileOutput o{p.out + (i0 + i) * p.n + j0 + c, p.n, std::min(kPanel, cols - c),
                                   p.bias ? p.bias + j0 + c : nullptr, k0 == 0, p.accumulate == Accumulate::Yes};
                kMicroTiles[std::min(kTileRows, rows - i)](p.x + (i0 + i) * p.k + k0, p.k, packed.data() + c * depth,
                                                           depth, o);
            }
    }
    if (p.activation == Activation::Gelu)
        for (size_t r = 0; r < rows; ++r)
            gelu(p.out + (i0 + r) * p.n + j0, cols);
}

} // namespace

void linearOnPool(const float *x, size_t m, size_t k, const TensorView &weight, const float *bias, float *out,
                  ThreadPool &pool, Accumulate accumulate, Activation activation)
{
    const size_t n = size_t(weight.dim(0));
    if (m == 0 || n == 0)
        return;
    if (!hasAvx512() || k == 0 || m <= kGemvMaxRows) {
        linear(x, m, k, weight, bias, out, pool, accumulate);
        if (activation == Activation::Gelu)
            gelu(out, m * n, &pool);
        return;
    }
    const Product product{x, m, k, n, &weight, bias, out, accumulate, activation};
    const size_t rowTasks = (m + kTaskRows - 1) / kTaskRows, columnTasks = (n + kTaskColumns - 1) / kTaskColumns;
    // Tasks that run side by side share a column block: its weights stay in the shared cache.
    pool.forEachTask(rowTasks * columnTasks, [&](size_t task) {
        const size_t i0 = (task % rowTasks) * kTaskRows, j0 = (task / rowTasks) * kTaskColumns;
        runTask(product, i0, std::min(kTaskRows, m - i0), j0, std::min(kTaskColumns, n - j0));
    });
}

} // namespace quillora::ml
