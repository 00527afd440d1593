#include <llm/quantizedmatrix.h>
#include <ml/kernels/isa.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace quillora {
namespace {

uint16_t encode(float value, ml::DType type)
{
    return type == ml::DType::BF16 ? ml::floatToBf16(value) : ml::floatToHalf(value);
}

// A matrix with its storage, built from codes chosen by the test.
struct Built {
    std::vector<uint32_t> words;
    std::vector<uint16_t> scales, biases;
    QuantizedMatrix matrix;
};

Built build(size_t rows, size_t cols, int groupSize, int bits, ml::DType type, std::mt19937 &random)
{
    Built b;
    const size_t perWord = 32 / size_t(bits);
    b.words.assign(rows * cols / perWord, 0);
    std::uniform_int_distribution<uint32_t> code(0, (1u << bits) - 1);
    for (size_t i = 0; i < rows * cols; ++i)
        b.words[i / perWord] |= code(random) << ((i % perWord) * size_t(bits));
    std::uniform_real_distribution<float> value(-0.05f, 0.05f);
    const size_t groups = rows * cols / size_t(groupSize);
    for (size_t g = 0; g < groups; ++g) {
        b.scales.push_back(encode(value(random), type));
        b.biases.push_back(encode(value(random) * 8, type));
    }
    b.matrix = QuantizedMatrix{b.words.data(), b.scales.data(), b.biases.data(), type, rows, cols, groupSize, bits};
    return b;
}

TEST(QuantizedMatrix, dequantisesHandBuiltGroups)
{
    // GIVEN one row of two 4-bit groups of 64 with known codes: the first word
    // 0x76543210 holds codes 0..7 least significant nibble first.
    struct Case {
        const char *name;
        ml::DType type;
        float scale0, bias0, scale1, bias1;
    };
    const Case cases[] = {
        {"f16 positive scale", ml::DType::F16, 0.5f, -1.0f, 0.25f, 2.0f},
        {"f16 negative scale, zero bias", ml::DType::F16, -0.5f, 0.0f, -2.0f, 0.0f},
        {"bf16", ml::DType::BF16, 0.125f, 3.0f, -1.0f, -0.5f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> words(16, 0xffffffffu);
        words[0] = 0x76543210u;
        words[1] = 0xfedcba98u;
        words[8] = 0x0000000fu; // group 1 starts: code 15, then zeros
        const uint16_t scales[] = {encode(c.scale0, c.type), encode(c.scale1, c.type)};
        const uint16_t biases[] = {encode(c.bias0, c.type), encode(c.bias1, c.type)};
        const QuantizedMatrix m{words.data(), scales, biases, c.type, 1, 128, 64, 4};
        std::vector<float> row(128);
        // WHEN
        dequantizeRow(m, 0, row.data());
        // THEN w = scale · code + bias, per group
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(row[size_t(i)], c.scale0 * float(i) + c.bias0) << i;
        EXPECT_FLOAT_EQ(row[16], c.scale0 * 15 + c.bias0);
        EXPECT_FLOAT_EQ(row[63], c.scale0 * 15 + c.bias0);
        EXPECT_FLOAT_EQ(row[64], c.scale1 * 15 + c.bias1);
        EXPECT_FLOAT_EQ(row[65], c.bias1);
        EXPECT_FLOAT_EQ(row[71], c.bias1);
        EXPECT_FLOAT_EQ(row[72], c.scale1 * 15 + c.bias1);
    }
}

TEST(QuantizedMatrix, dequantisesEightAndTwoBitCodes)
{
    const uint16_t one = ml::floatToHalf(1.0f), zero = ml::floatToHalf(0.0f);
    std::vector<uint32_t> eight(8, 0);
    eight[0] = 0x030201ffu; // codes 255, 1, 2, 3
    std::vector<float> row(32);
    dequantizeRow(QuantizedMatrix{eight.data(), &one, &zero, ml::DType::F16, 1, 32, 32, 8}, 0, row.data());
    EXPECT_EQ(row[0], 255.0f);
    EXPECT_EQ(row[1], 1.0f);
    EXPECT_EQ(row[3], 3.0f);
    EXPECT_EQ(row[4], 0.0f);

    std::vector<uint32_t> two(2, 0);
    two[0] = 0b11100100u; // codes 0, 1, 2, 3
    dequantizeRow(QuantizedMatrix{two.data(), &one, &zero, ml::DType::F16, 1, 32, 32, 2}, 0, row.data());
    EXPECT_EQ(row[0], 0.0f);
    EXPECT_EQ(row[1], 1.0f);
    EXPECT_EQ(row[2], 2.0f);
    EXPECT_EQ(row[3], 3.0f);
    EXPECT_EQ(row[4], 0.0f);
}

// The exact product of dequantised weights, in double.
std::vector<double> reference(const QuantizedMatrix &m, const std::vector<float> &x)
{
    std::vector<double> y(m.rows);
    std::vector<float> row(m.cols);
    for (size_t r = 0; r < m.rows; ++r) {
        dequantizeRow(m, r, row.data());
        for (size_t c = 0; c < m.cols; ++c)
            y[r] += double(row[c]) * x[c];
    }
    return y;
}

TEST(QuantizedMatrix, fusedProductsMatchDequantiseThenMultiply)
{
    struct Case {
        const char *name;
        size_t rows, cols;
        int groupSize, bits;
        ml::DType type;
    };
    const Case cases[] = {
        {"4-bit g64 f16, odd rows", 37, 192, 64, 4, ml::DType::F16},
        {"4-bit g64 bf16", 5, 2048, 64, 4, ml::DType::BF16},
        {"4-bit g64, fewer than eight groups", 3, 320, 64, 4, ml::DType::F16},
        {"4-bit g64, eight groups and a tail", 4, 640, 64, 4, ml::DType::BF16},
        {"4-bit g128", 9, 256, 128, 4, ml::DType::F16},
        {"4-bit g32 (no int8 path)", 7, 96, 32, 4, ml::DType::F16},
        {"8-bit g64", 6, 128, 64, 8, ml::DType::F16},
    };
    std::mt19937 random(7);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Built b = build(c.rows, c.cols, c.groupSize, c.bits, c.type, random);
        std::normal_distribution<float> normal(0.0f, 1.0f);
        std::vector<float> x(c.cols);
        for (auto &v : x)
            v = normal(random);
        const std::vector<double> expected = reference(b.matrix, x);

        std::vector<float> y(c.rows);
        matVecRows(b.matrix, x.data(), y.data(), 0, c.rows);
        for (size_t r = 0; r < c.rows; ++r)
            EXPECT_NEAR(y[r], expected[r], 1e-4 * (1 + std::fabs(expected[r]))) << r;

        if (!supportsInt8(b.matrix))
            continue;
        QuantizedActivations qx;
        qx.quantize(x.data(), c.cols, c.groupSize);
        for (const Int8Kernel kernel : availableInt8Kernels()) {
            SCOPED_TRACE(int8KernelName(kernel));
            std::vector<float> y8(c.rows, NAN);
            matVecRowsInt8(kernel, b.matrix, qx, y8.data(), 1, c.rows); // row 0 left alone
            EXPECT_TRUE(std::isnan(y8[0]));
            for (size_t r = 1; r < c.rows; ++r) {
                // Rounding x to steps of max|x|/32639 moves each term by at most
                // half a step times |scale · code|.
                double bound = 1e-4 * (1 + std::fabs(expected[r]));
                for (size_t g = 0; g < b.matrix.groupsPerRow(); ++g)
                    bound += std::fabs(b.matrix.scale(r, g)) * 15.0 * double(c.groupSize) * qx.steps[g] / 2;
                EXPECT_NEAR(y8[r], expected[r], bound) << r;
            }
        }
    }
}

// x as the integer kernels see it, in the natural element order.
std::vector<float> roundedInputs(const QuantizedActivations &qx, size_t cols)
{
    std::vector<float> x(cols);
    for (size_t c = 0; c < cols; ++c)
        x[c] = qx.rounded(c);
    return x;
}

TEST(QuantizedMatrix, activationsRoundToWithinHalfASixteenBitStep)
{
    // GIVEN groups of 64 filled by each rule
    struct Case {
        const char *name;
        float (*value)(size_t i);
    };
    const Case cases[] = {
        {"zeros (no step)", [](size_t) { return 0.0f; }},
        {"one outlier among small values", [](size_t i) { return i == 17 ? -300.0f : 1e-3f * float(i); }},
        {"largest magnitude positive and negative",
         [](size_t i) { return i % 2 ? 5.0f : -5.0f + 1e-4f * float(i); }},
        {"a ramp through zero", [](size_t i) { return float(i) - 31.5f; }},
        {"tiny values", [](size_t i) { return 1e-30f * float(int(i) - 20); }},
    };
    // AND the two roundings, to 16 bits and to 8
    struct Rounding {
        ActivationBits bits;
        float largestCode;
    };
    for (const Rounding rounding : {Rounding{ActivationBits::Sixteen, 32639.0f}, Rounding{ActivationBits::Eight, 127.0f}}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(rounding.largestCode);
            std::vector<float> x(128);
            for (size_t i = 0; i < x.size(); ++i)
                x[i] = c.value(i % 64) * (i < 64 ? 1.0f : -0.5f);
            QuantizedActivations qx;
            qx.quantize(x.data(), x.size(), 64, rounding.bits);
            for (size_t g = 0; g < 2; ++g) {
                float largest = 0.0f;
                double sum = 0;
                for (size_t i = g * 64; i < (g + 1) * 64; ++i) {
                    largest = std::max(largest, std::fabs(x[i]));
                    sum += qx.rounded(i);
                }
                // THEN each input is within half a step of max|x| / 32639 (or /
                // 127), the high bytes stay inside int8 without wrapping (and are
                // 0 for 8 bits), and the group keeps the sum of what the products see
                EXPECT_FLOAT_EQ(qx.steps[g], largest / rounding.largestCode);
                EXPECT_NEAR(qx.sums[g], sum, 1e-5 * (std::fabs(sum) + largest));
            }
            for (size_t i = 0; i < x.size(); ++i) {
                EXPECT_NEAR(qx.rounded(i), x[i], 0.51 * qx.steps[i / 64]) << i;
                EXPECT_GE(qx.high[i], -127);
                if (rounding.bits == ActivationBits::Eight) {
                    EXPECT_EQ(qx.high[i], 0) << i;
                }
            }
        }
    }
}

TEST(QuantizedMatrix, activationsRoundAlikeWithAndWithoutVectorInstructions)
{
    // GIVEN a group whose largest input is 32639, so the step is exactly 1 and
    // the inputs k + 0.5 sit on ties, which round to the even neighbour; a group
    // of huge magnitudes; and a group of ordinary values
    std::vector<float> x(192);
    for (size_t i = 0; i < 64; ++i)
        x[i] = i == 0 ? 32639.0f : float(int(i) - 32) + 0.5f;
    for (size_t i = 64; i < 128; ++i)
        x[i] = i % 2 ? -1e30f : 1e30f * 0.99999f;
    std::mt19937 random(19);
    std::normal_distribution<float> normal(0.0f, 3.0f);
    for (size_t i = 128; i < 192; ++i)
        x[i] = normal(random);
    QuantizedActivations vector, generic;
    vector.quantize(x.data(), x.size(), 64);
    // WHEN the same inputs are rounded with every vector instruction set hidden
    const ml::Isa before = ml::limitIsa(ml::Isa::Generic);
    generic.quantize(x.data(), x.size(), 64);
    ml::limitIsa(before);
    // THEN both give the same planes, steps and sums, and the ties went to even
    for (size_t g = 0; g < 3; ++g) {
        EXPECT_EQ(vector.steps[g], generic.steps[g]) << g;
        EXPECT_EQ(vector.sums[g], generic.sums[g]) << g;
    }
    for (size_t c = 0; c < x.size(); ++c)
        ASSERT_EQ(vector.rounded(c), generic.rounded(c)) << c;
    EXPECT_EQ(vector.steps[0], 1.0f);
    EXPECT_EQ(vector.rounded(1), -30.0f); // -30.5
    EXPECT_EQ(vector.rounded(2), -30.0f); // -29.5
    EXPECT_EQ(vector.rounded(32), 0.0f);  // 0.5
    EXPECT_EQ(vector.rounded(33), 2.0f);  // 1.5
}

TEST(QuantizedMatrix, quantizingStraightIntoABlockMatchesRoundingThenInterleaving)
{
    // GIVEN a chunk of inputs that fills one block and part of another, in
    // groups of 64 and 128, on rows that end in a half run
    std::mt19937 random(23);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    for (const int groupSize : {64, 128}) {
        SCOPED_TRACE(groupSize);
        const size_t cols = groupSize == 64 ? 320 : 384, count = 21;
        std::vector<float> x(count * cols);
        for (auto &v : x)
            v = normal(random) * (1.0f + float(random() % 50));
        for (const ActivationBits bits : {ActivationBits::Sixteen, ActivationBits::Eight}) {
            for (const PromptKernel kernel : availablePromptKernels()) {
                SCOPED_TRACE(promptKernelName(kernel));
                SCOPED_TRACE(bits == ActivationBits::Eight ? "8 bits" : "16 bits");
                std::vector<QuantizedActivations> inputs(count);
                for (size_t i = 0; i < count; ++i)
                    inputs[i].quantize(x.data() + i * cols, cols, groupSize, bits);
                InterleavedActivations interleaved, straight;
                interleaved.resize(count, cols, groupSize, kernel);
                straight.resize(count, cols, groupSize, kernel, bits);
                // WHEN each block is filled both ways
                for (size_t block = 0; block < interleaved.blocks(); ++block) {
                    interleaved.interleaveBlock(inputs.data(), block);
                    straight.quantizeBlock(x.data(), cols, block);
                }
                // THEN every word and factor agrees
                EXPECT_TRUE(std::equal(straight.words.begin(), straight.words.end(), interleaved.words.begin()));
                EXPECT_TRUE(std::equal(straight.steps.begin(), straight.steps.end(), interleaved.steps.begin()));
                EXPECT_TRUE(std::equal(straight.sums.begin(), straight.sums.end(), interleaved.sums.begin()));
            }
        }
    }
}

TEST(QuantizedMatrix, aLimitToAvx2LeavesOnlyTheAvx2Kernels)
{
    // GIVEN what this CPU has with no limit
    const ml::Isa before = ml::limitIsa(ml::Isa::Avx512);
    const bool avx2 = ml::cpuHas(ml::Isa::Avx2), avxVnni = ml::cpuHas(ml::Isa::AvxVnni);
    const Int8Kernel plain = avx2 ? Int8Kernel::Avx2 : Int8Kernel::Scalar;
    struct Case {
        ml::Isa limit;
        Int8Kernel fastest;
    };
    const Case cases[] = {
        {ml::Isa::Avx2, plain},
        {ml::Isa::AvxVnni, avxVnni ? Int8Kernel::AvxVnni : plain},
        {ml::Isa::Generic, Int8Kernel::Scalar},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(ml::isaName(c.limit));
        // WHEN a limit hides the later sets
        ml::limitIsa(c.limit);
        const auto kernels = availableInt8Kernels();
        // THEN the fastest kernel left is the one of the last set it keeps
        EXPECT_EQ(kernels.back(), c.fastest) << int8KernelName(kernels.back());
    }
    ml::limitIsa(before);
}

TEST(QuantizedMatrix, int8ProductIsExactForTheRoundedInputs)
{
    // GIVEN groups with large biases and inputs far from zero mean, where the
    // bias term dominates: a bias multiplying the exact input sum while the codes
    // multiply the rounded inputs would leave a visible error.
    std::mt19937 random(11);
    for (const int groupSize : {64, 128}) {
        SCOPED_TRACE(groupSize);
        Built b = build(24, 1024, groupSize, 4, ml::DType::F16, random);
        for (auto &bias : b.biases)
            bias = ml::floatToHalf(2.0f + ml::halfToFloat(bias));
        std::uniform_real_distribution<float> shifted(0.3f, 1.7f);
        std::vector<float> x(1024);
        for (auto &v : x)
            v = shifted(random);
        QuantizedActivations qx;
        qx.quantize(x.data(), x.size(), groupSize);
        // THEN every kernel gives the product of the dequantised weights with the
        // rounded x, up to float accumulation
        const auto expected = reference(b.matrix, roundedInputs(qx, x.size()));
        for (const Int8Kernel kernel : availableInt8Kernels()) {
            SCOPED_TRACE(int8KernelName(kernel));
            std::vector<float> y(24);
            matVecRowsInt8(kernel, b.matrix, qx, y.data(), 0, 24);
            for (size_t r = 0; r < 24; ++r)
                EXPECT_NEAR(y[r], expected[r], 2e-5 * (1 + std::fabs(expected[r]))) << r;
        }
    }
}

TEST(QuantizedMatrix, everyInt8KernelGivesTheScalarKernelsBits)
{
    // GIVEN rows whose length ends in each way the kernels step through it: a
    // lone 64 (a half run), whole 512-bit steps of 16 groups, steps with runs
    // left over, and a half run after them; groups of 64, 128 and 256; inputs
    // of mixed scales and inputs all at the largest rounded magnitude, where
    // a 16-bit intermediate sum would overflow first
    struct Case {
        const char *name;
        size_t cols;
        int groupSize;
        ml::DType type;
    };
    const Case cases[] = {
        {"one group of 64", 64, 64, ml::DType::F16},
        {"a run and a half", 192, 64, ml::DType::BF16},
        {"one step of sixteen groups", 1024, 64, ml::DType::F16},
        {"one step and a half run", 1088, 64, ml::DType::BF16},
        {"two steps and one run left over", 2176, 64, ml::DType::F16},
        {"three steps and four runs left over", 3584, 64, ml::DType::BF16},
        {"groups of 128", 2176, 128, ml::DType::F16},
        {"groups of 256 with runs left over", 1280, 256, ml::DType::BF16},
    };
    std::mt19937 random(17);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Built b = build(11, c.cols, c.groupSize, 4, c.type, random);
        std::normal_distribution<float> normal(0.0f, 1.0f);
        std::vector<float> mixed(c.cols), extreme(c.cols);
        for (size_t i = 0; i < c.cols; ++i) {
            mixed[i] = normal(random) * (1.0f + float(random() % 100));
            extreme[i] = i % 3 == 0 ? 2.5f : -2.5f;
        }
        for (const auto *x : {&mixed, &extreme}) {
            QuantizedActivations qx;
            qx.quantize(x->data(), c.cols, c.groupSize);
            std::vector<float> expected(11);
            matVecRowsInt8(Int8Kernel::Scalar, b.matrix, qx, expected.data(), 0, 11);
            // THEN each kernel's result equals the scalar one bit for bit
            for (const Int8Kernel kernel : availableInt8Kernels()) {
                SCOPED_TRACE(int8KernelName(kernel));
                std::vector<float> y(11);
                matVecRowsInt8(kernel, b.matrix, qx, y.data(), 0, 11);
                for (size_t r = 0; r < 11; ++r)
                    EXPECT_EQ(y[r], expected[r]) << "row " << r;
            }
        }
    }
}

TEST(QuantizedMatrix, aChunkOfInputsGivesEachInputsOwnProductExactly)
{
    // GIVEN chunks of inputs in whole and partial blocks (eight inputs for the
    // 256-bit kernels, sixteen for the others) and tiles of four blocks, against rows of
    // eight groups and a tail, fewer than eight groups, and whole blocks of
    // groups, on row ranges that are and are not whole tiles of 16 rows
    struct Case {
        const char *name;
        size_t cols;
        int groupSize;
        ml::DType type;
        size_t inputs;
        size_t rows; // rows 2 .. rows - 1 are multiplied
    };
    const Case cases[] = {
        {"eight groups and a tail, one full and one partial block", 640, 64, ml::DType::BF16, 11, 9},
        {"fewer than eight groups", 320, 64, ml::DType::BF16, 11, 9},
        {"whole blocks of groups", 2048, 64, ml::DType::BF16, 11, 9},
        {"a tile of four blocks and a partial one", 1152, 128, ml::DType::F16, 45, 9},
        {"more than one pass of 64 inputs", 512, 64, ml::DType::F16, 70, 9},
        {"the fewest inputs the prompt kernel takes", 640, 64, ml::DType::F16, 4, 9},
        {"too few for the prompt kernel", 640, 64, ml::DType::BF16, 3, 9},
        {"two whole tiles of rows and inputs", 512, 64, ml::DType::F16, 32, 34},
        {"tiles of rows with a tail, inputs one past two tiles", 768, 128, ml::DType::BF16, 33, 39},
        {"one group of 128", 128, 128, ml::DType::F16, 17, 21},
    };
    std::mt19937 random(13);
    for (const PromptKernel kernel : availablePromptKernels()) {
        SCOPED_TRACE(promptKernelName(kernel));
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            const Built b = build(c.rows, c.cols, c.groupSize, 4, c.type, random);
            std::normal_distribution<float> normal(0.0f, 1.0f);
            std::vector<QuantizedActivations> inputs(c.inputs);
            for (auto &input : inputs) {
                std::vector<float> x(c.cols);
                for (auto &v : x)
                    v = normal(random) * (1.0f + float(random() % 100));
                input.quantize(x.data(), c.cols, c.groupSize);
            }
            // WHEN rows 2.. are multiplied by the whole chunk
            std::vector<float> chunk(inputs.size() * c.rows, NAN);
            matMulRowsInt8(kernel, b.matrix, inputs.data(), inputs.size(), chunk.data(), c.rows, 2, c.rows);
            // THEN each input gets bit for bit what it gets alone, and rows 0..1 are untouched
            for (size_t i = 0; i < inputs.size(); ++i) {
                std::vector<float> alone(c.rows);
                matVecRowsInt8(b.matrix, inputs[i], alone.data(), 2, c.rows);
                EXPECT_TRUE(std::isnan(chunk[i * c.rows]) && std::isnan(chunk[i * c.rows + 1]));
                for (size_t r = 2; r < c.rows; ++r)
                    EXPECT_EQ(chunk[i * c.rows + r], alone[r]) << "input " << i << " row " << r;
            }
        }
    }
}

// The same matrix with its tensors rearranged into row blocks.
struct InRowBlocks {
    explicit InRowBlocks(const QuantizedMatrix &rowMajor)
        : words(rowMajor.rows * rowMajor.wordsPerRow()), scales(rowMajor.rows * rowMajor.groupsPerRow()),
          biases(scales.size()), matrix(writeRowBlocks(rowMajor, words.data(), scales.data(), biases.data()))
    {
    }
    std::vector<uint32_t> words;
    std::vector<uint16_t> scales, biases;
    QuantizedMatrix matrix;
};

TEST(QuantizedMatrix, rowBlocksGiveEveryKernelTheRowMajorBits)
{
    // GIVEN matrices of whole blocks of rows whose rows end in each way the
    // kernels step through them (a lone half run, runs and a half, whole
    // steps, groups of 128 and 256), stored row-major and in row blocks
    struct Case {
        const char *name;
        size_t rows, cols;
        int groupSize;
        ml::DType type;
    };
    const Case cases[] = {
        {"one group of 64", 16, 64, 64, ml::DType::F16},
        {"a run and a half", 32, 192, 64, ml::DType::BF16},
        {"a model's width", 48, 2048, 64, ml::DType::F16},
        {"whole steps and a half run", 32, 1088, 64, ml::DType::BF16},
        {"groups of 128", 32, 2176, 128, ml::DType::F16},
        {"groups of 256 with runs left over", 16, 1280, 256, ml::DType::BF16},
    };
    std::mt19937 random(23);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Built b = build(c.rows, c.cols, c.groupSize, 4, c.type, random);
        ASSERT_TRUE(fitsRowBlocks(b.matrix));
        const InRowBlocks blocked(b.matrix);
        EXPECT_EQ(blocked.matrix.byteSize(), b.matrix.byteSize());
        for (size_t r = 0; r < c.rows; r += 5) {
            std::vector<float> rowMajor(c.cols), fromBlocks(c.cols);
            dequantizeRow(b.matrix, r, rowMajor.data());
            dequantizeRow(blocked.matrix, r, fromBlocks.data());
            EXPECT_EQ(rowMajor, fromBlocks) << "row " << r;
        }
        std::normal_distribution<float> normal(0.0f, 1.0f);
        for (const ActivationBits bits : {ActivationBits::Sixteen, ActivationBits::Eight}) {
            SCOPED_TRACE(bits == ActivationBits::Eight ? "8 bits" : "16 bits");
            std::vector<QuantizedActivations> inputs(20);
            for (auto &input : inputs) {
                std::vector<float> x(c.cols);
                for (auto &v : x)
                    v = normal(random) * (1.0f + float(random() % 100));
                input.quantize(x.data(), c.cols, c.groupSize, bits);
            }
            // WHEN each kernel multiplies whole blocks, and a range that starts and ends inside blocks
            for (const auto &[begin, end] : {std::pair<size_t, size_t>{0, c.rows}, {3, c.rows - 5}}) {
                SCOPED_TRACE(begin);
                std::vector<float> expected(c.rows);
                matVecRowsInt8(Int8Kernel::Scalar, b.matrix, inputs[0], expected.data(), begin, end);
                // THEN each gives the row-major bits and leaves the rows outside the range alone
                for (const Int8Kernel kernel : availableInt8Kernels()) {
                    SCOPED_TRACE(int8KernelName(kernel));
                    std::vector<float> y(c.rows, NAN);
                    matVecRowsInt8(kernel, blocked.matrix, inputs[0], y.data(), begin, end);
                    for (size_t r = 0; r < c.rows; ++r) {
                        if (r < begin || r >= end)
                            EXPECT_TRUE(std::isnan(y[r])) << "row " << r;
                        else
                            EXPECT_EQ(y[r], expected[r]) << "row " << r;
                    }
                }
                for (const PromptKernel kernel : availablePromptKernels()) {
                    SCOPED_TRACE(promptKernelName(kernel));
                    std::vector<float> chunk(inputs.size() * c.rows, NAN);
                    matMulRowsInt8(kernel, blocked.matrix, inputs.data(), inputs.size(), chunk.data(), c.rows, begin,
                                   end);
                    for (size_t i = 0; i < inputs.size(); ++i) {
                        std::vector<float> alone(c.rows);
                        matVecRowsInt8(Int8Kernel::Scalar, b.matrix, inputs[i], alone.data(), begin, end);
                        for (size_t r = begin; r < end; ++r)
                            EXPECT_EQ(chunk[i * c.rows + r], alone[r]) << "input " << i << " row " << r;
                    }
                }
            }
        }
    }
}

TEST(QuantizedMatrix, rowBlocksOfTheLargestCodesAndInputsGiveTheRowMajorBits)
{
    // GIVEN a block of rows whose codes are all 15 times inputs all at the
    // largest rounded magnitude, one sign per group: the largest sums any
    // kernel's narrow intermediate sums meet
    std::mt19937 random(29);
    for (const ActivationBits bits : {ActivationBits::Sixteen, ActivationBits::Eight}) {
        SCOPED_TRACE(bits == ActivationBits::Eight ? "8 bits" : "16 bits");
        Built b = build(16, 1024, 64, 4, ml::DType::F16, random);
        std::fill(b.words.begin(), b.words.end(), 0xffffffffu);
        const InRowBlocks blocked(b.matrix);
        std::vector<float> x(1024);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = i / 64 % 2 ? -3.0f : 3.0f;
        QuantizedActivations qx;
        qx.quantize(x.data(), x.size(), 64, bits);
        std::vector<float> expected(16);
        matVecRowsInt8(Int8Kernel::Scalar, b.matrix, qx, expected.data(), 0, 16);
        // THEN every kernel's exact integer dots give the scalar kernel's bits
        for (const Int8Kernel kernel : availableInt8Kernels()) {
            SCOPED_TRACE(int8KernelName(kernel));
            std::vector<float> y(16);
            matVecRowsInt8(kernel, blocked.matrix, qx, y.data(), 0, 16);
            EXPECT_EQ(y, expected);
        }
    }
}

TEST(QuantizedMatrix, int8RoundingIsSmallOnTypicalInputs)
{
    std::mt19937 random(3);
    const Built b = build(64, 2048, 64, 4, ml::DType::F16, random);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    std::vector<float> x(2048);
    for (auto &v : x)
        v = normal(random);
    const auto expected = reference(b.matrix, x);
    QuantizedActivations qx;
    qx.quantize(x.data(), 2048, 64);
    std::vector<float> y(64);
    matVecRowsInt8(b.matrix, qx, y.data(), 0, 64);
    double error = 0, norm = 0;
    for (size_t r = 0; r < 64; ++r) {
        error += (y[r] - expected[r]) * (y[r] - expected[r]);
        norm += expected[r] * expected[r];
    }
    // 16-bit rounding; 8 bits gave about 1e-2
    EXPECT_LT(std::sqrt(error / norm), 2e-4);
}

} // namespace
} // namespace quillora
