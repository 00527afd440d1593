#include "llm/promptkernels.h"

#include "llm/int8rowkernels.h"
#include "llm/kerneltargets.h"

#include <ml/dtype.h>

#include <algorithm>
#include <array>
#include <utility>
#include <immintrin.h>
#include <vector>

// GCC 12's AVX-512 headers trip this warning on their own placeholder values.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// The vector helpers below return vectors from functions of their own target;
// every call to them is inlined into a function of the same target (the tiles
// are flattened), so no such value crosses a call of the default ABI.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace quillora::prompt {

namespace {

using int8::kFloatLanes;

// The weight rows of one prompt task in the kernels' form: each byte of codes
// (two columns) as a pair of 16-bit values, and the groups' factors as floats.
struct UnpackedRows {
    CacheLineVector<int32_t> pairs; // [row][cols / 2]
    std::vector<float> scales;      // [row][group]
    std::vector<float> biases;      // [row][group]
    size_t pairsPerRow = 0;
    size_t groups = 0;
};

// Eight bytes of codes as eight pairs of 16-bit codes.
__attribute__((target(QUILLORA_TARGET_AVX2))) inline __m256i pairsOf(const void *eightBytes)
{
    const __m256i bytes = _mm256_cvtepu8_epi32(_mm_loadl_epi64(static_cast<const __m128i *>(eightBytes)));
    return _mm256_or_si256(_mm256_and_si256(bytes, _mm256_set1_epi32(0x0f)),
                           _mm256_slli_epi32(_mm256_and_si256(bytes, _mm256_set1_epi32(0xf0)), 12));
}

__attribute__((target(QUILLORA_TARGET_AVX2))) void unpackRows(const QuantizedMatrix &matrix, size_t first, size_t count,
                                                       UnpackedRows &out)
{
    out.pairsPerRow = matrix.cols / 2;
    out.groups = matrix.groupsPerRow();
    out.pairs.resize(count * out.pairsPerRow);
    out.scales.resize(count * out.groups);
    out.biases.resize(count * out.groups);
    thread_local std::vector<uint32_t> gathered;
    gathered.resize(matrix.wordsPerRow());
    for (size_t r = 0; r < count; ++r) {
        int32_t *pairs = out.pairs.data() + r * out.pairsPerRow;
        if (matrix.layout == CodeLayout::RowBlocks && (first + r) % 2 == 0 && r + 1 < count) {
            // Two rows of a block side by side: word k of both in eight bytes,
            // four pairs of codes for each row.
            int32_t *next = pairs + out.pairsPerRow;
            for (size_t k = 0; k < matrix.wordsPerRow(); ++k) {
                const __m256i both = pairsOf(matrix.words + matrix.wordIndex(first + r, k));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(pairs + 4 * k), _mm256_castsi256_si128(both));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(next + 4 * k), _mm256_extracti128_si256(both, 1));
            }
            ++r;
            continue;
        }
        const auto *codes = reinterpret_cast<const uint8_t *>(rowWords(matrix, first + r, gathered.data()));
        for (size_t p = 0; p < out.pairsPerRow; p += 8)
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(pairs + p), pairsOf(codes + p));
    }
    factorsToFloat(matrix, first, count, out.scales.data(), out.biases.data());
}

// The vector operations a tile needs, for eight lanes (AVX2: a 16-bit
// multiply-add, then an add; AVX-VNNI: one instruction) and sixteen (AVX-512
// VNNI: one instruction).
struct Avx2Lanes {
    static constexpr size_t kLanes = 8;
    using Int = __m256i;
    using Float = __m256;
    __attribute__((target(QUILLORA_TARGET_AVX2))) static Int zero() { return _mm256_setzero_si256(); }
    __attribute__((target(QUILLORA_TARGET_AVX2))) static Int load(const int32_t *p)
    {
        return _mm256_load_si256(reinterpret_cast<const __m256i *>(p));
    }
    __attribute__((target(QUILLORA_TARGET_AVX2))) static Int broadcast(int32_t v)
    {
        return _mm256_set1_epi32(v);
    }
    __attribute__((target(QUILLORA_TARGET_AVX2))) static Int multiplyAdd(Int acc, Int code, Int input)
    {
        return _mm256_add_epi32(acc, _mm256_madd_epi16(code, input));
    }
    __attribute__((target(QUILLORA_TARGET_AVX2))) static Float toFloat(Int v) { return _mm256_cvtepi32_ps(v); }
    __attribute__((target(QUILLORA_TARGET_AVX2))) static Float zeroFloat() { return _mm256_setzero_ps(); }
    __attribute__((target(QUILLORA_TARGET_AVX2))) static Float loadFloat(const float *p)
    {
        return _mm256_load_ps(p);
    }
    __attribute__((target(QUILLORA_TARGET_AVX2))) static Float loadUnaligned(const float *p)
    {
        return _mm256_loadu_ps(p);
    }
    __attribute__((target(QUILLORA_TARGET_AVX2))) static void store(float *p, Float v) { _mm256_store_ps(p, v); }
    __attribute__((target(QUILLORA_TARGET_AVX2))) static Float splat(float v) { return _mm256_set1_ps(v); }
    __attribute__((target(QUILLORA_TARGET_AVX2))) static Float add(Float a, Float b)
    {
        return _mm256_add_ps(a, b);
    }
    __attribute__((target(QUILLORA_TARGET_AVX2))) static Float multiply(Float a, Float b)
    {
        return _mm256_mul_ps(a, b);
    }
    __attribute__((target(QUILLORA_TARGET_AVX2))) static Float fusedMultiplyAdd(Float a, Float b, Float c)
    {
        return _mm256_fmadd_ps(a, b, c);
    }
};

struct AvxVnniLanes : Avx2Lanes {
    __attribute__((target(QUILLORA_TARGET_AVXVNNI))) static Int multiplyAdd(Int acc, Int code, Int input)
    {
        return _mm256_dpwssd_avx_epi32(acc, code, input);
    }
};

struct VnniLanes {
    static constexpr size_t kLanes = 16;
    using Int = __m512i;
    using Float = __m512;
    __attribute__((target(QUILLORA_TARGET_VNNI))) static Int zero() { return _mm512_setzero_si512(); }
    __attribute__((target(QUILLORA_TARGET_VNNI))) static Int load(const int32_t *p)
    {
        return _mm512_load_si512(p);
    }
    __attribute__((target(QUILLORA_TARGET_VNNI))) static Int broadcast(int32_t v)
    {
        return _mm512_set1_epi32(v);
    }
    __attribute__((target(QUILLORA_TARGET_VNNI))) static Int multiplyAdd(Int acc, Int code, Int input)
    {
        return _mm512_dpwssd_epi32(acc, code, input);
    }
    __attribute__((target(QUILLORA_TARGET_VNNI))) static Float toFloat(Int v)
    {
        // The masked form: GCC 12's plain one warns of an undefined operand.
        return _mm512_maskz_cvtepi32_ps(0xffff, v);
    }
    __attribute__((target(QUILLORA_TARGET_VNNI))) static Float zeroFloat() { return _mm512_setzero_ps(); }
    __attribute__((target(QUILLORA_TARGET_VNNI))) static Float loadFloat(const float *p)
    {
        return _mm512_load_ps(p);
    }
    __attribute__((target(QUILLORA_TARGET_VNNI))) static Float loadUnaligned(const float *p)
    {
        return _mm512_loadu_ps(p);
    }
    __attribute__((target(QUILLORA_TARGET_VNNI))) static void store(float *p, Float v) { _mm512_store_ps(p, v); }
    __attribute__((target(QUILLORA_TARGET_VNNI))) static Float splat(float v) { return _mm512_set1_ps(v); }
    __attribute__((target(QUILLORA_TARGET_VNNI))) static Float add(Float a, Float b)
    {
        return _mm512_add_ps(a, b);
    }
    __attribute__((target(QUILLORA_TARGET_VNNI))) static Float multiply(Float a, Float b)
    {
        return _mm512_mul_ps(a, b);
    }
    __attribute__((target(QUILLORA_TARGET_VNNI))) static Float fusedMultiplyAdd(Float a, Float b, Float c)
    {
        return _mm512_fmadd_ps(a, b, c);
    }
};

// One group of columns for `Rows` weight rows times `Blocks` blocks of inputs.
// Per pair of columns each input vector is loaded once for all rows and each
// broadcast pair of codes once for all blocks; a group's dot is exact in 32
// bits (codes ≤ 15, |x| ≤ 32639). Its float step is the one-input kernels':
// lane (g mod 8) of each (row, input) gets dot · (scale · step) added by one
// fused multiply-add, lane l of the float vectors being input l. `sums` is
// the lane's first value of the tile's first row; rows lie `rowStride` floats
// apart, blocks kLanes. The first group of a lane starts it from zero.
template <typename V, size_t Rows, size_t Blocks>
inline void groupTile(const UnpackedRows &w, size_t first, const InterleavedActivations &x, size_t block, size_t g,
                      float *sums, size_t rowStride)
{
    constexpr size_t kLanes = V::kLanes;
    const size_t groups = w.groups;
    const size_t pairsPerGroup = size_t(x.groupSize) / 2;
    const size_t blockStride = w.pairsPerRow * kLanes;
    const size_t factorStride = groups * kLanes;
    typename V::Int dot[Rows][Blocks];
    #pragma GCC unroll 8
    for (size_t r = 0; r < Rows; ++r)
        #pragma GCC unroll 8
        for (size_t b = 0; b < Blocks; ++b)
            dot[r][b] = V::zero();
    const int32_t *inputs = x.words.data() + block * blockStride + g * pairsPerGroup * kLanes;
    const int32_t *codes = w.pairs.data() + first * w.pairsPerRow + g * pairsPerGroup;
    for (size_t p = 0; p < pairsPerGroup; ++p) {
        typename V::Int input[Blocks];
        #pragma GCC unroll 8
        for (size_t b = 0; b < Blocks; ++b)
            input[b] = V::load(inputs + b * blockStride + p * kLanes);
        #pragma GCC unroll 8
        for (size_t r = 0; r < Rows; ++r) {
            const typename V::Int code = V::broadcast(codes[r * w.pairsPerRow + p]);
            #pragma GCC unroll 8
            for (size_t b = 0; b < Blocks; ++b)
                dot[r][b] = V::multiplyAdd(dot[r][b], code, input[b]);
        }
        // Pins each accumulator to one register: without this GCC 12 copies
        // all of them between registers every step (measured: 45 against 63 GMAC/s).
        #pragma GCC unroll 8
        for (size_t r = 0; r < Rows; ++r)
            #pragma GCC unroll 8
            for (size_t b = 0; b < Blocks; ++b)
                asm("" : "+v"(dot[r][b]));
    }
    const bool firstOfLane = g < kFloatLanes;
    #pragma GCC unroll 8
    for (size_t r = 0; r < Rows; ++r) {
        const typename V::Float scale = V::splat(w.scales[(first + r) * groups + g]);
        #pragma GCC unroll 8
        for (size_t b = 0; b < Blocks; ++b) {
            const typename V::Float scaled =
                V::multiply(scale, V::loadUnaligned(x.steps.data() + (block + b) * factorStride + g * kLanes));
            float *sum = sums + r * rowStride + b * kLanes;
            V::store(sum, V::fusedMultiplyAdd(V::toFloat(dot[r][b]), scaled,
                                              firstOfLane ? V::zeroFloat() : V::loadFloat(sum)));
        }
    }
}

// A task's rows go through the tiles this many at a time: the chunk's lane
// sums for one column of blocks stay in L1 beside one group of the column's
// inputs and of the chunk's codes, which every tile of the chunk reads again.
constexpr size_t kChunkRows = 32;

// The bias terms, lane by lane in group order, added to the lanes' products;
// the lanes summed in the one-input kernels' order; and each input's results
// for the chunk's rows written side by side into its row of y.
template <typename V>
inline void finishColumn(const UnpackedRows &w, size_t first, size_t rowCount, const InterleavedActivations &x,
                         size_t block, size_t blocks, const float *sums, size_t laneStride, size_t rowStride,
                         float *y, size_t yStride, size_t row)
{
    constexpr size_t kLanes = V::kLanes;
    const size_t groups = w.groups;
    alignas(64) float out[kChunkRows][kLanes];
    for (size_t b = 0; b < blocks; ++b) {
        const float *inputSums = x.sums.data() + (block + b) * groups * kLanes;
        for (size_t r = 0; r < rowCount; ++r) {
            const float *biases = w.biases.data() + (first + r) * groups;
            // Eight chains of fused multiply-adds side by side, one per lane.
            typename V::Float v[kFloatLanes];
            #pragma GCC unroll 8
            for (size_t lane = 0; lane < kFloatLanes; ++lane)
                v[lane] = V::zeroFloat();
            const float *products = sums + r * rowStride + b * kLanes;
            if (groups % kFloatLanes == 0) {
                for (size_t g = 0; g < groups; g += kFloatLanes)
                    #pragma GCC unroll 8
                    for (size_t lane = 0; lane < kFloatLanes; ++lane)
                        v[lane] = V::fusedMultiplyAdd(V::splat(biases[g + lane]),
                                                      V::loadUnaligned(inputSums + (g + lane) * kLanes), v[lane]);
                #pragma GCC unroll 8
                for (size_t lane = 0; lane < kFloatLanes; ++lane)
                    v[lane] = V::add(V::loadFloat(products + lane * laneStride), v[lane]);
            } else {
                for (size_t g = 0; g < groups; ++g)
                    v[g % kFloatLanes] = V::fusedMultiplyAdd(V::splat(biases[g]), V::loadUnaligned(inputSums + g * kLanes),
                                                             v[g % kFloatLanes]);
                for (size_t lane = 0; lane < kFloatLanes && lane < groups; ++lane)
                    v[lane] = V::add(V::loadFloat(products + lane * laneStride), v[lane]);
            }
            for (size_t l = 0; l < 4; ++l)
                v[l] = V::add(v[l], v[l + 4]);
            V::store(out[r], V::add(V::add(v[0], v[2]), V::add(v[1], v[3])));
        }
        for (size_t i = 0; i < kLanes && (block + b) * kLanes + i < x.count; ++i) {
            float *target = y + ((block + b) * kLanes + i) * yStride + row;
            for (size_t r = 0; r < rowCount; ++r)
                target[r] = out[r][i];
        }
    }
}

// Each instruction set's tiles and column finish, compiled for it.
#define QUILLORA_PROMPT_KERNEL(Name, LanesType, isa)                                                                   \
    struct Name {                                                                                                      \
        using Lanes = LanesType;                                                                                       \
        template <size_t Rows, size_t Blocks>                                                                          \
        __attribute__((target(isa), flatten)) static void group(const UnpackedRows &w, size_t first,                   \
                                                                const InterleavedActivations &x, size_t block,        \
                                                                size_t g, float *sums, size_t rowStride)              \
        {                                                                                                              \
            groupTile<LanesType, Rows, Blocks>(w, first, x, block, g, sums, rowStride);                                \
        }                                                                                                              \
        __attribute__((target(isa), flatten)) static void finish(                                                      \
            const UnpackedRows &w, size_t first, size_t rowCount, const InterleavedActivations &x, size_t block,       \
            size_t blocks, const float *sums, size_t laneStride, size_t rowStride, float *y, size_t yStride,           \
            size_t row)                                                                                                \
        {                                                                                                              \
            finishColumn<LanesType>(w, first, rowCount, x, block, blocks, sums, laneStride, rowStride, y, yStride,     \
                                    row);                                                                              \
        }                                                                                                              \
    }

QUILLORA_PROMPT_KERNEL(Avx2Kernel, Avx2Lanes, QUILLORA_TARGET_AVX2);
QUILLORA_PROMPT_KERNEL(AvxVnniKernel, AvxVnniLanes, QUILLORA_TARGET_AVXVNNI);
QUILLORA_PROMPT_KERNEL(VnniKernel, VnniLanes, QUILLORA_TARGET_VNNI);

// A kernel's tiles of at most `Rows` × `Blocks`, the smaller ones for the
// edges of a chunk, indexed by (rows - 1) · Blocks + blocks - 1.
template <typename Kernel, size_t Rows, size_t Blocks>
struct Tiles {
    static constexpr size_t kRows = Rows, kBlocks = Blocks, kLanes = Kernel::Lanes::kLanes;
    using Group = void (*)(const UnpackedRows &, size_t, const InterleavedActivations &, size_t, size_t, float *,
                           size_t);

    template <size_t... I>
    static constexpr std::array<Group, sizeof...(I)> table(std::index_sequence<I...>)
    {
        return {&Kernel::template group<I / Blocks + 1, I % Blocks + 1>...};
    }
    static constexpr auto groups = table(std::make_index_sequence<Rows * Blocks>());

    static Group tile(size_t rows, size_t blocks) { return groups[(rows - 1) * Blocks + blocks - 1]; }
    static constexpr auto finish = &Kernel::finish;
};

// AVX2 has 16 vector registers: 3 × 3 dot accumulators, three input vectors,
// a broadcast code and a product. AVX-VNNI needs no product register. AVX-512
// has 32: 4 × 4 accumulators, four inputs and a code.
using Avx2Tiles = Tiles<Avx2Kernel, 3, 3>;
using AvxVnniTiles = Tiles<AvxVnniKernel, 3, 3>;
using VnniTiles = Tiles<VnniKernel, 4, 4>;

// Chunk by chunk of rows and column by column of blocks, group by group: every
// tile of a chunk reads the same group of the column's inputs, just read by
// the tile before it.
template <typename Table>
void runTiles(const UnpackedRows &rows, const InterleavedActivations &x, float *y, size_t yStride, size_t rowBegin,
              size_t rowEnd)
{
    const size_t rowStride = Table::kBlocks * Table::kLanes, laneStride = kChunkRows * rowStride;
    thread_local CacheLineVector<float> sums;
    sums.resize(kFloatLanes * laneStride);
    for (size_t chunk = rowBegin; chunk < rowEnd; chunk += kChunkRows) {
        const size_t chunkRows = std::min(kChunkRows, rowEnd - chunk), first = chunk - rowBegin;
        for (size_t block = 0; block < x.blocks(); block += Table::kBlocks) {
            const size_t tileBlocks = std::min(Table::kBlocks, x.blocks() - block);
            for (size_t g = 0; g < rows.groups; ++g) {
                float *laneSums = sums.data() + g % kFloatLanes * laneStride;
                for (size_t r = 0; r < chunkRows; r += Table::kRows)
                    Table::tile(std::min(Table::kRows, chunkRows - r), tileBlocks)(rows, first + r, x, block, g,
                                                                                  laneSums + r * rowStride, rowStride);
            }
            Table::finish(rows, first, chunkRows, x, block, tileBlocks, sums.data(), laneStride, rowStride, y,
                          yStride, chunk);
        }
    }
}

} // namespace

void interleaveBlock(const QuantizedActivations *inputs, InterleavedActivations &out, size_t block)
{
    const size_t lanes = out.lanes(), half = out.cols / 2, groups = out.groups();
    int32_t *words = out.words.data() + block * half * lanes;
    float *steps = out.steps.data() + block * groups * lanes;
    float *sums = out.sums.data() + block * groups * lanes;
    for (size_t lane = 0; lane < lanes; ++lane) {
        const size_t input = block * lanes + lane;
        if (input >= out.count) {
            for (size_t p = 0; p < half; ++p)
                words[p * lanes + lane] = 0;
            for (size_t g = 0; g < groups; ++g)
                steps[g * lanes + lane] = sums[g * lanes + lane] = 0.0f;
            continue;
        }
        const QuantizedActivations &x = inputs[input];
        for (size_t p = 0; p < half; ++p) {
            const size_t even = x.slot(2 * p), odd = x.slot(2 * p + 1);
            const int32_t evenValue = 256 * int32_t(x.high[even]) + int32_t(x.low[even]);
            const int32_t oddValue = 256 * int32_t(x.high[odd]) + int32_t(x.low[odd]);
            words[p * lanes + lane] = int32_t(uint32_t(uint16_t(evenValue)) | uint32_t(uint16_t(oddValue)) << 16);
        }
        for (size_t g = 0; g < groups; ++g) {
            steps[g * lanes + lane] = x.steps[g];
            sums[g * lanes + lane] = x.sums[g];
        }
    }
}

void quantizeBlock(const float *x, size_t stride, InterleavedActivations &out, size_t block)
{
    const size_t lanes = out.lanes(), groups = out.groups(), groupSize = size_t(out.groupSize);
    int32_t *words = out.words.data() + block * (out.cols / 2) * lanes;
    float *steps = out.steps.data() + block * groups * lanes;
    float *sums = out.sums.data() + block * groups * lanes;
    thread_local std::vector<int32_t> rounded;
    rounded.resize(groupSize);
    for (size_t lane = 0; lane < lanes; ++lane) {
        const size_t input = block * lanes + lane;
        for (size_t g = 0; g < groups; ++g) {
            float &step = steps[g * lanes + lane], &sum = sums[g * lanes + lane];
            if (input < out.count) {
                step = roundGroup(x + input * stride + g * groupSize, groupSize, rounded.data(), sum, out.bits);
            } else {
                std::fill(rounded.begin(), rounded.end(), 0);
                step = sum = 0.0f;
            }
            int32_t *pairs = words + g * groupSize / 2 * lanes + lane;
            for (size_t p = 0; p < groupSize / 2; ++p)
                pairs[p * lanes] = int32_t(uint32_t(uint16_t(rounded[2 * p])) | uint32_t(uint16_t(rounded[2 * p + 1])) << 16);
        }
    }
}

void matMulRows(const QuantizedMatrix &matrix, const InterleavedActivations &x, float *y, size_t yStride,
                size_t rowBegin, size_t rowEnd)
{
    // Unpacked once for every column of blocks, which all read them from L2.
    thread_local UnpackedRows rows;
    unpackRows(matrix, rowBegin, rowEnd - rowBegin, rows);
    switch (x.kernel) {
    case PromptKernel::Avx512Vnni:
        return runTiles<VnniTiles>(rows, x, y, yStride, rowBegin, rowEnd);
    case PromptKernel::AvxVnni:
        return runTiles<AvxVnniTiles>(rows, x, y, yStride, rowBegin, rowEnd);
    default:
        return runTiles<Avx2Tiles>(rows, x, y, yStride, rowBegin, rowEnd);
    }
}

} // namespace quillora::prompt
