/*
 * Checks ml::gemvOnPool against ml::linearReference for each row count from one to
 * ml::kGemvMaxRows, combined with bias, accumulation and activation, on each instantiated
 * instruction set. The reference gives only the product with its bias; the test adds the prior
 * output and applies GELU itself, in that order, before comparing. Inputs come from fixed seeds,
 * so a failure repeats with the same numbers.
 */
#include "isaparam.h"
#include "randomvalues.h"

#include <ml/kernels/gemm.h>
#include <ml/kernels/poolgemv.h>
#include <ml/tensor.h>
#include <ml/threadpool.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace quillora::test {
namespace {

class PoolGemvTest : public EveryIsa {};

TEST_P(PoolGemvTest, MatchesTheReferenceForEveryRowCountAndEpilogue)
{
    ml::ThreadPool pool(3);
    struct Case {
        size_t k;
        int64_t n;
        ml::DType dtype;
    };
    // n leaves a short last group of matrix rows (one to three single rows);
    // k leaves a tail past the last whole cache line of a row (16 F32 or 32
    // half values), or is shorter than one line. The larger products are split
    // across the threads, mid-matrix, at group edges.
    const Case cases[] = {
        {1, 1, ml::DType::F32},     {5, 3, ml::DType::F16},      {31, 6, ml::DType::BF16},
        {32, 9, ml::DType::F16},    {48, 7, ml::DType::F32},     {97, 1031, ml::DType::F32},
        {768, 133, ml::DType::F16}, {300, 258, ml::DType::BF16}, {1000, 131, ml::DType::F16},
    };
    // The row count is a loop of its own rather than a field of Case, so each matrix shape meets
    // each count up to the limit, the limit itself included.
    for (const auto &c : cases)
        for (size_t m = 1; m <= ml::kGemvMaxRows; ++m)
            for (const bool withBias : {true, false})
                for (const auto accumulate : {ml::Accumulate::No, ml::Accumulate::Yes})
                    for (const auto activation : {ml::Activation::None, ml::Activation::Gelu}) {
                        SCOPED_TRACE(std::to_string(m) + "x" + std::to_string(c.k) + "x" + std::to_string(c.n) + " " +
                                     std::string(ml::dtypeName(c.dtype)) + (withBias ? " bias" : "") +
                                     (accumulate == ml::Accumulate::Yes ? " accumulate" : "") +
                                     (activation == ml::Activation::Gelu ? " gelu" : ""));
                        const auto x = randomValues(m * c.k, 1);
                        ml::Tensor wide(ml::DType::F32, {c.n, int64_t(c.k)});
                        const auto values = randomValues(size_t(c.n) * c.k, 2);
                        std::copy(values.begin(), values.end(), wide.f32());
                        // Both the reference and the kernel read the converted matrix, which keeps
                        // the loss of precision in F16 and BF16 out of the comparison.
                        const ml::Tensor w = ml::Tensor::convertedFrom(wide.view(), c.dtype);
                        const auto bias = randomValues(size_t(c.n), 3);
                        // Prior output, m rows of n values. It must show up in the result when
                        // accumulating and leave no trace otherwise.
                        const auto before = randomValues(m * size_t(c.n), 4);

                        // The expected values are held in double so that the GELU below adds next
                        // to no rounding of its own; the product stays float because
                        // linearReference writes floats.
                        std::vector<double> expected(before.size());
                        std::vector<float> product(before.size());
                        ml::linearReference(x.data(), m, c.k, w.view(), withBias ? bias.data() : nullptr,
                                            product.data());
                        for (size_t i = 0; i < expected.size(); ++i) {
                            // The prior output goes in before the activation, since GELU is not
                            // linear: GELU(a + b) is not GELU(a) + GELU(b).
                            double v = product[i] + (accumulate == ml::Accumulate::Yes ? before[i] : 0.f);
                            if (activation == ml::Activation::Gelu)
                                v = 0.5 * v * std::erfc(-v / std::sqrt(2.0));
                            expected[i] = v;
                        }
                        // A fresh copy for each combination, because the call writes its result
                        // over it.
                        std::vector<float> actual = before;
                        ml::gemvOnPool(x.data(), m, c.k, w.view(), withBias ? bias.data() : nullptr, actual.data(),
                                       pool, accumulate, activation, GetParam());
                        // Sums of k products of unit normals, in another order than the reference's.
                        const double tolerance = 1e-4 * std::sqrt(double(c.k));
                        // Outputs lie row after row, n values each: with n = 131, i = 140 is row
                        // 1, column 9. The bound is 1e-4 for k = 1 and about 3.2e-3 for k = 1000.
                        for (size_t i = 0; i < expected.size(); ++i)
                            ASSERT_NEAR(actual[i], expected[i], tolerance)
                                << "row " << i / size_t(c.n) << " column " << i % size_t(c.n);
                    }
}

QUILLORA_INSTANTIATE_FOR_EVERY_ISA(PoolGemvTest);

} // namespace
} // namespace quillora::test
