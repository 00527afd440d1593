#include "llm/promptkernels.h"

#include "llm/int8rowkernels.h"
#include "llm/kerneltargets.h"

#include <ml/dtype.h>

#include <algorithm>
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

// A pass's inputs (all its blocks, interleaved) should stay in L2 while every
// row of a task runs over them.
constexpr size_t kPassBytes = size_t(512) << 10;

// The weight rows of one prompt task in the kernels' form: each byte of codes
// (two columns) as a pair of 16-bit values, and the groups' factors as floats.
struct UnpackedRows {
    CacheLineVector<int32_t> pairs; // [row][cols / 2]
    std::vector<float> scales;      // [row][group]
    std::vector<float> biases;      // [row][group]
    size_t pairsPerRow = 0;
    size_t groups = 0;
};

__attribute__((target(QUILLORA_TARGET_AVX2))) void unpackRows(const QuantizedMatrix &matrix, size_t first, size_t count,
                                                       UnpackedRows &out)
{
    out.pairsPerRow = matrix.cols / 2;
    out.groups = matrix.groupsPerRow();
    out.pairs.resize(count * out.pairsPerRow);
    out.scales.resize(count * out.groups);
    out.biases.resize(count * out.groups);
    const __m256i lowNibble = _mm256_set1_epi32(0x0f), highNibble = _mm256_set1_epi32(0xf0);
    for (size_t r = 0; r < count; ++r) {
        const auto *codes = reinterpret_cast<const uint8_t *>(matrix.words + (first + r) * matrix.wordsPerRow());
        int32_t *pairs = out.pairs.data() + r * out.pairsPerRow;
        for (size_t p = 0; p < out.pairsPerRow; p += 8) {
            const __m256i bytes = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(codes + p)));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(pairs + p),
                                _mm256_or_si256(_mm256_and_si256(bytes, lowNibble),
                                                _mm256_slli_epi32(_mm256_and_si256(bytes, highNibble), 12)));
        }
    }
    // The rows' factors are contiguous: widened in one call each.
    const size_t offset = first * out.groups * ml::dtypeSize(matrix.scaleType);
    ml::toFloat(static_cast<const char *>(matrix.scales) + offset, matrix.scaleType, out.scales.data(),
                count * out.groups);
    ml::toFloat(static_cast<const char *>(matrix.biases) + offset, matrix.scaleType, out.biases.data(),
                count * out.groups);
}

// The vector operations a tile needs, for eight lanes (AVX2: a 16-bit
// multiply-add, then an add) and sixteen (AVX-512 VNNI: one instruction).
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
    __attribute__((target(QUILLORA_TARGET_VNNI))) static Float toFloat(Int v) { return _mm512_cvtepi32_ps(v); }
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

// `Rows` weight rows times `Blocks` blocks of inputs. Per pair of columns each
// input vector is loaded once for all rows and each broadcast pair of codes
// once for all blocks; a group's dot is exact in 32 bits (codes ≤ 15, |x| ≤
// 32639) before the float steps, which follow the one-input kernels' order
// with lane l of the float vectors being input l.
template <typename V, size_t Rows, size_t Blocks>
inline void tile(const UnpackedRows &w, size_t first, const InterleavedActivations &x,
                                                size_t block, float *y, size_t yStride, size_t row)
{
    constexpr size_t kLanes = V::kLanes;
    const size_t groups = w.groups;
    const size_t pairsPerGroup = size_t(x.groupSize) / 2;
    const size_t blockStride = w.pairsPerRow * kLanes;
    const size_t factorStride = groups * kLanes;
    alignas(64) float products[Rows][Blocks][kFloatLanes][kLanes] = {};
    for (size_t g = 0; g < groups; ++g) {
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
        const size_t lane = g % kFloatLanes;
        #pragma GCC unroll 8
        for (size_t r = 0; r < Rows; ++r)
            #pragma GCC unroll 8
            for (size_t b = 0; b < Blocks; ++b) {
                const typename V::Float scaled = V::multiply(
                    V::splat(w.scales[(first + r) * groups + g]),
                    V::loadUnaligned(x.steps.data() + (block + b) * factorStride + g * kLanes));
                float *product = products[r][b][lane];
                V::store(product, V::fusedMultiplyAdd(V::toFloat(dot[r][b]), scaled, V::loadFloat(product)));
            }
    }
    // The bias terms lane by lane, each lane's accumulators in registers.
    for (size_t lane = 0; lane < kFloatLanes; ++lane) {
        typename V::Float bias[Rows][Blocks];
        #pragma GCC unroll 8
        for (size_t r = 0; r < Rows; ++r)
            #pragma GCC unroll 8
            for (size_t b = 0; b < Blocks; ++b)
                bias[r][b] = V::zeroFloat();
        for (size_t g = lane; g < groups; g += kFloatLanes)
            #pragma GCC unroll 8
            for (size_t r = 0; r < Rows; ++r)
                #pragma GCC unroll 8
                for (size_t b = 0; b < Blocks; ++b)
                    bias[r][b] = V::fusedMultiplyAdd(
                        V::splat(w.biases[(first + r) * groups + g]),
                        V::loadUnaligned(x.sums.data() + (block + b) * factorStride + g * kLanes), bias[r][b]);
        #pragma GCC unroll 8
        for (size_t r = 0; r < Rows; ++r)
            #pragma GCC unroll 8
            for (size_t b = 0; b < Blocks; ++b)
                V::store(products[r][b][lane], V::add(V::loadFloat(products[r][b][lane]), bias[r][b]));
    }
    for (size_t r = 0; r < Rows; ++r)
        for (size_t b = 0; b < Blocks; ++b) {
            typename V::Float v[kFloatLanes];
            for (size_t l = 0; l < kFloatLanes; ++l)
                v[l] = V::loadFloat(products[r][b][l]);
            for (size_t l = 0; l < 4; ++l)
                v[l] = V::add(v[l], v[l + 4]);
            alignas(64) float out[kLanes];
            V::store(out, V::add(V::add(v[0], v[2]), V::add(v[1], v[3])));
            for (size_t i = 0; i < kLanes; ++i) {
                const size_t input = (block + b) * kLanes + i;
                if (input < x.count)
                    y[input * yStride + row + r] = out[i];
            }
        }
}

template <size_t Rows, size_t Blocks>
__attribute__((target(QUILLORA_TARGET_AVX2), flatten)) void tileAvx2(const UnpackedRows &w, size_t first,
                                                     const InterleavedActivations &x, size_t block, float *y,
                                                     size_t yStride, size_t row)
{
    tile<Avx2Lanes, Rows, Blocks>(w, first, x, block, y, yStride, row);
}

template <size_t Rows, size_t Blocks>
__attribute__((target(QUILLORA_TARGET_VNNI), flatten)) void tileVnni(const UnpackedRows &w, size_t first,
                                                     const InterleavedActivations &x, size_t block, float *y,
                                                     size_t yStride, size_t row)
{
    tile<VnniLanes, Rows, Blocks>(w, first, x, block, y, yStride, row);
}

using Tile = void (*)(const UnpackedRows &, size_t, const InterleavedActivations &, size_t, float *, size_t, size_t);

// Each kernel's tiles by [rows - 1][blocks - 1]. AVX2 has 16 vector registers:
// 3 × 3 dot accumulators, three input vectors, a broadcast code and a product.
// AVX-512 has 32: 4 × 4 accumulators, four inputs and a code.
struct Avx2Tiles {
    static constexpr size_t kRows = 3, kBlocks = 3;
    static constexpr Tile tiles[kRows][kBlocks] = {{tileAvx2<1, 1>, tileAvx2<1, 2>, tileAvx2<1, 3>},
                                                   {tileAvx2<2, 1>, tileAvx2<2, 2>, tileAvx2<2, 3>},
                                                   {tileAvx2<3, 1>, tileAvx2<3, 2>, tileAvx2<3, 3>}};
};
struct VnniTiles {
    static constexpr size_t kRows = 4, kBlocks = 4;
    static constexpr Tile tiles[kRows][kBlocks] = {
        {tileVnni<1, 1>, tileVnni<1, 2>, tileVnni<1, 3>, tileVnni<1, 4>},
        {tileVnni<2, 1>, tileVnni<2, 2>, tileVnni<2, 3>, tileVnni<2, 4>},
        {tileVnni<3, 1>, tileVnni<3, 2>, tileVnni<3, 3>, tileVnni<3, 4>},
        {tileVnni<4, 1>, tileVnni<4, 2>, tileVnni<4, 3>, tileVnni<4, 4>}};
};

template <typename Table>
void runTiles(const UnpackedRows &rows, const InterleavedActivations &x, float *y,
              size_t yStride, size_t rowBegin, size_t rowEnd)
{
    const size_t blocks = x.blocks(), blockBytes = x.cols / 2 * x.lanes() * sizeof(int32_t);
    const size_t blocksPerPass =
        std::max(Table::kBlocks, kPassBytes / blockBytes / Table::kBlocks * Table::kBlocks);
    for (size_t pass = 0; pass < blocks; pass += blocksPerPass) {
        const size_t passEnd = std::min(blocks, pass + blocksPerPass);
        for (size_t r = rowBegin; r < rowEnd; r += Table::kRows) {
            const size_t tileRows = std::min(Table::kRows, rowEnd - r);
            for (size_t b = pass; b < passEnd; b += Table::kBlocks) {
                const size_t tileBlocks = std::min(Table::kBlocks, passEnd - b);
                Table::tiles[tileRows - 1][tileBlocks - 1](rows, r - rowBegin, x, b, y, yStride, r);
            }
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
                step = roundGroup(x + input * stride + g * groupSize, groupSize, rounded.data(), sum);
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
    // Unpacked once for every pass: a task's rows stay in L2 beside one pass's inputs.
    thread_local UnpackedRows rows;
    unpackRows(matrix, rowBegin, rowEnd - rowBegin, rows);
    if (x.kernel == PromptKernel::Vnni)
        runTiles<VnniTiles>(rows, x, y, yStride, rowBegin, rowEnd);
    else
        runTiles<Avx2Tiles>(rows, x, y, yStride, rowBegin, rowEnd);
}

} // namespace quillora::prompt
