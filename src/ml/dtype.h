#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace quillora::ml {

// Element types found in safetensors files; only the float ones feed kernels directly.
enum class DType { F32, F16, BF16, U32, I32, U8, I8, I64, F64, U16, I16, BOOL };

size_t dtypeSize(DType type);
std::optional<DType> dtypeFromName(std::string_view name);
std::string_view dtypeName(DType type);

// IEEE half and bfloat16 conversions. The scalar forms are exact (round to
// nearest even on the way down); the bulk forms use F16C where the CPU has it.
float halfToFloat(uint16_t h);
uint16_t floatToHalf(float f);

inline float bf16ToFloat(uint16_t b)
{
    uint32_t bits = uint32_t(b) << 16;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

inline uint16_t floatToBf16(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    if ((bits & 0x7fffffffu) > 0x7f800000u)
        return uint16_t((bits >> 16) | 0x40); // keep NaN a NaN
    bits += 0x7fffu + ((bits >> 16) & 1u);
    return uint16_t(bits >> 16);
}

void halfToFloat(const uint16_t *in, float *out, size_t n);
void floatToHalf(const float *in, uint16_t *out, size_t n);
void bf16ToFloat(const uint16_t *in, float *out, size_t n);

// Widens any float tensor's elements to F32; false for non-float types.
bool toFloat(const void *in, DType type, float *out, size_t n);

} // namespace quillora::ml
