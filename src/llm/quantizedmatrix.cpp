#include "llm/quantizedmatrix.h"

#include "llm/amxpromptkernel.h"

#include <ml/kernels/isa.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>

namespace quillora {

namespace {

// The int8 layout interleaves inputs in runs of this many: one 32-byte load of
// packed 4-bit codes.
constexpr size_t kRun = 64;
static_assert(QuantizedActivations::slot(kRun + 3) == kRun + kRun / 2 + 1, "slot() lays out runs of kRun");
// The largest rounded input, 127 · 256 + 127: the most whose high byte fits int8.
constexpr long kLargestRounded = 32639;
// How far ahead of the codes being multiplied the kernels prefetch.
constexpr size_t kPrefetchBytes = 2048;

float scalarAt(const void *values, ml::DType type, size_t index)
{
    switch (type) {
    case ml::DType::F16:
        return ml::halfToFloat(static_cast<const uint16_t *>(values)[index]);
    case ml::DType::BF16:
        return ml::bf16ToFloat(static_cast<const uint16_t *>(values)[index]);
    default:
        return static_cast<const float *>(values)[index];
    }
}

const uint8_t *rowCodes(const QuantizedMatrix &matrix, size_t row)
{
    return reinterpret_cast<const uint8_t *>(matrix.words + row * matrix.wordsPerRow());
}

void matVecInt8Scalar(const QuantizedMatrix &matrix, const QuantizedActivations &x, float *y, size_t rowBegin,
                      size_t rowEnd)
{
    const size_t groups = matrix.groupsPerRow();
    const size_t runsPerGroup = size_t(matrix.groupSize) / kRun;
    for (size_t r = rowBegin; r < rowEnd; ++r) {
        const uint8_t *codes = rowCodes(matrix, r);
        float sum = 0.0f;
        for (size_t g = 0; g < groups; ++g) {
            int32_t highDot = 0, lowDot = 0;
            for (size_t run = g * runsPerGroup; run < (g + 1) * runsPerGroup; ++run) {
                const uint8_t *bytes = codes + run * (kRun / 2);
                const int8_t *high = x.high.data() + run * kRun;
                const int8_t *low = x.low.data() + run * kRun;
                for (size_t b = 0; b < kRun / 2; ++b) {
                    const int32_t even = bytes[b] & 0x0f, odd = bytes[b] >> 4;
                    highDot += even * high[b] + odd * high[kRun / 2 + b];
                    lowDot += even * low[b] + odd * low[kRun / 2 + b];
                }
            }
            const int32_t dot = highDot * 256 + lowDot;
            sum += matrix.scale(r, g) * x.steps[g] * float(dot) + matrix.bias(r, g) * x.sums[g];
        }
        y[r] = sum;
    }
}

__attribute__((target("avx2,fma,f16c"))) inline __m256 widen8Values(const void *values, ml::DType type, size_t index)
{
    const auto *halves = static_cast<const uint16_t *>(values) + index;
    if (type == ml::DType::F16)
        return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(halves)));
    if (type == ml::DType::BF16)
        return _mm256_castsi256_ps(
            _mm256_slli_epi32(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(halves))), 16));
    return _mm256_loadu_ps(static_cast<const float *>(values) + index);
}

// Decoding waits on the loads of packed codes (measured: twice the single-thread
// rate with this): each block of eight groups asks for one block's worth of
// codes (256 bytes at group size 64) 2 KiB ahead.
inline void prefetchCodes(const uint8_t *nextBlock)
{
    for (size_t line = 0; line < 4; ++line)
        _mm_prefetch(reinterpret_cast<const char *>(nextBlock + kPrefetchBytes + line * 64), _MM_HINT_T0);
}

__attribute__((target("avx2,fma,f16c"))) inline float horizontalSum(__m256 v)
{
    __m128 half = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    half = _mm_add_ps(half, _mm_movehl_ps(half, half));
    half = _mm_add_ss(half, _mm_movehdup_ps(half));
    return _mm_cvtss_f32(half);
}

// The per-group factors of one row for groups [g, g + 8): scale·step into
// `scaled`, and bias·Σx added to `biasSum`.
__attribute__((target("avx2,fma,f16c"))) inline void groupFactors8(const QuantizedMatrix &matrix,
                                                                   const QuantizedActivations &x, size_t row,
                                                                   size_t g, float *scaled, __m256 &biasSum)
{
    const size_t index = row * matrix.groupsPerRow() + g;
    _mm256_store_ps(scaled, _mm256_mul_ps(widen8Values(matrix.scales, matrix.scaleType, index),
                                          _mm256_loadu_ps(x.steps.data() + g)));
    biasSum = _mm256_fmadd_ps(widen8Values(matrix.biases, matrix.scaleType, index),
                              _mm256_loadu_ps(x.sums.data() + g), biasSum);
}

// The two planes' dot products joined into the 16-bit inputs' one: high · 256 +
// low, exact in 32 bits (each lane sums at most 8 · 15 · 128 per run and plane).
__attribute__((target("avx2"))) inline __m256i joinPlanes(__m256i highDot, __m256i lowDot)
{
    return _mm256_add_epi32(_mm256_slli_epi32(highDot, 8), lowDot);
}

template <typename Pointer> inline const __m256i *vectorAt(Pointer p)
{
    return reinterpret_cast<const __m256i *>(p);
}

// Codes ≤ 15 and |x| ≤ 128: each 16-bit pair sum stays below 2·2·15·128.
__attribute__((target("avx2,fma,f16c"))) inline __m256i planeDotAvx2(__m256i low, __m256i high, const int8_t *plane)
{
    const __m256i pairs = _mm256_add_epi16(_mm256_maddubs_epi16(low, _mm256_loadu_si256(vectorAt(plane))),
                                           _mm256_maddubs_epi16(high, _mm256_loadu_si256(vectorAt(plane + 32))));
    return _mm256_madd_epi16(pairs, _mm256_set1_epi16(1));
}

__attribute__((target("avx2,fma,f16c"))) inline __m256i groupDotAvx2(const uint8_t *codes,
                                                                     const QuantizedActivations &x, size_t runBegin,
                                                                     size_t runEnd)
{
    const __m256i lowNibbles = _mm256_set1_epi8(0x0f);
    __m256i highDot = _mm256_setzero_si256(), lowDot = _mm256_setzero_si256();
    for (size_t run = runBegin; run < runEnd; ++run) {
        const __m256i packed = _mm256_loadu_si256(vectorAt(codes + run * 32));
        const __m256i low = _mm256_and_si256(packed, lowNibbles);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(packed, 4), lowNibbles);
        highDot = _mm256_add_epi32(highDot, planeDotAvx2(low, high, x.high.data() + run * kRun));
        lowDot = _mm256_add_epi32(lowDot, planeDotAvx2(low, high, x.low.data() + run * kRun));
    }
    return joinPlanes(highDot, lowDot);
}

// AVX-512 VNNI multiplies unsigned codes by signed activations and accumulates
// into 32 bits in one instruction.
__attribute__((target("avx2,fma,f16c,avx512vl,avx512vnni"), always_inline)) inline __m256i
planeDotVnni(__m256i dot, __m256i low, __m256i high, const int8_t *plane)
{
    dot = _mm256_dpbusd_epi32(dot, low, _mm256_loadu_si256(vectorAt(plane)));
    return _mm256_dpbusd_epi32(dot, high, _mm256_loadu_si256(vectorAt(plane + 32)));
}

__attribute__((target("avx2,fma,f16c,avx512vl,avx512vnni"))) inline __m256i
groupDotVnni(const uint8_t *codes, const QuantizedActivations &x, size_t runBegin, size_t runEnd)
{
    const __m256i lowNibbles = _mm256_set1_epi8(0x0f);
    __m256i highDot = _mm256_setzero_si256(), lowDot = _mm256_setzero_si256();
    for (size_t run = runBegin; run < runEnd; ++run) {
        const __m256i packed = _mm256_loadu_si256(vectorAt(codes + run * 32));
        const __m256i low = _mm256_and_si256(packed, lowNibbles);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(packed, 4), lowNibbles);
        highDot = planeDotVnni(highDot, low, high, x.high.data() + run * kRun);
        lowDot = planeDotVnni(lowDot, low, high, x.low.data() + run * kRun);
    }
    return joinPlanes(highDot, lowDot);
}

__attribute__((target("avx2,fma,f16c"))) void matVecInt8Avx2(const QuantizedMatrix &matrix,
                                                             const QuantizedActivations &x, float *y,
                                                             size_t rowBegin, size_t rowEnd)
{
    const size_t groups = matrix.groupsPerRow();
    const size_t runs = size_t(matrix.groupSize) / kRun;
    alignas(32) float scaled[8];
    for (size_t r = rowBegin; r < rowEnd; ++r) {
        const uint8_t *codes = rowCodes(matrix, r);
        __m256 acc = _mm256_setzero_ps(), biasSum = _mm256_setzero_ps();
        float tail = 0.0f;
        size_t g = 0;
        for (; g + 8 <= groups; g += 8) {
            prefetchCodes(codes + (g + 8) * runs * 32);
            groupFactors8(matrix, x, r, g, scaled, biasSum);
            for (size_t k = 0; k < 8; ++k)
                acc = _mm256_fmadd_ps(_mm256_cvtepi32_ps(groupDotAvx2(codes, x, (g + k) * runs,
                                                                      (g + k + 1) * runs)),
                                      _mm256_set1_ps(scaled[k]), acc);
        }
        for (; g < groups; ++g) {
            const __m256i dot = groupDotAvx2(codes, x, g * runs, (g + 1) * runs);
            acc = _mm256_fmadd_ps(_mm256_cvtepi32_ps(dot), _mm256_set1_ps(matrix.scale(r, g) * x.steps[g]), acc);
            tail += matrix.bias(r, g) * x.sums[g];
        }
        y[r] = horizontalSum(_mm256_add_ps(acc, biasSum)) + tail;
    }
}

// The totals of eight groups' dot vectors, group k in lane k (exact).
__attribute__((target("avx2"))) inline __m256i groupTotals8(const __m256i (&dots)[8])
{
    const __m256i low = _mm256_hadd_epi32(_mm256_hadd_epi32(dots[0], dots[1]), _mm256_hadd_epi32(dots[2], dots[3]));
    const __m256i high = _mm256_hadd_epi32(_mm256_hadd_epi32(dots[4], dots[5]), _mm256_hadd_epi32(dots[6], dots[7]));
    return _mm256_add_epi32(_mm256_permute2x128_si256(low, high, 0x20), _mm256_permute2x128_si256(low, high, 0x31));
}

// The float steps of the VNNI kernels, which the prompt kernel repeats per input
// so a token's result never depends on its chunk: lane l of two accumulators
// takes the groups g ≡ l (mod 8) in order, one the group's exact integer dot
// times scale·step, the other bias·Σx, each by one fused multiply-add; the
// output is the lanes' sum of both in horizontalSum's order.
__attribute__((target("avx2,fma,f16c,avx512vl,avx512vnni"))) void
matVecInt8Vnni(const QuantizedMatrix &matrix, const QuantizedActivations &x, float *y, size_t rowBegin,
               size_t rowEnd)
{
    const size_t groups = matrix.groupsPerRow();
    const size_t runs = size_t(matrix.groupSize) / kRun;
    for (size_t r = rowBegin; r < rowEnd; ++r) {
        const uint8_t *codes = rowCodes(matrix, r);
        __m256 acc = _mm256_setzero_ps(), biasSum = _mm256_setzero_ps();
        __m256i dots[8];
        size_t g = 0;
        for (; g + 8 <= groups; g += 8) {
            prefetchCodes(codes + (g + 8) * runs * 32);
            for (size_t k = 0; k < 8; ++k)
                dots[k] = groupDotVnni(codes, x, (g + k) * runs, (g + k + 1) * runs);
            const size_t index = r * groups + g;
            const __m256 scaled = _mm256_mul_ps(widen8Values(matrix.scales, matrix.scaleType, index),
                                                _mm256_loadu_ps(x.steps.data() + g));
            acc = _mm256_fmadd_ps(_mm256_cvtepi32_ps(groupTotals8(dots)), scaled, acc);
            biasSum = _mm256_fmadd_ps(widen8Values(matrix.biases, matrix.scaleType, index),
                                      _mm256_loadu_ps(x.sums.data() + g), biasSum);
        }
        if (g < groups) {
            // The last groups in the first lanes; the others add 0 · 0.
            alignas(32) float scaled[8] = {}, biases[8] = {}, sums[8] = {};
            for (size_t k = 0; k < 8; ++k) {
                dots[k] = _mm256_setzero_si256();
                if (g + k >= groups)
                    continue;
                dots[k] = groupDotVnni(codes, x, (g + k) * runs, (g + k + 1) * runs);
                scaled[k] = matrix.scale(r, g + k) * x.steps[g + k];
                biases[k] = matrix.bias(r, g + k);
                sums[k] = x.sums[g + k];
            }
            acc = _mm256_fmadd_ps(_mm256_cvtepi32_ps(groupTotals8(dots)), _mm256_load_ps(scaled), acc);
            biasSum = _mm256_fmadd_ps(_mm256_load_ps(biases), _mm256_load_ps(sums), biasSum);
        }
        y[r] = horizontalSum(_mm256_add_ps(acc, biasSum));
    }
}

// The weight rows of one prompt task in the prompt kernel's form: each byte of
// codes (two columns) as a pair of 16-bit values, and the groups' factors as floats.
struct UnpackedRows {
    std::vector<int32_t> pairs; // [row][cols / 2]
    std::vector<float> scales;  // [row][group]
    std::vector<float> biases;  // [row][group]
    size_t pairsPerRow = 0;
    size_t groups = 0;
};

__attribute__((target("avx2"))) void unpackRows(const QuantizedMatrix &matrix, size_t row, size_t count,
                                                UnpackedRows &out)
{
    out.pairsPerRow = matrix.cols / 2;
    out.groups = matrix.groupsPerRow();
    out.pairs.resize(count * out.pairsPerRow);
    out.scales.resize(count * out.groups);
    out.biases.resize(count * out.groups);
    const __m256i lowNibble = _mm256_set1_epi32(0x0f), highNibble = _mm256_set1_epi32(0xf0);
    for (size_t r = 0; r < count; ++r) {
        const uint8_t *codes = rowCodes(matrix, row + r);
        int32_t *pairs = out.pairs.data() + r * out.pairsPerRow;
        for (size_t p = 0; p < out.pairsPerRow; p += 8) {
            const __m256i bytes = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(codes + p)));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(pairs + p),
                                _mm256_or_si256(_mm256_and_si256(bytes, lowNibble),
                                                _mm256_slli_epi32(_mm256_and_si256(bytes, highNibble), 12)));
        }
        for (size_t g = 0; g < out.groups; ++g) {
            out.scales[r * out.groups + g] = matrix.scale(row + r, g);
            out.biases[r * out.groups + g] = matrix.bias(row + r, g);
        }
    }
}

// Inputs per block of the Vnni prompt kernel.
constexpr size_t kLanes = 8;

// `Rows` weight rows times `Blocks` blocks of eight inputs. Per pair of columns
// each input vector is loaded once for all rows and each broadcast code pair
// once for all blocks, and a 16-bit multiply-add (codes ≤ 15, |x| ≤ 32639)
// sums a whole group exactly in 32 bits before the float steps. Lane l of the
// float accumulators is input l; their index (g mod 8) is matVecInt8Vnni's lane.
template <size_t Rows, size_t Blocks>
__attribute__((target("avx2,fma,f16c,avx512vl,avx512vnni"))) void
promptTileVnni(const UnpackedRows &w, size_t first, const InterleavedActivations &x, size_t block, float *y,
               size_t yStride, size_t row)
{
    const size_t groups = w.groups;
    const size_t pairsPerGroup = size_t(x.groupSize) / 2;
    const size_t blockStride = w.pairsPerRow * kLanes;
    alignas(32) float products[Rows][Blocks][8][kLanes] = {};
    alignas(32) float biasTerms[Rows][Blocks][8][kLanes] = {};
    for (size_t g = 0; g < groups; ++g) {
        __m256i dot[Rows][Blocks];
        #pragma GCC unroll 4
        for (size_t r = 0; r < Rows; ++r)
            #pragma GCC unroll 4
            for (size_t b = 0; b < Blocks; ++b)
                dot[r][b] = _mm256_setzero_si256();
        const int32_t *inputs = x.words.data() + block * blockStride + g * pairsPerGroup * kLanes;
        const int32_t *codes = w.pairs.data() + first * w.pairsPerRow + g * pairsPerGroup;
        for (size_t p = 0; p < pairsPerGroup; ++p) {
            __m256i input[Blocks];
            #pragma GCC unroll 4
            for (size_t b = 0; b < Blocks; ++b)
                input[b] = _mm256_loadu_si256(vectorAt(inputs + b * blockStride + p * kLanes));
            #pragma GCC unroll 4
            for (size_t r = 0; r < Rows; ++r) {
                const __m256i code = _mm256_set1_epi32(codes[r * w.pairsPerRow + p]);
                #pragma GCC unroll 4
                for (size_t b = 0; b < Blocks; ++b)
                    dot[r][b] = _mm256_dpwssd_epi32(dot[r][b], code, input[b]);
            }
            // Pins each accumulator to one register: without this GCC 12 copies
            // all of them between registers every step (measured: 45 against 63 GMAC/s).
            #pragma GCC unroll 4
            for (size_t r = 0; r < Rows; ++r)
                #pragma GCC unroll 4
                for (size_t b = 0; b < Blocks; ++b)
                    asm("" : "+v"(dot[r][b]));
        }
        const size_t lane = g % 8;
        #pragma GCC unroll 4
        for (size_t r = 0; r < Rows; ++r)
            #pragma GCC unroll 4
            for (size_t b = 0; b < Blocks; ++b) {
                const size_t factors = ((block + b) * groups + g) * kLanes;
                const __m256 scaled = _mm256_mul_ps(_mm256_set1_ps(w.scales[(first + r) * groups + g]),
                                                    _mm256_loadu_ps(x.steps.data() + factors));
                float *product = products[r][b][lane], *biasTerm = biasTerms[r][b][lane];
                _mm256_store_ps(product, _mm256_fmadd_ps(_mm256_cvtepi32_ps(dot[r][b]), scaled,
                                                         _mm256_load_ps(product)));
                _mm256_store_ps(biasTerm, _mm256_fmadd_ps(_mm256_set1_ps(w.biases[(first + r) * groups + g]),
                                                          _mm256_loadu_ps(x.sums.data() + factors),
                                                          _mm256_load_ps(biasTerm)));
            }
    }
    for (size_t r = 0; r < Rows; ++r)
        for (size_t b = 0; b < Blocks; ++b) {
            __m256 lanes[8];
            for (size_t l = 0; l < 8; ++l)
                lanes[l] = _mm256_add_ps(_mm256_load_ps(products[r][b][l]), _mm256_load_ps(biasTerms[r][b][l]));
            for (size_t l = 0; l < 4; ++l)
                lanes[l] = _mm256_add_ps(lanes[l], lanes[l + 4]);
            alignas(32) float out[kLanes];
            _mm256_store_ps(out, _mm256_add_ps(_mm256_add_ps(lanes[0], lanes[2]), _mm256_add_ps(lanes[1], lanes[3])));
            for (size_t i = 0; i < kLanes; ++i) {
                const size_t input = (block + b) * kLanes + i;
                if (input < x.count)
                    y[input * yStride + row + r] = out[i];
            }
        }
}

using PromptTile = void (*)(const UnpackedRows &, size_t, const InterleavedActivations &, size_t, float *, size_t,
                            size_t);

template <size_t Rows> PromptTile promptTile(size_t blocks)
{
    switch (blocks) {
    case 1:
        return promptTileVnni<Rows, 1>;
    case 2:
        return promptTileVnni<Rows, 2>;
    case 3:
        return promptTileVnni<Rows, 3>;
    default:
        return promptTileVnni<Rows, 4>;
    }
}

// Up to four rows and four blocks per tile: 16 dot accumulators, four input
// vectors and a broadcast code fit the 32 vector registers.
constexpr size_t kTileRows = 4;
constexpr size_t kTileBlocks = 4;

PromptTile promptTile(size_t rows, size_t blocks)
{
    switch (rows) {
    case 1:
        return promptTile<1>(blocks);
    case 2:
        return promptTile<2>(blocks);
    case 3:
        return promptTile<3>(blocks);
    default:
        return promptTile<4>(blocks);
    }
}

using Int8Function = void (*)(const QuantizedMatrix &, const QuantizedActivations &, float *, size_t, size_t);

Int8Function int8Function(Int8Kernel kernel)
{
    switch (kernel) {
    case Int8Kernel::AvxVnni:
        return matVecInt8Vnni;
    case Int8Kernel::Avx2:
        return matVecInt8Avx2;
    case Int8Kernel::Scalar:
        break;
    }
    return matVecInt8Scalar;
}

} // namespace

float QuantizedMatrix::scale(size_t row, size_t group) const
{
    return scalarAt(scales, scaleType, row * groupsPerRow() + group);
}

float QuantizedMatrix::bias(size_t row, size_t group) const
{
    return scalarAt(biases, scaleType, row * groupsPerRow() + group);
}

size_t QuantizedMatrix::byteSize() const
{
    return rows * (wordsPerRow() * 4 + 2 * groupsPerRow() * ml::dtypeSize(scaleType));
}

void dequantizeRow(const QuantizedMatrix &matrix, size_t row, float *out)
{
    const uint32_t *words = matrix.words + row * matrix.wordsPerRow();
    const size_t perWord = 32 / size_t(matrix.bits);
    const uint32_t mask = (1u << matrix.bits) - 1u;
    for (size_t g = 0; g < matrix.groupsPerRow(); ++g) {
        const float scale = matrix.scale(row, g);
        const float bias = matrix.bias(row, g);
        for (size_t c = g * size_t(matrix.groupSize); c < (g + 1) * size_t(matrix.groupSize); ++c) {
            const uint32_t code = (words[c / perWord] >> ((c % perWord) * size_t(matrix.bits))) & mask;
            out[c] = scale * float(code) + bias;
        }
    }
}

void dequantizeRows(const QuantizedMatrix &matrix, size_t rowBegin, size_t rowEnd, float *out)
{
    for (size_t r = rowBegin; r < rowEnd; ++r)
        dequantizeRow(matrix, r, out + (r - rowBegin) * matrix.cols);
}

void QuantizedActivations::quantize(const float *x, size_t cols, int groupSizeIn)
{
    groupSize = groupSizeIn;
    const size_t groups = cols / size_t(groupSize);
    high.resize(cols);
    low.resize(cols);
    steps.resize(groups);
    sums.resize(groups);
    for (size_t g = 0; g < groups; ++g) {
        const float *in = x + g * size_t(groupSize);
        float largest = 0.0f;
        for (int i = 0; i < groupSize; ++i)
            largest = std::max(largest, std::fabs(in[i]));
        const float step = largest / float(kLargestRounded);
        const float inverse = step > 0.0f ? 1.0f / step : 0.0f;
        int64_t roundedSum = 0;
        for (size_t run = 0; run < size_t(groupSize) / kRun; ++run) {
            const float *source = in + run * kRun;
            const size_t at = g * size_t(groupSize) + run * kRun;
            for (size_t i = 0; i < kRun; ++i) {
                const long rounded = std::clamp(std::lrint(source[i] * inverse), -kLargestRounded, kLargestRounded);
                // rounded = 256 · h + l with l in [-128, 127], h in [-127, 127]
                const long h = (rounded + 128) >> 8;
                const size_t slot = at + (i % 2) * (kRun / 2) + i / 2;
                high[slot] = int8_t(h);
                low[slot] = int8_t(rounded - h * 256);
                roundedSum += rounded;
            }
        }
        steps[g] = step;
        // The bias multiplies the same rounded inputs the codes do, so the product
        // is exactly that of the dequantised weights with the rounded x.
        sums[g] = step * float(roundedSum);
    }
}

float QuantizedActivations::rounded(size_t c) const
{
    const size_t at = slot(c);
    return steps[c / size_t(groupSize)] * float(256 * int32_t(high[at]) + int32_t(low[at]));
}

void matVecRows(const QuantizedMatrix &matrix, const float *x, float *y, size_t rowBegin, size_t rowEnd)
{
    const size_t perWord = 32 / size_t(matrix.bits);
    const uint32_t mask = (1u << matrix.bits) - 1u;
    for (size_t r = rowBegin; r < rowEnd; ++r) {
        const uint32_t *words = matrix.words + r * matrix.wordsPerRow();
        float sum = 0.0f;
        for (size_t g = 0; g < matrix.groupsPerRow(); ++g) {
            const size_t base = g * size_t(matrix.groupSize);
            float codeDot = 0.0f;
            float inputSum = 0.0f;
            for (size_t i = 0; i < size_t(matrix.groupSize); ++i) {
                const size_t c = base + i;
                const uint32_t code = (words[c / perWord] >> ((c % perWord) * size_t(matrix.bits))) & mask;
                codeDot += float(code) * x[c];
                inputSum += x[c];
            }
            sum += matrix.scale(r, g) * codeDot + matrix.bias(r, g) * inputSum;
        }
        y[r] = sum;
    }
}

bool supportsInt8(const QuantizedMatrix &matrix)
{
    return matrix.bits == 4 && matrix.groupSize % int(kRun) == 0;
}

std::vector<Int8Kernel> availableInt8Kernels()
{
    std::vector<Int8Kernel> kernels{Int8Kernel::Scalar};
    if (ml::cpuHas(ml::Isa::Avx2)) {
        kernels.push_back(Int8Kernel::Avx2);
        if (ml::cpuHas(ml::Isa::Avx512) && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vnni"))
            kernels.push_back(Int8Kernel::AvxVnni);
    }
    return kernels;
}

void matVecRowsInt8(Int8Kernel kernel, const QuantizedMatrix &matrix, const QuantizedActivations &x, float *y,
                    size_t rowBegin, size_t rowEnd)
{
    int8Function(kernel)(matrix, x, y, rowBegin, rowEnd);
}

namespace {

Int8Function fastestInt8Function()
{
    static const Int8Function fastest = int8Function(availableInt8Kernels().back());
    return fastest;
}

// Input blocks per pass over a task's rows: 64 inputs, whose interleaved form
// (128 bytes per column) stays in L2 while every row of the task runs over them.
constexpr size_t kBlocksPerPass = 8;

} // namespace

const std::vector<PromptKernel> &availablePromptKernels()
{
    static const std::vector<PromptKernel> kernels = [] {
        std::vector<PromptKernel> found;
        if (availableInt8Kernels().back() == Int8Kernel::AvxVnni)
            found.push_back(PromptKernel::Vnni);
        if (amx::usable())
            found.push_back(PromptKernel::Amx);
        return found;
    }();
    return kernels;
}

void InterleavedActivations::resize(size_t countIn, size_t colsIn, int groupSizeIn)
{
    resize(countIn, colsIn, groupSizeIn, availablePromptKernels().back());
}

void InterleavedActivations::resize(size_t countIn, size_t colsIn, int groupSizeIn, PromptKernel kernelIn)
{
    kernel = kernelIn;
    count = countIn;
    cols = colsIn;
    groupSize = groupSizeIn;
    words.resize(blocks() * cols / 2 * lanes());
    steps.resize(blocks() * groups() * lanes());
    sums.resize(blocks() * groups() * lanes());
}

void InterleavedActivations::interleaveBlock(const QuantizedActivations *inputs, size_t block)
{
    if (kernel == PromptKernel::Amx) {
        amx::interleaveBlock(inputs, *this, block);
        return;
    }
    const size_t half = cols / 2;
    int32_t *out = words.data() + block * half * kLanes;
    float *outSteps = steps.data() + block * groups() * kLanes;
    float *outSums = sums.data() + block * groups() * kLanes;
    for (size_t lane = 0; lane < kLanes; ++lane) {
        const size_t input = block * kLanes + lane;
        if (input >= count) {
            for (size_t p = 0; p < half; ++p)
                out[p * kLanes + lane] = 0;
            for (size_t g = 0; g < groups(); ++g)
                outSteps[g * kLanes + lane] = outSums[g * kLanes + lane] = 0.0f;
            continue;
        }
        const QuantizedActivations &x = inputs[input];
        for (size_t p = 0; p < half; ++p) {
            const size_t even = QuantizedActivations::slot(2 * p), odd = QuantizedActivations::slot(2 * p + 1);
            const int32_t evenValue = 256 * int32_t(x.high[even]) + int32_t(x.low[even]);
            const int32_t oddValue = 256 * int32_t(x.high[odd]) + int32_t(x.low[odd]);
            out[p * kLanes + lane] = int32_t(uint32_t(uint16_t(evenValue)) | uint32_t(uint16_t(oddValue)) << 16);
        }
        for (size_t g = 0; g < groups(); ++g) {
            outSteps[g * kLanes + lane] = x.steps[g];
            outSums[g * kLanes + lane] = x.sums[g];
        }
    }
}

bool usesInterleavedInputs(size_t count)
{
    return count >= 4 && !availablePromptKernels().empty();
}

void matVecRowsInt8(const QuantizedMatrix &matrix, const QuantizedActivations &x, float *y, size_t rowBegin,
                    size_t rowEnd)
{
    fastestInt8Function()(matrix, x, y, rowBegin, rowEnd);
}

void matMulRowsInt8(const QuantizedMatrix &matrix, const QuantizedActivations *inputs,
                    const InterleavedActivations &interleaved, size_t count, float *y, size_t yStride,
                    size_t rowBegin, size_t rowEnd)
{
    if (!usesInterleavedInputs(count)) {
        for (size_t i = 0; i < count; ++i)
            fastestInt8Function()(matrix, inputs[i], y + i * yStride, rowBegin, rowEnd);
        return;
    }
    if (interleaved.kernel == PromptKernel::Amx) {
        amx::matMulRows(matrix, interleaved, y, yStride, rowBegin, rowEnd);
        return;
    }
    // Unpacked once for every pass: a task's rows (up to 32 × 2 bytes per
    // column) stay in L2 beside one pass's inputs.
    thread_local UnpackedRows rows;
    unpackRows(matrix, rowBegin, rowEnd - rowBegin, rows);
    const size_t blocks = interleaved.blocks();
    for (size_t pass = 0; pass < blocks; pass += kBlocksPerPass) {
        const size_t passEnd = std::min(blocks, pass + kBlocksPerPass);
        for (size_t r = rowBegin; r < rowEnd; r += kTileRows) {
            const size_t tileRows = std::min(kTileRows, rowEnd - r);
            for (size_t b = pass; b < passEnd; b += kTileBlocks) {
                const size_t tileBlocks = std::min(kTileBlocks, passEnd - b);
                promptTile(tileRows, tileBlocks)(rows, r - rowBegin, interleaved, b, y, yStride, r);
            }
        }
    }
}

void matMulRowsInt8(const QuantizedMatrix &matrix, const QuantizedActivations *inputs, size_t count, float *y,
                    size_t yStride, size_t rowBegin, size_t rowEnd)
{
    if (usesInterleavedInputs(count))
        matMulRowsInt8(availablePromptKernels().back(), matrix, inputs, count, y, yStride, rowBegin, rowEnd);
    else
        matMulRowsInt8(matrix, inputs, InterleavedActivations{}, count, y, yStride, rowBegin, rowEnd);
}

void matMulRowsInt8(PromptKernel kernel, const QuantizedMatrix &matrix, const QuantizedActivations *inputs,
                    size_t count, float *y, size_t yStride, size_t rowBegin, size_t rowEnd)
{
    InterleavedActivations interleaved;
    interleaved.resize(count, matrix.cols, matrix.groupSize, kernel);
    for (size_t block = 0; block < interleaved.blocks(); ++block)
        interleaved.interleaveBlock(inputs, block);
    matMulRowsInt8(matrix, inputs, interleaved, count, y, yStride, rowBegin, rowEnd);
}

} // namespace quillora
