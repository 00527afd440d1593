#include "isaparam.h"
#include "randomvalues.h"

#include <ml/kernels/activation.h>
#include <ml/kernels/gemm.h>
#include <ml/kernels/norm.h>
#include <ml/kernels/softmax.h>
#include <ml/kernels/vectorops.h>
#include <ml/tensor.h>
#include <ml/threadpool.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace quillora::test {
namespace {

ml::Tensor weightOf(const std::vector<float> &values, int64_t n, int64_t k, ml::DType dtype)
{
    ml::Tensor wide(ml::DType::F32, {n, k});
    std::copy(values.begin(), values.end(), wide.f32());
    return ml::Tensor::convertedFrom(wide.view(), dtype);
}

TEST(KernelsTest, LimitingTheInstructionSetsHidesTheWiderOnesUntilLifted)
{
    // GIVEN what this CPU has with no limit (whatever limit the run began with)
    const ml::Isa before = ml::limitIsa(ml::Isa::Avx512);
    const bool avx2 = ml::cpuHas(ml::Isa::Avx2), avxVnni = ml::cpuHas(ml::Isa::AvxVnni);
    const bool avx512 = ml::cpuHas(ml::Isa::Avx512);
    for (const ml::Isa limit : {ml::Isa::AvxVnni, ml::Isa::Avx2, ml::Isa::Generic}) {
        SCOPED_TRACE(ml::isaName(limit));
        ml::limitIsa(limit);
        // THEN each limit hides what comes after it and keeps what it names
        EXPECT_FALSE(ml::cpuHas(ml::Isa::Avx512));
        EXPECT_EQ(ml::cpuHas(ml::Isa::AvxVnni), limit == ml::Isa::AvxVnni && avxVnni);
        EXPECT_EQ(ml::cpuHas(ml::Isa::Avx2), limit != ml::Isa::Generic && avx2);
        // AVX-VNNI is AVX2's width
        EXPECT_EQ(ml::widestIsa(), limit != ml::Isa::Generic && avx2 ? ml::Isa::Avx2 : ml::Isa::Generic);
        EXPECT_TRUE(ml::cpuHas(ml::Isa::Generic));
    }
    // AND giving back the limit a call replaced lifts it
    EXPECT_EQ(ml::limitIsa(ml::Isa::Avx512), ml::Isa::Generic);
    EXPECT_EQ(ml::cpuHas(ml::Isa::Avx512), avx512);
    EXPECT_EQ(ml::cpuHas(ml::Isa::AvxVnni), avxVnni);
    EXPECT_EQ(ml::widestIsa(), avx512 ? ml::Isa::Avx512 : avx2 ? ml::Isa::Avx2 : ml::Isa::Generic);
    ml::limitIsa(before);
}

TEST(KernelsTest, LinearMatchesTheReferenceOnOddSizesForEveryPath)
{
    ml::ThreadPool pool(4);
    struct Case {
        size_t m, k;
        int64_t n;
        ml::DType dtype;
    };
    // Rows 1…8 take the GEMV path (one row with whole 8-column blocks: four weight
    // rows at a time), more take sgemm; odd k leaves vector tails.
    const Case cases[] = {
        {1, 67, 131, ml::DType::F32}, {1, 67, 131, ml::DType::F16}, {1, 64, 131, ml::DType::F16},
        {1, 96, 70, ml::DType::F32},  {1, 32, 9, ml::DType::BF16},  {3, 64, 257, ml::DType::BF16},
        {5, 13, 7, ml::DType::F16},   {8, 129, 33, ml::DType::F32}, {9, 67, 45, ml::DType::F16},
        {33, 31, 70, ml::DType::BF16}, {100, 96, 64, ml::DType::F32},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.m) + "x" + std::to_string(c.k) + "x" + std::to_string(c.n) + " " +
                     std::string(ml::dtypeName(c.dtype)));
        const auto x = randomValues(c.m * c.k, 1);
        const ml::Tensor w = weightOf(randomValues(size_t(c.n) * c.k, 2), c.n, int64_t(c.k), c.dtype);
        const auto bias = randomValues(size_t(c.n), 3);
        std::vector<float> expected(c.m * size_t(c.n)), actual(expected.size(), 0.f);
        ml::linearReference(x.data(), c.m, c.k, w.view(), bias.data(), expected.data());
        ml::linear(x.data(), c.m, c.k, w.view(), bias.data(), actual.data(), pool);
        const float tolerance = 1e-4f * std::sqrt(float(c.k));
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_NEAR(actual[i], expected[i], tolerance) << i;

        // Accumulating adds the same product to what is there.
        std::vector<float> accumulated(expected.size(), 1.f);
        ml::linear(x.data(), c.m, c.k, w.view(), bias.data(), accumulated.data(), pool, ml::Accumulate::Yes);
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_NEAR(accumulated[i], expected[i] + 1.f, tolerance) << i;
    }
}

TEST(KernelsTest, LayerNormHasZeroMeanUnitVarianceThenAffine)
{
    const std::vector<float> x = {1.f, 2.f, 3.f, 4.f, 10.f, 10.f, 10.f, 10.f};
    const std::vector<float> gamma = {1.f, 1.f, 2.f, 2.f}, beta = {0.f, 0.f, 1.f, 1.f};
    std::vector<float> out(8);
    ml::layerNorm(x.data(), out.data(), 2, 4, gamma.data(), beta.data(), 1e-5f);
    // Row 1: mean 2.5, variance 1.25.
    const float s = 1.f / std::sqrt(1.25f + 1e-5f);
    EXPECT_NEAR(out[0], -1.5f * s, 1e-6);
    EXPECT_NEAR(out[3], 1.5f * s * 2.f + 1.f, 1e-5);
    // Row 2 is constant: all zero before the affine part.
    EXPECT_NEAR(out[4], 0.f, 1e-6);
    EXPECT_NEAR(out[7], 1.f, 1e-6);
}

class LayerNormTest : public EveryIsa {};

TEST_P(LayerNormTest, MatchesDoubleStatisticsOnOddWidthsWithAndWithoutBeta)
{
    ml::ThreadPool pool(3);
    // Widths end mid-vector for eight and sixteen lanes; rows offset from zero
    // and of small spread, where a float sum would lose the variance.
    for (const size_t dim : {size_t(1), size_t(7), size_t(17), size_t(33), size_t(768), size_t(1283)})
        for (const bool withBeta : {true, false}) {
            SCOPED_TRACE(std::to_string(dim) + (withBeta ? " wide, with beta" : " wide"));
            const size_t rows = 5;
            auto x = randomValues(rows * dim, 7);
            for (size_t i = 0; i < x.size(); ++i)
                x[i] = 100.f + 0.01f * x[i] * float(1 + i / dim);
            const auto gamma = randomValues(dim, 8), beta = randomValues(dim, 9);
            std::vector<float> out(x.size());
            ml::layerNorm(x.data(), out.data(), rows, dim, gamma.data(), withBeta ? beta.data() : nullptr, 1e-5f,
                          &pool, GetParam());
            for (size_t r = 0; r < rows; ++r) {
                double mean = 0, var = 0;
                for (size_t i = 0; i < dim; ++i)
                    mean += x[r * dim + i];
                mean /= double(dim);
                for (size_t i = 0; i < dim; ++i)
                    var += (x[r * dim + i] - mean) * (x[r * dim + i] - mean);
                const double scale = 1.0 / std::sqrt(var / double(dim) + 1e-5);
                for (size_t i = 0; i < dim; ++i) {
                    const double expected =
                        (x[r * dim + i] - mean) * scale * gamma[i] + (withBeta ? beta[i] : 0.0);
                    // The mean is subtracted as a float: its rounding near 100, up to
                    // 4e-6, in units of the row's spread.
                    const double spread = 0.01 * double(r + 1);
                    ASSERT_NEAR(out[r * dim + i], expected, 6e-6 / spread * std::abs(gamma[i]) + 1e-5)
                        << "row " << r << " column " << i;
                }
            }
        }
}

QUILLORA_INSTANTIATE_FOR_EVERY_ISA(LayerNormTest);

class RmsNormTest : public EveryIsa {};

TEST_P(RmsNormTest, MatchesADoubleMeanSquareOnOddWidths)
{
    ml::ThreadPool pool(3);
    // Widths that end mid-vector for eight and sixteen lanes, a model's width,
    // and rows whose magnitudes differ by orders, one of them all zeros
    for (const size_t dim : {size_t(1), size_t(7), size_t(17), size_t(896), size_t(2048)}) {
        SCOPED_TRACE(std::to_string(dim) + " wide");
        const size_t rows = 4;
        auto x = randomValues(rows * dim, 11);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] *= i / dim == 3 ? 0.f : std::pow(100.f, float(i / dim));
        const auto gamma = randomValues(dim, 12);
        std::vector<float> out(x.size());
        ml::rmsNorm(x.data(), out.data(), rows, dim, gamma.data(), 1e-5f, &pool, GetParam());
        for (size_t r = 0; r < rows; ++r) {
            double squares = 0;
            for (size_t i = 0; i < dim; ++i)
                squares += double(x[r * dim + i]) * x[r * dim + i];
            const double scale = 1.0 / std::sqrt(squares / double(dim) + 1e-5);
            for (size_t i = 0; i < dim; ++i) {
                const double expected = x[r * dim + i] * scale * gamma[i];
                ASSERT_NEAR(out[r * dim + i], expected, 1e-6 * (1 + std::abs(expected))) << "row " << r << " column " << i;
            }
        }
    }
}

QUILLORA_INSTANTIATE_FOR_EVERY_ISA(RmsNormTest);

class GeluTest : public EveryIsa {};

TEST_P(GeluTest, FollowsTheErfFormAcrossTheRangeAndEveryTailLength)
{
    // Every length from 1 to 35 puts the last values in the masked tail of both vector widths.
    for (size_t n = 1; n < 36; ++n) {
        std::vector<float> x(n);
        for (size_t i = 0; i < n; ++i)
            x[i] = -12.f + 24.f * float(i) / float(n);
        auto g = x;
        ml::gelu(g.data(), n, nullptr, GetParam());
        for (size_t i = 0; i < n; ++i) {
            const double v = x[i], expected = 0.5 * v * (1.0 + std::erf(v / std::sqrt(2.0)));
            ASSERT_NEAR(g[i], expected, 2e-7 * (1.0 + std::abs(v))) << "x = " << v << ", n = " << n;
        }
    }
    // A dense sweep over where activations live, against double-precision erf.
    std::vector<float> x(40001);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = -10.f + float(i) * 5e-4f;
    auto g = x;
    ml::ThreadPool pool(3);
    ml::gelu(g.data(), g.size(), &pool, GetParam());
    for (size_t i = 0; i < x.size(); ++i) {
        const double v = x[i], expected = 0.5 * v * (1.0 + std::erf(v / std::sqrt(2.0)));
        ASSERT_NEAR(g[i], expected, 2e-7 * (1.0 + std::abs(v))) << "x = " << v;
    }
    std::vector<float> special = {INFINITY, NAN, -0.f};
    ml::gelu(special.data(), special.size(), nullptr, GetParam());
    EXPECT_EQ(special[0], INFINITY);
    EXPECT_TRUE(std::isnan(special[1]));
    EXPECT_EQ(special[2], 0.f);
}

QUILLORA_INSTANTIATE_FOR_EVERY_ISA(GeluTest);

class SiluTimesTest : public EveryIsa {};

TEST_P(SiluTimesTest, FollowsTheSigmoidFormWhereverTheVectorsStart)
{
    // GIVEN gates over where activations live and beyond, with products by varied factors
    std::vector<float> gate(2001), up(gate.size());
    for (size_t i = 0; i < gate.size(); ++i) {
        gate[i] = -100.f + float(i) * 0.1f;
        up[i] = 0.5f + float(i % 7);
    }
    // WHEN the whole row is gated, and rows starting at every offset up to 17 with every tail length
    std::vector<float> whole = gate;
    ml::siluTimes(whole.data(), up.data(), whole.size(), GetParam());
    // THEN each value is SiLU(g) · u within about the rounding of expf
    for (size_t i = 0; i < gate.size(); ++i) {
        const double g = gate[i], expected = g / (1.0 + std::exp(-g)) * up[i];
        ASSERT_NEAR(whole[i], expected, 4e-7 * std::abs(expected) + 1e-30) << "g = " << g;
    }
    // and does not depend on where the vectors started
    for (size_t offset = 1; offset < 18; ++offset) {
        std::vector<float> part(gate.begin() + std::ptrdiff_t(offset), gate.begin() + std::ptrdiff_t(offset + 35));
        ml::siluTimes(part.data(), up.data() + offset, part.size(), GetParam());
        for (size_t i = 0; i < part.size(); ++i)
            ASSERT_EQ(part[i], whole[offset + i]) << "offset " << offset << " index " << i;
    }
    std::vector<float> special = {INFINITY, NAN, -1e30f}, ones(3, 1.f);
    ml::siluTimes(special.data(), ones.data(), special.size(), GetParam());
    EXPECT_EQ(special[0], INFINITY);
    EXPECT_TRUE(std::isnan(special[1]));
    EXPECT_EQ(special[2], 0.f);
}

QUILLORA_INSTANTIATE_FOR_EVERY_ISA(SiluTimesTest);

class LogSumExpTest : public EveryIsa {};

TEST_P(LogSumExpTest, MatchesDoubleSumsOnOddSizesWithMaskedEntries)
{
    struct Case {
        size_t n;
        float spread;     // standard deviation of the values
        size_t maskEvery; // every maskEvery-th value is −inf (0: none)
    };
    // Sizes end mid-vector for eight and sixteen lanes; a vocabulary's row
    // with a large spread (a peaked distribution) and with masked tokens.
    const Case cases[] = {{1, 1.f, 0},    {15, 3.f, 0},   {16, 1.f, 2},  {17, 10.f, 3},
                          {1501, 5.f, 0}, {51865, 8.f, 7}, {33, 80.f, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + " values");
        auto x = randomValues(c.n, 6);
        for (size_t i = 0; i < c.n; ++i) {
            x[i] *= c.spread;
            if (c.maskEvery && i % c.maskEvery == 1)
                x[i] = -INFINITY;
        }
        double maxValue = -INFINITY;
        for (float v : x)
            maxValue = std::max(maxValue, double(v));
        double sum = 0;
        for (float v : x)
            sum += std::exp(double(v) - maxValue);
        EXPECT_NEAR(ml::logSumExp(x.data(), c.n, GetParam()), maxValue + std::log(sum), 1e-6);
    }
    const std::vector<float> masked(20, -INFINITY);
    EXPECT_EQ(ml::logSumExp(masked.data(), masked.size(), GetParam()), -INFINITY);
    EXPECT_EQ(ml::logSumExp(masked.data(), 0, GetParam()), -INFINITY);
}

QUILLORA_INSTANTIATE_FOR_EVERY_ISA(LogSumExpTest);

TEST(KernelsTest, GeluSoftmaxAndVectorOps)
{
    std::vector<float> g = {-3.f, -1.f, 0.f, 1.f, 3.f};
    ml::gelu(g.data(), g.size());
    // x·Φ(x) at known points
    EXPECT_NEAR(g[0], -0.00404951f, 1e-6);
    EXPECT_NEAR(g[1], -0.15865525f, 1e-6);
    EXPECT_EQ(g[2], 0.f);
    EXPECT_NEAR(g[3], 0.84134475f, 1e-6);
    EXPECT_NEAR(g[4], 2.99595049f, 1e-6);

    std::vector<float> s = {1000.f, 1000.f, -INFINITY, 999.f};
    ml::softmaxRows(s.data(), 1, 4);
    const float e = std::exp(-1.f);
    EXPECT_NEAR(s[0], 1.f / (2.f + e), 1e-6);
    EXPECT_EQ(s[2], 0.f);
    EXPECT_NEAR(ml::logSumExp(std::vector<float>{0.f, 0.f}.data(), 2), std::log(2.0), 1e-9);

    const auto a = randomValues(37, 4), b = randomValues(37, 5);
    std::vector<uint16_t> bHalf(37);
    ml::floatToHalf(b.data(), bHalf.data(), 37);
    double expected = 0, expectedHalf = 0;
    for (size_t i = 0; i < 37; ++i) {
        expected += double(a[i]) * b[i];
        expectedHalf += double(a[i]) * ml::halfToFloat(bHalf[i]);
    }
    EXPECT_NEAR(ml::dot(a.data(), b.data(), 37), expected, 1e-4);
    EXPECT_NEAR(ml::dot(a.data(), bHalf.data(), 37), expectedHalf, 1e-4);
    std::vector<float> y(37, 1.f);
    ml::axpy(2.f, bHalf.data(), y.data(), 37);
    EXPECT_NEAR(y[36], 1.f + 2.f * ml::halfToFloat(bHalf[36]), 1e-6);
}

} // namespace
} // namespace quillora::test
