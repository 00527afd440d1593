#include "isaparam.h"

#include <ml/kernels/vectorexp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace quillora::test {
namespace {

// Measured against exp in double precision. Normal results must be within 2e-7
// relative error (under two float ulps; expf itself is within one); results in
// the subnormals may also be one subnormal step off, as the grid there is
// coarser than any relative bound.
void expectCloseToExp(float input, float actual)
{
    const double exact = std::exp(double(input));
    SCOPED_TRACE("exp(" + std::to_string(input) + ")");
    if (std::isinf(float(exact))) {
        EXPECT_EQ(actual, std::numeric_limits<float>::infinity());
        return;
    }
    const double tolerance = 2e-7 * exact + double(std::numeric_limits<float>::denorm_min()) *
                                                (exact < double(std::numeric_limits<float>::min()) ? 1 : 0);
    EXPECT_NEAR(double(actual), exact, tolerance);
}

class VectorExpTest : public EveryIsa {};

TEST_P(VectorExpTest, MatchesExpAcrossTheWholeFloatRange)
{
    std::vector<float> inputs;
    for (float x = -110.f; x <= 90.f; x += 0.00390625f * 0.37f)
        inputs.push_back(x);
    // Where the result turns subnormal, vanishes or overflows, and far past both ends.
    for (float x : {-1e30f, -1e6f, -200.f, -104.f, -103.97f, -103.3f, -100.f, -95.f, -87.34f, -87.33f, -1e-30f,
                    -0.f, 0.f, 1e-30f, 1e-7f, -1e-7f, 0.5f, 1.f, 88.37f, 88.72f, 88.73f, 89.f, 1e6f, 1e30f})
        inputs.push_back(x);
    std::vector<float> values = inputs;
    ml::expShiftedSum(values.data(), values.size(), 0.f, GetParam());
    for (size_t i = 0; i < inputs.size(); ++i)
        expectCloseToExp(inputs[i], values[i]);

    // The vector forms compute the same polynomial lane by lane, and the form
    // without a named set is the eight-lane one where the CPU has it.
    if (GetParam() != ml::Isa::Generic) {
        std::vector<float> eightLanes = inputs, unnamed = inputs;
        ml::expShiftedSum(eightLanes.data(), eightLanes.size(), 0.f, ml::Isa::Avx2);
        ml::expShiftedSum(unnamed.data(), unnamed.size(), 0.f);
        for (size_t i = 0; i < inputs.size(); ++i) {
            ASSERT_EQ(values[i], eightLanes[i]) << "exp(" << inputs[i] << ")";
            ASSERT_EQ(unnamed[i], eightLanes[i]) << "exp(" << inputs[i] << ")";
        }
    }
}

TEST_P(VectorExpTest, SpecialInputsGiveTheirLimits)
{
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> v = {0.f, -0.f, -inf, inf, std::nanf(""), -1e30f, -104.f, 1e30f, -100.f};
    ml::expShiftedSum(v.data(), v.size(), 0.f, GetParam());
    EXPECT_EQ(v[0], 1.f);
    EXPECT_EQ(v[1], 1.f);
    EXPECT_EQ(v[2], 0.f);
    EXPECT_EQ(v[3], inf);
    EXPECT_TRUE(std::isnan(v[4]));
    EXPECT_EQ(v[5], 0.f);
    EXPECT_EQ(v[6], 0.f);
    EXPECT_EQ(v[7], inf);
    // e^−100 ≈ 3.72e−44: subnormal, 26.55 steps of the smallest subnormal.
    EXPECT_TRUE(std::fpclassify(v[8]) == FP_SUBNORMAL);
    EXPECT_NEAR(double(v[8]), 3.720075976020836e-44, double(std::numeric_limits<float>::denorm_min()));
}

TEST_P(VectorExpTest, ShiftsEveryElementAndSumsThemForAnyLength)
{
    // Lengths around the 8- and 16-wide blocks exercise every tail.
    for (size_t n : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(9), size_t(15), size_t(16), size_t(17),
                     size_t(31), size_t(1500)}) {
        SCOPED_TRACE("n = " + std::to_string(n));
        std::vector<float> x(n);
        for (size_t i = 0; i < n; ++i)
            x[i] = 3.f - 0.05f * float(i % 97);
        std::vector<float> original = x;
        const float sum = ml::expShiftedSum(x.data(), n, 3.f, GetParam());
        double expectedSum = 0;
        for (size_t i = 0; i < n; ++i) {
            const double e = std::exp(double(original[i] - 3.f));
            EXPECT_NEAR(double(x[i]), e, 2e-7 * e);
            expectedSum += e;
        }
        EXPECT_NEAR(double(sum), expectedSum, 1e-5 * (expectedSum + 1));
    }
}

TEST_P(VectorExpTest, MaxValueFindsTheLargestAtAnyPositionAndPassesOverNaN)
{
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(ml::maxValue(nullptr, 0, GetParam()), -inf);
    for (size_t n : {size_t(1), size_t(15), size_t(16), size_t(17), size_t(33), size_t(1500)})
        for (size_t at : {size_t(0), n / 2, n - 1}) {
            SCOPED_TRACE("n = " + std::to_string(n) + ", largest at " + std::to_string(at));
            std::vector<float> x(n);
            for (size_t i = 0; i < n; ++i)
                x[i] = -1.f - 0.01f * float(i % 13);
            x[at] = 2.5f;
            if (n > 2)
                x[(at + 1) % n] = std::nanf("");
            EXPECT_EQ(ml::maxValue(x.data(), n, GetParam()), 2.5f);
        }
    const std::vector<float> masked(20, -inf);
    EXPECT_EQ(ml::maxValue(masked.data(), masked.size(), GetParam()), -inf);
}

QUILLORA_INSTANTIATE_FOR_EVERY_ISA(VectorExpTest);

} // namespace
} // namespace quillora::test
