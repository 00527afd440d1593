/*
 * Looks up element types in one table and widens or narrows floating-point elements. toFloat picks
 * the conversion by type. The array forms for halves use eight-wide F16C code when the CPU has it,
 * and otherwise loop over the scalar forms, which also finish the tail of a wide run.
 */
#include "ml/dtype.h"

#include <cpuid.h>
#include <immintrin.h>

namespace quillora::ml {

namespace {

struct DTypeInfo {
    DType type;
    std::string_view name;
    size_t size;
};

// The three lookups scan this table; a type without a row would get size 0 and the name "?".
constexpr DTypeInfo kDTypes[] = {
    {DType::F32, "F32", 4}, {DType::F16, "F16", 2}, {DType::BF16, "BF16", 2}, {DType::U32, "U32", 4},
    {DType::I32, "I32", 4}, {DType::U8, "U8", 1},   {DType::I8, "I8", 1},     {DType::I64, "I64", 8},
    {DType::F64, "F64", 8}, {DType::U16, "U16", 2}, {DType::I16, "I16", 2},   {DType::BOOL, "BOOL", 1},
};

// F16C read from CPUID itself: clang's __builtin_cpu_supports does not know it.
bool hasF16c()
{
    static const bool supported = [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        // The conversions use 256-bit registers, so the F16C bit alone is not enough and AVX must
        // be usable too.
        return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_F16C) != 0 && __builtin_cpu_supports("avx");
    }();
    return supported;
}

// Compiled for F16C whatever the build's flags, so call it only after hasF16c() returns true;
// elsewhere the instructions may be illegal.
__attribute__((target("avx,f16c"))) void halfToFloatF16c(const uint16_t *in, float *out, size_t n)
{
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(out + i, _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i))));
    for (; i < n; ++i)
        out[i] = halfToFloat(in[i]);
}

__attribute__((target("avx,f16c"))) void floatToHalfF16c(const float *in, uint16_t *out, size_t n)
{
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
                         _mm256_cvtps_ph(_mm256_loadu_ps(in + i), _MM_FROUND_TO_NEAREST_INT));
    for (; i < n; ++i)
        out[i] = floatToHalf(in[i]);
}

} // namespace

size_t dtypeSize(DType type)
{
    for (const auto &info : kDTypes)
        if (info.type == type)
            return info.size;
    return 0;
}

std::optional<DType> dtypeFromName(std::string_view name)
{
    for (const auto &info : kDTypes)
        if (info.name == name)
            return info.type;
    return std::nullopt;
}

std::string_view dtypeName(DType type)
{
    for (const auto &info : kDTypes)
        if (info.type == type)
            return info.name;
    return "?";
}

float halfToFloat(uint16_t h)
{
    const uint32_t sign = uint32_t(h & 0x8000u) << 16;
    uint32_t exponent = (h >> 10) & 0x1fu;
    uint32_t mantissa = h & 0x3ffu;
    uint32_t bits;
    if (exponent == 0x1f) {
        // Infinity has a zero mantissa and stays infinity; a NaN keeps its payload bits.
        bits = sign | 0x7f800000u | (mantissa << 13);
    } else if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {
            // Subnormal half: shift until the leading one is implicit.
            int shift = 0;
            // Ends because the mantissa is not zero. For 0x0001 it shifts 10 times, giving
            // exponent 103, which is 2^-24.
            while ((mantissa & 0x400u) == 0) {
                mantissa <<= 1;
                ++shift;
            }
            mantissa &= 0x3ffu;
            bits = sign | (uint32_t(127 - 15 + 1 - shift) << 23) | (mantissa << 13);
        }
    } else {
        bits = sign | ((exponent + 127 - 15) << 23) | (mantissa << 13);
    }
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

uint16_t floatToHalf(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000u);
    const uint32_t absBits = bits & 0x7fffffffu;
    if (absBits > 0x7f800000u)
        return sign | 0x7e00u;
    // The bound is 65520, halfway between 65504 and 65536; the tie goes to infinity.
    if (absBits >= 0x477ff000u) // rounds to beyond the largest half
        return sign | 0x7c00u;
    if (absBits < 0x38800000u) {
        // Result is subnormal or zero: align the full mantissa to 2^-24 units.
        if (absBits < 0x33000000u)
            return sign;
        const uint32_t exponent = absBits >> 23;
        const uint32_t mantissa = (absBits & 0x7fffffu) | 0x800000u;
        // Exponents here run from 102 to 112, so the shift stays between 14 and 24 and fits the
        // 32-bit mantissa.
        const uint32_t shift = 126 - exponent;
        uint32_t value = mantissa >> shift;
        const uint32_t remainder = mantissa & ((1u << shift) - 1);
        const uint32_t half = 1u << (shift - 1);
        // A carry to 0x400 needs no special case: those bits are the smallest normal half.
        if (remainder > half || (remainder == half && (value & 1u)))
            ++value;
        return sign | uint16_t(value);
    }
    uint32_t value = absBits - 0x38000000u; // rebias exponent 127 → 15
    // Rounds to nearest even before 13 bits are dropped: a remainder of exactly 0x1000 carries
    // only when the kept value is odd. A carry out of the mantissa correctly raises the exponent.
    value += 0xfffu + ((value >> 13) & 1u);
    return sign | uint16_t(value >> 13);
}

void halfToFloat(const uint16_t *in, float *out, size_t n)
{
    if (hasF16c()) {
        halfToFloatF16c(in, out, n);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        out[i] = halfToFloat(in[i]);
}

void floatToHalf(const float *in, uint16_t *out, size_t n)
{
    if (hasF16c()) {
        floatToHalfF16c(in, out, n);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        out[i] = floatToHalf(in[i]);
}

void bf16ToFloat(const uint16_t *in, float *out, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = bf16ToFloat(in[i]);
}

// `in` and `out` must not overlap, as F32 is a plain memcpy. For a type it does not widen, `out`
// is left untouched.
bool toFloat(const void *in, DType type, float *out, size_t n)
{
    switch (type) {
    case DType::F32:
        std::memcpy(out, in, n * sizeof(float));
        return true;
    case DType::F16:
        halfToFloat(static_cast<const uint16_t *>(in), out, n);
        return true;
    case DType::BF16:
        bf16ToFloat(static_cast<const uint16_t *>(in), out, n);
        return true;
    default:
        return false;
    }
}

} // namespace quillora::ml
