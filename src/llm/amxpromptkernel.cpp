#include "llm/amxpromptkernel.h"

#include <ml/dtype.h>
#include <ml/kernels/isa.h>

#include <algorithm>
#include <cpuid.h>
#include <cstdint>
#include <immintrin.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace quillora::amx {

namespace {

// Linux keeps the tile registers' 8 KiB state off until a process asks for it.
constexpr long kRequestPermission = 0x1023; // ARCH_REQ_XCOMP_PERM
constexpr long kTileDataFeature = 18;       // XFEATURE_XTILEDATA

// Every tile is 16 rows of 64 bytes: 16 weight rows × 64 codes, 16 rows of
// 16 inputs × 4 bytes, or 16 rows × 16 inputs of 32-bit dots.
constexpr size_t kTileRows = 16;
constexpr size_t kTileBytes = 64;
// Tile registers (the instructions name them by number): two pairs of dots,
// high and low plane (tmm0/tmm1 for even groups, tmm2/tmm3 for odd ones),
// their codes (tmm4, tmm5) and the two planes' inputs (tmm6, tmm7).
constexpr size_t kTiles = 8;

// Input blocks per pass over a task's rows: 64 inputs, whose tile form (128
// bytes per column) stays in L2 while every row of the task runs over them.
constexpr size_t kBlocksPerPass = 4;

// How many groups ahead the tiles' operands are asked into L1: one group's
// tiles take about as long as an L2 read of the next one's.
constexpr size_t kPrefetchGroups = 2;

// The lanes of the one-input kernel's float accumulators: group g goes to lane g mod 8.
constexpr size_t kFloatLanes = 8;

bool cpuHasAmxInt8()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
        return false;
    const bool tiles = d & (1u << 24), int8 = d & (1u << 25);
    return tiles && int8 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
}

struct alignas(64) TileConfig {
    uint8_t palette = 1;
    uint8_t startRow = 0;
    uint8_t reserved[14] = {};
    uint16_t bytesPerRow[16] = {};
    uint8_t rows[16] = {};
};
static_assert(sizeof(TileConfig) == 64);

// The tile configuration of this thread for one product: loaded by every thread
// that runs tiles (the pool's workers too) and released after, so no code that
// runs next on the thread finds tiles configured.
class ConfiguredTiles {
public:
    __attribute__((target("amx-tile"))) ConfiguredTiles()
    {
        TileConfig config;
        for (size_t t = 0; t < kTiles; ++t) {
            config.bytesPerRow[t] = kTileBytes;
            config.rows[t] = kTileRows;
        }
        // Not _tile_loadconfig: GCC 12's tells the compiler it reads only the
        // first 8 bytes, and the stores of the rest can then be left out.
        asm volatile("ldtilecfg %0" ::"m"(config));
    }
    __attribute__((target("amx-tile"))) ~ConfiguredTiles() { _tile_release(); }
    ConfiguredTiles(const ConfiguredTiles &) = delete;
    ConfiguredTiles &operator=(const ConfiguredTiles &) = delete;
};

// GCC's tile loads and stores do not tell the compiler that they touch memory;
// this keeps plain loads and stores on their side of them.
inline void memoryBarrier()
{
    asm volatile("" ::: "memory");
}

// One step's input tiles (both planes) and code tile, into L1.
inline void prefetchTiles(const int32_t *highPlane, size_t planeWords, const uint8_t *codes)
{
    for (size_t line = 0; line < kTileRows; ++line) {
        _mm_prefetch(reinterpret_cast<const char *>(highPlane + line * kLanes), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char *>(highPlane + planeWords + line * kLanes), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char *>(codes + line * kTileBytes), _MM_HINT_T0);
    }
}

// The weight rows of one task as the tiles read them: one byte per code, each
// tile's 16 rows × 64 columns in one kilobyte (rows a whole matrix row apart
// would share few cache sets), rows padded with zeros to a whole tile, and
// the groups' factors.
struct TileRows {
    CacheLineVector<uint8_t> codes; // [row / 16][column / 64][row % 16][column % 64]
    std::vector<float> scales;  // [row][group]
    std::vector<float> biases;  // [row][group]
    size_t cols = 0;
    size_t groups = 0;
};

__attribute__((target("avx2"))) void unpackRows(const QuantizedMatrix &matrix, size_t first, size_t count,
                                                TileRows &out)
{
    const size_t padded = (count + kTileRows - 1) / kTileRows * kTileRows;
    out.cols = matrix.cols;
    out.groups = matrix.groupsPerRow();
    out.codes.resize(padded * out.cols);
    out.scales.assign(padded * out.groups, 0.0f);
    out.biases.assign(padded * out.groups, 0.0f);
    std::fill(out.codes.begin() + std::ptrdiff_t(count * out.cols), out.codes.end(), uint8_t(0));
    const __m128i nibble = _mm_set1_epi8(0x0f);
    thread_local std::vector<uint32_t> gathered;
    gathered.resize(matrix.wordsPerRow());
    for (size_t r = 0; r < count; ++r) {
        // Byte b of a row holds column 2b in its low nibble and 2b + 1 in its high one.
        const auto *packed = reinterpret_cast<const uint8_t *>(rowWords(matrix, first + r, gathered.data()));
        uint8_t *codes = out.codes.data() + (r / kTileRows) * kTileRows * out.cols + (r % kTileRows) * kTileBytes;
        for (size_t b = 0; b < out.cols / 2; b += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(packed + b));
            const __m128i low = _mm_and_si128(bytes, nibble);
            const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble);
            uint8_t *at = codes + (2 * b / kTileBytes) * kTileRows * kTileBytes + 2 * b % kTileBytes;
            _mm_storeu_si128(reinterpret_cast<__m128i *>(at), _mm_unpacklo_epi8(low, high));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(at + 16), _mm_unpackhi_epi8(low, high));
        }
    }
    factorsToFloat(matrix, first, count, out.scales.data(), out.biases.data());
}

// GCC 12's AVX-512 headers trip this warning on their own placeholder values.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// The float steps of one group for 16 rows × 16 inputs: the planes' dots
// joined as high · 256 + low (exact in 32 bits), then lane g mod 8 of each
// (row, input) adds the dot times scale · step by one fused multiply-add.
__attribute__((target("avx2,fma,avx512f,avx512vl,avx512bw"))) inline void
addGroup(const int32_t (&planes)[2][kTileRows][kLanes], const float *scales, size_t groups, const float *steps,
         float (&products)[kTileRows][kLanes])
{
    const auto &high = planes[0], &low = planes[1];
    const __m512 step = _mm512_loadu_ps(steps);
    #pragma GCC unroll 16
    for (size_t r = 0; r < kTileRows; ++r) {
        const __m512i dot = _mm512_add_epi32(_mm512_slli_epi32(_mm512_load_si512(high[r]), 8),
                                             _mm512_load_si512(low[r]));
        const __m512 scaled = _mm512_mul_ps(_mm512_set1_ps(scales[r * groups]), step);
        _mm512_store_ps(products[r], _mm512_fmadd_ps(_mm512_cvtepi32_ps(dot), scaled, _mm512_load_ps(products[r])));
    }
}

// 16 weight rows (from `first` of `w`) × the 16 inputs of block `block` into
// out[row][input]. Each group's dot per plane comes from the tiles (codes are
// unsigned, inputs signed: dpbusd), then the one-input kernels' float steps in
// their order per input (llm/int8rowkernels.h): lane l takes the groups g ≡ l (mod 8) in order, one
// accumulator the dots times scale · step, a second bias · Σx, each by one
// fused multiply-add, and the lanes' totals are summed in horizontalSum's
// order. Groups alternate between two pairs of dot tiles, so the tiles work on
// one group while the vector units take the float steps of the one before.
__attribute__((target("avx2,fma,avx512f,avx512vl,avx512bw,amx-tile,amx-int8"))) void
tileProduct(const TileRows &w, size_t first, const InterleavedActivations &x, size_t block,
            float (&out)[kTileRows][kLanes])
{
    const size_t groups = w.groups, groupSize = size_t(x.groupSize);
    const size_t planeWords = groupSize / 4 * kLanes;
    const uint8_t *codes = w.codes.data() + first * w.cols; // a whole tile of rows
    const int32_t *inputs = x.words.data() + block * (x.cols / 2) * kLanes;
    const float *steps = x.steps.data() + block * groups * kLanes;
    const float *sums = x.sums.data() + block * groups * kLanes;
    const float *scales = w.scales.data() + first * groups;
    alignas(64) int32_t dots[2][2][kTileRows][kLanes]; // [tile pair][plane]
    alignas(64) float products[kFloatLanes][kTileRows][kLanes] = {};
    // The tile instructions take their registers by number, so each pair has
    // its own copy: dots in tmm`high` and tmm`low`, codes in tmm`codesTile`.
#define QUILLORA_AMX_GROUP(high, low, codesTile, g)                                                                \
    do {                                                                                                           \
        _tile_zero(high);                                                                                          \
        _tile_zero(low);                                                                                           \
        for (size_t at = 0; at < groupSize; at += kTileBytes) {                                                    \
            const int32_t *plane = inputs + 2 * (g) * planeWords + at / 4 * kLanes;                                \
            prefetchTiles(plane + 2 * kPrefetchGroups * planeWords, planeWords,                                    \
                          codes + ((g) * groupSize + at) * kTileRows + kPrefetchGroups * groupSize * kTileRows);   \
            _tile_loadd(6, plane, kTileBytes);                                                                     \
            _tile_loadd(7, plane + planeWords, kTileBytes);                                                        \
            _tile_loadd(codesTile, codes + ((g) * groupSize + at) * kTileRows, kTileBytes);                        \
            _tile_dpbusd(high, codesTile, 6);                                                                      \
            _tile_dpbusd(low, codesTile, 7);                                                                       \
        }                                                                                                          \
    } while (false)
    memoryBarrier();
    QUILLORA_AMX_GROUP(0, 1, 4, 0);
    for (size_t g = 0; g < groups; g += 2) {
        if (g + 1 < groups)
            QUILLORA_AMX_GROUP(2, 3, 5, g + 1);
        _tile_stored(0, dots[0][0], kTileBytes);
        _tile_stored(1, dots[0][1], kTileBytes);
        memoryBarrier();
        addGroup(dots[0], scales + g, groups, steps + g * kLanes, products[g % kFloatLanes]);
        if (g + 1 >= groups)
            break;
        if (g + 2 < groups)
            QUILLORA_AMX_GROUP(0, 1, 4, g + 2);
        _tile_stored(2, dots[1][0], kTileBytes);
        _tile_stored(3, dots[1][1], kTileBytes);
        memoryBarrier();
        addGroup(dots[1], scales + g + 1, groups, steps + (g + 1) * kLanes, products[(g + 1) % kFloatLanes]);
    }
#undef QUILLORA_AMX_GROUP
    // The bias terms lane by lane, each lane's 16 accumulators in registers.
    const float *biases = w.biases.data() + first * groups;
    for (size_t lane = 0; lane < kFloatLanes; ++lane) {
        __m512 bias[kTileRows];
        #pragma GCC unroll 16
        for (size_t r = 0; r < kTileRows; ++r)
            bias[r] = _mm512_setzero_ps();
        for (size_t g = lane; g < groups; g += kFloatLanes) {
            const __m512 sum = _mm512_loadu_ps(sums + g * kLanes);
            #pragma GCC unroll 16
            for (size_t r = 0; r < kTileRows; ++r)
                bias[r] = _mm512_fmadd_ps(_mm512_set1_ps(biases[r * groups + g]), sum, bias[r]);
        }
        #pragma GCC unroll 16
        for (size_t r = 0; r < kTileRows; ++r)
            _mm512_store_ps(products[lane][r], _mm512_add_ps(_mm512_load_ps(products[lane][r]), bias[r]));
    }
    for (size_t r = 0; r < kTileRows; ++r) {
        __m512 v[kFloatLanes];
        for (size_t l = 0; l < kFloatLanes; ++l)
            v[l] = _mm512_load_ps(products[l][r]);
        for (size_t l = 0; l < 4; ++l)
            v[l] = _mm512_add_ps(v[l], v[l + 4]);
        _mm512_store_ps(out[r], _mm512_add_ps(_mm512_add_ps(v[0], v[2]), _mm512_add_ps(v[1], v[3])));
    }
}
#pragma GCC diagnostic pop

} // namespace

bool usable()
{
    static const bool granted = cpuHasAmxInt8() && syscall(SYS_arch_prctl, kRequestPermission, kTileDataFeature) == 0;
    return granted && ml::cpuHas(ml::Isa::Avx512);
}

namespace {

// 64 inputs of one plane in column order, as 16 words of four columns each,
// from the plane's 32 even columns and its 32 odd ones (see
// QuantizedActivations): interleaving the two byte by byte restores the order.
__attribute__((target("avx2"))) void runInColumnOrder(const int8_t *even, const int8_t *odd, uint32_t (&words)[16])
{
    for (size_t half = 0; half < 2; ++half) {
        const __m128i evens = _mm_loadu_si128(reinterpret_cast<const __m128i *>(even + 16 * half));
        const __m128i odds = _mm_loadu_si128(reinterpret_cast<const __m128i *>(odd + 16 * half));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(words + 8 * half), _mm_unpacklo_epi8(evens, odds));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(words + 8 * half + 4), _mm_unpackhi_epi8(evens, odds));
    }
}

} // namespace

void interleaveBlock(const QuantizedActivations *blockInputs, InterleavedActivations &out, size_t block)
{
    constexpr size_t kRun = 64, kWordsPerRun = kRun / 4;
    const size_t groupSize = size_t(out.groupSize), planeWords = groupSize / 4 * kLanes;
    int32_t *words = out.words.data() + block * (out.cols / 2) * kLanes;
    float *steps = out.steps.data() + block * out.groups() * kLanes;
    float *sums = out.sums.data() + block * out.groups() * kLanes;
    for (size_t lane = 0; lane < kLanes; ++lane) {
        const size_t input = block * kLanes + lane;
        const QuantizedActivations *x = input < out.count ? &blockInputs[lane] : nullptr;
        for (size_t g = 0; g < out.groups(); ++g) {
            int32_t *high = words + 2 * g * planeWords, *low = high + planeWords;
            for (size_t run = 0; run < groupSize / kRun; ++run) {
                uint32_t highWords[kWordsPerRun] = {}, lowWords[kWordsPerRun] = {};
                if (x) {
                    const size_t column = g * groupSize + run * kRun;
                    const size_t even = x->slot(column), odd = x->slot(column + 1);
                    runInColumnOrder(x->high.data() + even, x->high.data() + odd, highWords);
                    runInColumnOrder(x->low.data() + even, x->low.data() + odd, lowWords);
                }
                for (size_t k = 0; k < kWordsPerRun; ++k) {
                    high[(run * kWordsPerRun + k) * kLanes + lane] = int32_t(highWords[k]);
                    low[(run * kWordsPerRun + k) * kLanes + lane] = int32_t(lowWords[k]);
                }
            }
            steps[g * kLanes + lane] = x ? x->steps[g] : 0.0f;
            sums[g * kLanes + lane] = x ? x->sums[g] : 0.0f;
        }
    }
}

void matMulRows(const QuantizedMatrix &matrix, const InterleavedActivations &x, float *y, size_t yStride,
                size_t rowBegin, size_t rowEnd)
{
    // Unpacked once for every pass: a task's rows (one byte per code) stay in
    // L2 beside one pass's inputs.
    thread_local TileRows rows;
    unpackRows(matrix, rowBegin, rowEnd - rowBegin, rows);
    const ConfiguredTiles tiles;
    alignas(64) float out[kTileRows][kLanes];
    const size_t count = rowEnd - rowBegin, blocks = x.blocks();
    for (size_t pass = 0; pass < blocks; pass += kBlocksPerPass) {
        const size_t passEnd = std::min(blocks, pass + kBlocksPerPass);
        for (size_t first = 0; first < count; first += kTileRows) {
            const size_t tileRows = std::min(kTileRows, count - first);
            for (size_t block = pass; block < passEnd; ++block) {
                tileProduct(rows, first, x, block, out);
                const size_t tileInputs = std::min(kLanes, x.count - block * kLanes);
                for (size_t i = 0; i < tileInputs; ++i)
                    for (size_t r = 0; r < tileRows; ++r)
                        y[(block * kLanes + i) * yStride + rowBegin + first + r] = out[r][i];
            }
        }
    }
}

} // namespace quillora::amx
