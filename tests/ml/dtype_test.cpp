/*
 * Pins float32 to 16-bit conversions to exact bit patterns, so a change in rounding shows up as a
 * failed comparison. Known values come first, then all 65536 half patterns going out to float and
 * back, then bf16, and last whole tensors converted and reshaped. The half tests also hold the
 * scalar and array overloads to the same results.
 */
#include <ml/dtype.h>
#include <ml/tensor.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace quillora::test {
namespace {

TEST(DTypeTest, HalfConversionMatchesTheFormat)
{
    struct Case {
        float value;
        uint16_t half;
    };
    // Halves near 1 are 2^-10 apart, so 1 + 3·2^-11 lies midway between 0x3c01 and 0x3c02 and goes
    // to the even 0x3c02.
    const Case cases[] = {
        {0.f, 0x0000},       {-0.f, 0x8000},           {1.f, 0x3c00},     {-2.f, 0xc000},
        {65504.f, 0x7bff},   {0.5f, 0x3800},           {1.f / 3, 0x3555}, {std::ldexp(1.f, -24), 0x0001},
        {std::ldexp(1.f, -14), 0x0400},                {1e6f, 0x7c00},    {-1e6f, 0xfc00},
        {std::numeric_limits<float>::infinity(), 0x7c00},
        {1.f + std::ldexp(1.f, -11), 0x3c00}, // a tie rounds to the even mantissa
        {1.f + 3 * std::ldexp(1.f, -11), 0x3c02},
        {std::ldexp(1.f, -25), 0x0000}, // half of the smallest subnormal ties to zero
        {std::ldexp(3.f, -26), 0x0001},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ml::floatToHalf(c.value), c.half);
        std::vector<uint16_t> bulk(9);
        std::vector<float> in(9, c.value);
        ml::floatToHalf(in.data(), bulk.data(), in.size());
        EXPECT_EQ(bulk[8], c.half) << "the vector path agrees";
    }
    // NaN compares unequal even to itself, so it can't be a table row.
    EXPECT_TRUE(std::isnan(ml::halfToFloat(ml::floatToHalf(std::nanf("")))));
}

TEST(DTypeTest, EveryHalfSurvivesARoundTrip)
{
    std::vector<uint16_t> all(65536);
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = uint16_t(i);
    std::vector<float> wide(all.size());
    ml::halfToFloat(all.data(), wide.data(), all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        const float scalar = ml::halfToFloat(all[i]);
        // A NaN need only stay NaN; its payload bits are not compared.
        if (std::isnan(scalar)) {
            EXPECT_TRUE(std::isnan(wide[i]));
            continue;
        }
        // Comparing bytes tells -0 from +0, which == would not.
        ASSERT_EQ(std::memcmp(&scalar, &wide[i], 4), 0) << i;
        ASSERT_EQ(ml::floatToHalf(scalar), all[i]) << i;
    }
}

TEST(DTypeTest, Bf16RoundsToNearestEven)
{
    EXPECT_EQ(ml::floatToBf16(1.f), 0x3f80);
    EXPECT_EQ(ml::floatToBf16(1.f + std::ldexp(1.f, -8)), 0x3f80); // tie, even
    // Midway between 0x3f81 and 0x3f82.
    EXPECT_EQ(ml::floatToBf16(1.f + 3 * std::ldexp(1.f, -8)), 0x3f82);
    EXPECT_EQ(ml::bf16ToFloat(0xc000), -2.f);
}

TEST(DTypeTest, TensorConversionAndReshape)
{
    ml::Tensor source(ml::DType::F32, {2, 3});
    // -2.5 to 2.5 in steps of 1 fit a half exactly, so equality needs no tolerance.
    for (int i = 0; i < 6; ++i)
        source.f32()[i] = float(i) - 2.5f;
    const ml::Tensor half = ml::Tensor::convertedFrom(source.view(), ml::DType::F16);
    const ml::Tensor back = ml::Tensor::convertedFrom(half.view(), ml::DType::F32);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(back.f32()[i], source.f32()[i]);
    ml::Tensor reshaped = ml::Tensor::convertedFrom(source.view(), ml::DType::F32);
    EXPECT_TRUE(reshaped.reshape({3, 2}));
    // Eight elements can't hold six, and the refusal must leave the shape at {3, 2}.
    EXPECT_FALSE(reshaped.reshape({4, 2}));
    EXPECT_EQ(reshaped.shape(), (std::vector<int64_t>{3, 2}));
}

} // namespace
} // namespace quillora::test
