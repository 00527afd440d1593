/*
 * Checks ml::linearOnPool against ml::linearReference over a grid of shapes, weight types, bias,
 * accumulation and activation, once for each instruction set the suite is instantiated with. Each
 * combination draws its inputs from fixed seeds, then applies accumulation and GELU to the plain
 * reference product, which has neither. That result judges two runs starting from the same output
 * contents: one on plain weights and one on weights already held as ml::PoolWeights. The two runs
 * are also compared with each other, bit for bit where they share a kernel.
 */
#include "isaparam.h"
#include "randomvalues.h"

#include <ml/kernels/activation.h>
#include <ml/kernels/gemm.h>
#include <ml/kernels/poolgemm.h>
#include <ml/tensor.h>
#include <ml/threadpool.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace quillora::test {
namespace {

class PoolGemmTest : public EveryIsa {};

TEST_P(PoolGemmTest, MatchesTheReferenceWithEveryEpilogueAcrossTileEdges)
{
    ml::ThreadPool pool(4);
    struct Case {
        size_t m, k;
        int64_t n;
        ml::DType dtype;
    };
    // Row counts leave short 12- and 6-row tiles and a short last row task;
    // column counts leave partial 8-, 16-, 32-, 128- and 256-column blocks; k
    // crosses the 256- and 384-deep panels and leaves a tail past the 8 × 8 transposes.
    const Case cases[] = {
        {1, 1, 1, ml::DType::F32},      {7, 5, 3, ml::DType::F16},       {8, 8, 32, ml::DType::F32},
        {9, 300, 33, ml::DType::F16},   {200, 64, 130, ml::DType::BF16}, {193, 513, 40, ml::DType::F16},
        {385, 96, 257, ml::DType::F32}, {20, 257, 128, ml::DType::F16},  {50, 40, 45, ml::DType::BF16},
    };
    for (const auto &c : cases) {
        for (const bool withBias : {true, false})
            for (const auto accumulate : {ml::Accumulate::No, ml::Accumulate::Yes})
                for (const auto activation : {ml::Activation::None, ml::Activation::Gelu}) {
                    SCOPED_TRACE(std::to_string(c.m) + "x" + std::to_string(c.k) + "x" + std::to_string(c.n) + " " +
                                 std::string(ml::dtypeName(c.dtype)) + (withBias ? " bias" : "") +
                                 (accumulate == ml::Accumulate::Yes ? " accumulate" : "") +
                                 (activation == ml::Activation::Gelu ? " gelu" : ""));
                    // Each input has its own seed, so x, weights, bias and the prior output differ
                    // from one another, yet a failing combination draws the same numbers on every
                    // run.
                    const auto x = randomValues(c.m * c.k, 1);
                    ml::Tensor wide(ml::DType::F32, {c.n, int64_t(c.k)});
                    const auto values = randomValues(size_t(c.n) * c.k, 2);
                    std::copy(values.begin(), values.end(), wide.f32());
                    // The reference below reads these converted weights, not the F32 originals, so
                    // rounding to F16 or BF16 is on both sides and does not count as kernel error.
                    const ml::Tensor w = ml::Tensor::convertedFrom(wide.view(), c.dtype);
                    const auto bias = randomValues(size_t(c.n), 3);
                    // The output's contents before the call. With Accumulate::Yes they are part of
                    // the result; with Accumulate::No they must vanish, so nonzero values here
                    // expose a kernel that adds where it should overwrite.
                    const auto before = randomValues(c.m * size_t(c.n), 4);

                    std::vector<float> expected(before.size());
                    ml::linearReference(x.data(), c.m, c.k, w.view(), withBias ? bias.data() : nullptr,
                                        expected.data());
                    // The order matters: GELU applies to the finished sum of product, bias and
                    // prior output. The erfc form equals 0.5·v·(1 + erf(v/√2)) but does not cancel
                    // for large negative v, where erf is close to −1.
                    for (size_t i = 0; i < expected.size(); ++i) {
                        if (accumulate == ml::Accumulate::Yes)
                            expected[i] += before[i];
                        if (activation == ml::Activation::Gelu)
                            expected[i] = float(0.5 * expected[i] * std::erfc(-expected[i] / std::sqrt(2.0)));
                    }
                    std::vector<float> actual = before;
                    ml::linearOnPool(x.data(), c.m, c.k, w.view(), withBias ? bias.data() : nullptr, actual.data(),
                                     pool, accumulate, activation, GetParam());
                    // Rounding error grows with the number of summed products, so the bound
                    // follows √k: 1e-4 for k = 1, about 2.3e-3 for k = 513.
                    const float tolerance = 1e-4f * std::sqrt(float(c.k));
                    for (size_t i = 0; i < expected.size(); ++i)
                        ASSERT_NEAR(actual[i], expected[i], tolerance) << "row " << i / size_t(c.n) << " column "
                                                                       << i % size_t(c.n);

                    // Weights held in the kernel's panel order. Where the plain weights
                    // also ran on the tiles (or both went to `linear`), the sums are the
                    // same in the same order: the same bits.
                    const ml::PoolWeights panels(ml::Tensor::convertedFrom(w.view(), c.dtype), GetParam());
                    std::vector<float> fromPanels = before;
                    // Neither k nor an instruction set is passed here: the panels carry the
                    // weights' shape and were built for GetParam().
                    ml::linearOnPool(x.data(), c.m, panels, withBias ? bias.data() : nullptr, fromPanels.data(), pool,
                                     accumulate, activation);
                    // With few rows on a vector instruction set, the plain weights may be summed
                    // in another order than the panels, so only the tolerance above applies there.
                    const bool sameKernel = GetParam() == ml::Isa::Generic || c.m > ml::kGemvMaxRows;
                    for (size_t i = 0; i < expected.size(); ++i) {
                        ASSERT_NEAR(fromPanels[i], expected[i], tolerance)
                            << "panels, row " << i / size_t(c.n) << " column " << i % size_t(c.n);
                        if (sameKernel) {
                            ASSERT_EQ(fromPanels[i], actual[i])
                                << "panels, row " << i / size_t(c.n) << " column " << i % size_t(c.n);
                        }
                    }
                }
    }
}

QUILLORA_INSTANTIATE_FOR_EVERY_ISA(PoolGemmTest);

} // namespace
} // namespace quillora::test
