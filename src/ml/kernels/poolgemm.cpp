#include "ml/kernels/poolgemm.h"

#include "ml/dtype.h"
#include "ml/kernels/activation.h"
#include "ml/kernels/geluvec.h"
#include "ml/kernels/lanemask.h"
#include "ml/kernels/poolgemv.h"
#include "ml/threadpool.h"

#include <immintrin.h>

#include <algorithm>
#include <vector>

namespace quillora::ml {

namespace {

constexpr size_t kPanel = 32;         // output columns of a packed panel
constexpr size_t kTaskRows = 768;     // at most; fewer where a product has few column blocks
constexpr size_t kTasksPerThread = 3; // enough tasks that threads finish near one another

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
                    dst[p * kPanel + c8 + i] = i < valid ? w.floatAt((j0 + c + i) * k + k0 + p) : 0.f;
        }
    }
}

// The same panels from weights already in panel order: each panel's k block is
// one contiguous run, widened as it is.
__attribute__((target("avx2,f16c"))) void widenPanels(const TensorView &w, size_t k, size_t j0, size_t cols,
                                                      size_t k0, size_t depth, float *packed)
{
    const size_t panels = (cols + kPanel - 1) / kPanel, run = depth * kPanel;
    for (size_t panel = 0; panel < panels; ++panel) {
        const size_t from = ((j0 / kPanel + panel) * k + k0) * kPanel;
        float *dst = packed + panel * run;
        for (size_t i = 0; i < run; i += 8)
            _mm256_storeu_ps(dst + i, load8(w, from + i));
    }
}

struct TileOutput {
    float *out;   // the tile's first row and column
    size_t stride;
    size_t cols;  // valid columns, ≤ the micro-tile's width
    const float *bias; // at the tile's first column, or null
    bool first;   // the first k block: bias and accumulation apply
    bool accumulate;
    bool gelu;    // the last k block of a product with GELU
};

// A micro-tile multiplies R rows of x (at k0, row stride ldx) by the columns
// of a packed panel that start at `panel`, over `depth` k values, and applies
// bias, accumulation and GELU on the way out.
using MicroTile = void (*)(const float *x, size_t ldx, const float *panel, size_t depth, const TileOutput &o);

// Sixteen lanes: R × 32, two vectors a row; 24 accumulators of the 32 registers.
template <size_t R>
__attribute__((target("avx512f"))) void microTile512(const float *x, size_t ldx, const float *panel, size_t depth,
                                                     const TileOutput &o)
{
    __m512 acc[R][2];
    #pragma GCC unroll 12
    for (size_t r = 0; r < R; ++r)
        acc[r][0] = acc[r][1] = _mm512_setzero_ps();
    #pragma GCC unroll 2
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
        if (o.gelu) {
            v0 = gelu16(v0);
            v1 = gelu16(v1);
        }
        _mm512_mask_storeu_ps(row, m0, v0);
        _mm512_mask_storeu_ps(row + 16, m1, v1);
    }
}

__attribute__((target("avx2"))) inline __m256i firstLanes8(size_t count)
{
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(int(std::min<size_t>(count, 8))),
                              _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

__attribute__((target("avx2"))) inline __m256 loadLanes(const float *at, __m256i mask, bool full)
{
    return full ? _mm256_loadu_ps(at) : _mm256_maskload_ps(at, mask);
}

// Eight lanes: R × 16, two vectors a row; 12 accumulators, two panel vectors
// and the broadcast fill 15 of the 16 registers. Full tiles load and store
// plainly; masked moves (slow on some AMD cores) are kept for the last columns.
template <size_t R>
__attribute__((target("avx2,fma"))) void microTile256(const float *x, size_t ldx, const float *panel, size_t depth,
                                                      const TileOutput &o)
{
    // Every loop over the rows is unrolled, or GCC keeps the accumulators in
    // memory and stores all twelve at every k step.
    __m256 acc[R][2];
    #pragma GCC unroll 6
    for (size_t r = 0; r < R; ++r)
        acc[r][0] = acc[r][1] = _mm256_setzero_ps();
    #pragma GCC unroll 4
    for (size_t p = 0; p < depth; ++p) {
        const __m256 b0 = _mm256_loadu_ps(panel + p * kPanel), b1 = _mm256_loadu_ps(panel + p * kPanel + 8);
        #pragma GCC unroll 6
        for (size_t r = 0; r < R; ++r) {
            const __m256 a = _mm256_broadcast_ss(x + r * ldx + p);
            acc[r][0] = _mm256_fmadd_ps(a, b0, acc[r][0]);
            acc[r][1] = _mm256_fmadd_ps(a, b1, acc[r][1]);
        }
    }
    const bool full = o.cols >= 16, addOld = !o.first || o.accumulate;
    const __m256i m0 = firstLanes8(o.cols), m1 = firstLanes8(o.cols > 8 ? o.cols - 8 : 0);
    __m256 bias0 = _mm256_setzero_ps(), bias1 = _mm256_setzero_ps();
    if (o.first && o.bias) {
        bias0 = loadLanes(o.bias, m0, full);
        bias1 = loadLanes(o.bias + 8, m1, full);
    }
    #pragma GCC unroll 6
    for (size_t r = 0; r < R; ++r) {
        float *row = o.out + r * o.stride;
        __m256 v0 = _mm256_add_ps(acc[r][0], bias0), v1 = _mm256_add_ps(acc[r][1], bias1);
        if (addOld) {
            v0 = _mm256_add_ps(v0, loadLanes(row, m0, full));
            v1 = _mm256_add_ps(v1, loadLanes(row + 8, m1, full));
        }
        if (o.gelu) {
            v0 = gelu8(v0);
            v1 = gelu8(v1);
        }
        if (full) {
            _mm256_storeu_ps(row, v0);
            _mm256_storeu_ps(row + 8, v1);
        } else {
            _mm256_maskstore_ps(row, m0, v0);
            _mm256_maskstore_ps(row + 8, m1, v1);
        }
    }
}

// A kernel's micro-tiles: tiles[r] takes r rows, up to `rows`, and `cols`
// columns. A task packs `taskColumns` columns `depth` k values deep at a time,
// a block sized for the L2 of the CPUs that have the kernel.
struct TileKernel {
    size_t rows, cols;
    const MicroTile *tiles;
    size_t taskColumns, depth;
};

constexpr MicroTile kTiles512[] = {nullptr,         microTile512<1>, microTile512<2>,  microTile512<3>,
                                   microTile512<4>, microTile512<5>, microTile512<6>,  microTile512<7>,
                                   microTile512<8>, microTile512<9>, microTile512<10>, microTile512<11>,
                                   microTile512<12>};
constexpr MicroTile kTiles256[] = {nullptr,         microTile256<1>, microTile256<2>, microTile256<3>,
                                   microTile256<4>, microTile256<5>, microTile256<6>};
// AVX-512 CPUs have 1–2 MB of L2 a core: 384 KB blocks, 48 KB panels, so fewer
// passes over each output tile. AVX2-only ones may have 256 KB: 128 KB blocks.
constexpr TileKernel kKernel512{12, 32, kTiles512, 256, 384};
constexpr TileKernel kKernel256{6, 16, kTiles256, 128, 256};

struct Product {
    const float *x;
    size_t m, k, n;
    const TensorView *weight;
    bool paneled; // weight is in PoolWeights' panel order
    const float *bias;
    float *out;
    Accumulate accumulate;
    Activation activation;
};

// Output rows [i0, i0 + rows) × columns [j0, j0 + cols). The panels of one k
// block are packed together and stay in L2; one micro-tile's rows of x stay in
// L1 while the panels stream past them, one contiguous read the prefetchers follow.
void runTask(const Product &p, const TileKernel &kernel, size_t i0, size_t rows, size_t j0, size_t cols)
{
    thread_local std::vector<float> packed;
    packed.resize(kernel.taskColumns * kernel.depth);
    for (size_t k0 = 0; k0 < p.k; k0 += kernel.depth) {
        const size_t depth = std::min(kernel.depth, p.k - k0);
        const bool last = k0 + depth == p.k;
        (p.paneled ? widenPanels : packPanels)(*p.weight, p.k, j0, cols, k0, depth, packed.data());
        for (size_t i = 0; i < rows; i += kernel.rows) {
            const MicroTile tile = kernel.tiles[std::min(kernel.rows, rows - i)];
            const float *x = p.x + (i0 + i) * p.k + k0;
            for (size_t c = 0; c < cols; c += kernel.cols) {
                const float *panel = packed.data() + (c / kPanel) * depth * kPanel + c % kPanel;
                const TileOutput o{p.out + (i0 + i) * p.n + j0 + c, p.n, std::min(kernel.cols, cols - c),
                                   p.bias ? p.bias + j0 + c : nullptr, k0 == 0, p.accumulate == Accumulate::Yes,
                                   last && p.activation == Activation::Gelu};
                tile(x, p.k, panel, depth, o);
            }
        }
    }
}

// Rows per task: kTaskRows, or fewer (whole micro-tiles) where the product has
// too few column blocks to give every thread kTasksPerThread tasks.
size_t taskRows(size_t m, size_t columnTasks, size_t threads, size_t tileRows)
{
    const size_t wanted = (kTasksPerThread * threads + columnTasks - 1) / columnTasks;
    const size_t rows = (m + wanted - 1) / wanted;
    return std::min(kTaskRows, std::max<size_t>(1, (rows + tileRows - 1) / tileRows) * tileRows);
}

void runOnTiles(const Product &product, ThreadPool &pool, Isa isa)
{
    const TileKernel &kernel = isa == Isa::Avx512 ? kKernel512 : kKernel256;
    const size_t m = product.m, n = product.n;
    const size_t columnTasks = (n + kernel.taskColumns - 1) / kernel.taskColumns;
    const size_t rowsPerTask = taskRows(m, columnTasks, pool.size(), kernel.rows);
    const size_t rowTasks = (m + rowsPerTask - 1) / rowsPerTask;
    // Tasks that run side by side share a column block: its weights stay in the shared cache.
    pool.forEachTask(rowTasks * columnTasks, [&](size_t task) {
        const size_t i0 = (task % rowTasks) * rowsPerTask, j0 = (task / rowTasks) * kernel.taskColumns;
        runTask(product, kernel, i0, std::min(rowsPerTask, m - i0), j0, std::min(kernel.taskColumns, n - j0));
    });
}

// Plain rows [n, k] become panels of 32, each k-major (columns past n zero).
// A whole panel takes exactly the bytes of its 32 rows, so `panels` may be
// `plain` itself: each panel's rows are copied out before it is written.
template <typename Element>
void reorderIntoPanels(const Element *plain, size_t n, size_t k, Element *panels)
{
    std::vector<Element> rows(kPanel * k);
    for (size_t j0 = 0; j0 < n; j0 += kPanel) {
        const size_t valid = std::min(kPanel, n - j0);
        std::copy_n(plain + j0 * k, valid * k, rows.data());
        Element *panel = panels + j0 * k;
        for (size_t c = 0; c < kPanel; ++c)
            for (size_t p = 0; p < k; ++p)
                panel[p * kPanel + c] = c < valid ? rows[c * k + p] : Element(0);
    }
}

} // namespace

void linearOnPool(const float *x, size_t m, size_t k, const TensorView &weight, const float *bias, float *out,
                  ThreadPool &pool, Accumulate accumulate, Activation activation, Isa isa)
{
    const size_t n = size_t(weight.dim(0));
    if (m == 0 || n == 0)
        return;
    if (isa != Isa::Generic && k > 0 && m <= kGemvMaxRows) {
        gemvOnPool(x, m, k, weight, bias, out, pool, accumulate, activation, isa);
        return;
    }
    if (isa == Isa::Generic || k == 0) {
        linear(x, m, k, weight, bias, out, pool, accumulate);
        if (activation == Activation::Gelu)
            gelu(out, m * n, &pool, isa);
        return;
    }
    runOnTiles({x, m, k, n, &weight, false, bias, out, accumulate, activation}, pool, isa);
}

PoolWeights::PoolWeights(Tensor plain, Isa isa) : m_isa(isa)
{
    if (plain.empty())
        return;
    m_rows = size_t(plain.shape()[0]);
    m_cols = size_t(plain.shape()[1]);
    if (!paneled()) {
        m_tensor = std::move(plain);
        return;
    }
    const size_t panels = (m_rows + kPanel - 1) / kPanel;
    // Whole panels are reordered where the rows lie: no second copy of the matrix.
    const bool inPlace = m_rows % kPanel == 0;
    m_tensor = inPlace ? std::move(plain) : Tensor(plain.dtype(), {int64_t(panels), int64_t(m_cols), int64_t(kPanel)});
    const Tensor &source = inPlace ? m_tensor : plain;
    if (m_tensor.dtype() == DType::F32)
        reorderIntoPanels(source.f32(), m_rows, m_cols, m_tensor.f32());
    else
        reorderIntoPanels(static_cast<const uint16_t *>(source.data()), m_rows, m_cols, m_tensor.u16());
    m_tensor.reshape({int64_t(panels), int64_t(m_cols), int64_t(kPanel)});
}

void linearOnPool(const float *x, size_t m, const PoolWeights &weight, const float *bias, float *out,
                  ThreadPool &pool, Accumulate accumulate, Activation activation)
{
    const size_t n = weight.rows(), k = weight.cols();
    if (!weight.paneled()) {
        linearOnPool(x, m, k, weight.view(), bias, out, pool, accumulate, activation, Isa::Generic);
        return;
    }
    if (m == 0 || n == 0)
        return;
    if (k == 0) { // nothing to multiply: the plain form writes the bias (or adds nothing)
        linearOnPool(x, m, 0, TensorView{nullptr, weight.view().dtype, {int64_t(n), 0}}, bias, out, pool, accumulate,
                     activation, Isa::Generic);
        return;
    }
    const TensorView view = weight.view();
    runOnTiles({x, m, k, n, &view, true, bias, out, accumulate, activation}, pool, weight.isa());
}

} // namespace quillora::ml
