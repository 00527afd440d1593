/*
 * Checks two combined matrix products that run in one parallel loop: several weights applied to
 * the same inputs with a finishing step, and a gated pair. Random quantized matrices supply the
 * weights. The first test records from inside the finishing callback which rows were reported and
 * what they held at that moment; the second compares the gated result with two separate products
 * of the same kernel.
 */
#include <llm/linearweight.h>
#include <ml/dtype.h>
#include <ml/threadpool.h>

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <random>
#include <vector>

namespace quillora {
namespace {

// A random 4-bit group-64 matrix with its storage.
struct RandomMatrix {
    // Eight 4-bit codes fit in a 32-bit word and each group of 64 codes has one scale and one
    // bias, so 256 x 128 needs 4096 words and 512 scales. The columns must be a multiple of 64.
    // The seed fixes the contents.
    RandomMatrix(size_t rows, size_t cols, uint32_t seed)
        : words(rows * cols / 8), scales(rows * cols / 64), biases(rows * cols / 64)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> value(-0.05f, 0.05f);
        for (auto &w : words)
            w = random();
        for (size_t g = 0; g < scales.size(); ++g) {
            scales[g] = ml::floatToHalf(value(random));
            biases[g] = ml::floatToHalf(value(random));
        }
        // The descriptor takes raw pointers into the three vectors, which is why they are sized
        // and filled first and live in the same struct as the weight.
        weight = LinearWeight(
            QuantizedMatrix{words.data(), scales.data(), biases.data(), ml::DType::F16, rows, cols, 64, 4});
    }
    std::vector<uint32_t> words;
    std::vector<uint16_t> scales, biases;
    LinearWeight weight;
};

TEST(LinearWeight, finishSeesEachAlignedRangeOnceWithItsRowsDone)
{
    // GIVEN two products of one input chunk on four threads, as q and k with heads of `alignment` rows
    const RandomMatrix first(256, 128, 1), second(64, 128, 2);
    ml::ThreadPool pool(4);
    struct Case {
        size_t inputs, alignment;
        DecodeKernel kernel;
    };
    // Covers a single input and a chunk of seven. With alignment 64 the second output, having 64
    // rows, can only be finished as one range from 0 to 64.
    for (const Case c : {Case{1, 16, DecodeKernel::Int8Activations}, Case{1, 64, DecodeKernel::Int8Activations},
                         Case{7, 32, DecodeKernel::Int8Activations}, Case{7, 16, DecodeKernel::Float}}) {
        SCOPED_TRACE(testing::Message() << c.inputs << " inputs, alignment " << c.alignment);
        std::vector<float> x(c.inputs * 128);
        std::mt19937 random(3);
        std::normal_distribution<float> normal;
        for (auto &v : x)
            v = normal(random);
        // NaN marks values not yet written. A row finished too early would be copied as NaN, and
        // NaN equals nothing, so the comparison at the end would fail.
        std::vector<float> y0(c.inputs * 256, NAN), y1(c.inputs * 64, NAN);
        const std::vector<float> *outputs[] = {&y0, &y1};
        const size_t rows[] = {256, 64};
        std::mutex mutex;
        std::vector<std::vector<int>> seen = {std::vector<int>(256), std::vector<int>(64)};
        std::vector<std::vector<float>> atFinish = {y0, y1};
        LinearScratch scratch;
        // WHEN both run in one loop with a finishing step
        LinearWeight::applyAll({{&first.weight, y0.data()}, {&second.weight, y1.data()}}, x.data(), c.inputs, pool,
                               scratch, c.kernel, c.alignment, [&](size_t output, size_t begin, size_t end) {
                                   // Pool threads may call this at the same time, and they share
                                   // seen and atFinish.
                                   std::lock_guard lock(mutex);
                                   EXPECT_EQ(begin % c.alignment, 0u);
                                   EXPECT_EQ(end % c.alignment, 0u);
                                   for (size_t r = begin; r < end; ++r) {
                                       ++seen[output][r];
                                       // Outputs lie input after input, so row r of input i is at
                                       // i * rows + r: row 5 of input 2 in the first output is 2 *
                                       // 256 + 5 = 517.
                                       for (size_t i = 0; i < c.inputs; ++i)
                                           atFinish[output][i * rows[output] + r] =
                                               (*outputs[output])[i * rows[output] + r];
                                   }
                               });
        // THEN every row is finished exactly once, after its product is written
        for (size_t o = 0; o < 2; ++o) {
            // A count of 0 means a skipped row and 2 means overlapping ranges.
            for (size_t r = 0; r < rows[o]; ++r)
                EXPECT_EQ(seen[o][r], 1) << "output " << o << " row " << r;
            // The copy taken in the callback must equal the final output, so nothing may change a
            // row after it was finished.
            for (size_t i = 0; i < atFinish[o].size(); ++i)
                ASSERT_EQ(atFinish[o][i], (*outputs[o])[i]) << "output " << o << " value " << i;
        }
    }
}

TEST(LinearWeight, gatedProductIsSiluOfTheGateTimesTheUpProjection)
{
    // GIVEN gate and up projections and a chunk of five inputs
    const RandomMatrix gate(96, 128, 4), up(96, 128, 5);
    ml::ThreadPool pool(3);
    std::vector<float> x(5 * 128);
    std::mt19937 random(6);
    std::normal_distribution<float> normal;
    for (auto &v : x)
        v = normal(random) * 4;
    for (const DecodeKernel kernel : {DecodeKernel::Int8Activations, DecodeKernel::Float}) {
        SCOPED_TRACE(int(kernel));
        LinearScratch scratch;
        std::vector<float> g(5 * 96), u(5 * 96), expectedGate(5 * 96), expectedUp(5 * 96);
        // The reference uses the same kernel as the gated call, so the rounding of the 8-bit path
        // does not count as a difference.
        gate.weight.apply(x.data(), 5, expectedGate.data(), pool, scratch, kernel);
        up.weight.apply(x.data(), 5, expectedUp.data(), pool, scratch, kernel);
        // WHEN
        LinearWeight::applyGated(gate.weight, up.weight, x.data(), 5, g.data(), u.data(), pool, scratch, kernel);
        // THEN each element is SiLU(gate) · up of the separate products
        for (size_t i = 0; i < g.size(); ++i) {
            // SiLU is z times the sigmoid of z: 0 stays 0, and 2 becomes 2 / (1 + 0.135), about
            // 1.76.
            const float silu = expectedGate[i] / (1.0f + std::exp(-expectedGate[i]));
            // The second buffer keeps the plain up product; only the first receives the gated
            // result.
            EXPECT_FLOAT_EQ(u[i], expectedUp[i]) << i;
            // The tolerance grows with the value but never falls below 1e-5, so results near zero
            // do not need an exact match: a product of 3 allows 4e-5.
            EXPECT_NEAR(g[i], silu * expectedUp[i], 1e-5f * (1 + std::fabs(silu * expectedUp[i]))) << i;
        }
    }
}

} // namespace
} // namespace quillora
