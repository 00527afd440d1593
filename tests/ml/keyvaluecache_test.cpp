#include "isaparam.h"
#include "randomvalues.h"

#include <ml/dtype.h>
#include <ml/kernels/attention.h>
#include <ml/kernels/keyvaluecache.h>
#include <ml/threadpool.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace quillora::test {
namespace {

class KeyValueCacheTest : public EveryIsa {};

// Values the cache holds exactly: the F16 rounding is the cache's, not the kernel's.
std::vector<float> halfValues(size_t n, unsigned seed)
{
    std::vector<float> v = randomValues(n, seed);
    for (float &x : v)
        x = ml::halfToFloat(ml::floatToHalf(x));
    return v;
}

TEST_P(KeyValueCacheTest, EqualsThePlainFormulaOverF16KeysAndValues)
{
    ml::ThreadPool pool(4);
    struct Case {
        size_t positions, rows, heads, headDim;
        float scale; // times 1/√headDim; larger ones make a peaked softmax
    };
    // Positions leave a part-filled last tile of 32 and split into several
    // chunks on four threads; rows cross the score kernels' row blocks; head
    // sizes take the sixteen-lane kernels (16, 64), only the eight-lane ones
    // (24) or the plain loops (20, 80).
    const Case cases[] = {
        {1, 1, 1, 16, 1.f},     {31, 2, 2, 24, 1.f},   {33, 5, 3, 64, 1.f},    {200, 1, 12, 64, 8.f},
        {1500, 1, 12, 64, 1.f}, {1500, 9, 2, 64, 4.f}, {250, 17, 2, 16, 1.f},  {97, 3, 2, 20, 1.f},
        {70, 2, 1, 80, 1.f},    {128, 4, 5, 32, 2.f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.positions) + " positions, " + std::to_string(c.rows) + " rows, " +
                     std::to_string(c.heads) + " heads of " + std::to_string(c.headDim));
        const size_t width = c.heads * c.headDim, stride = width + 3; // rows padded, as views into wider rows
        const auto keys = halfValues(c.positions * stride, 1);
        const auto values = halfValues(c.positions * stride, 2);
        const auto queries = randomValues(c.rows * width, 3);
        const float scale = c.scale / std::sqrt(float(c.headDim));

        std::vector<float> expected(c.rows * width);
        ml::attentionReference({queries.data(), keys.data(), values.data(), width, stride, stride, c.rows,
                                c.positions, c.heads, c.headDim, scale},
                               expected.data(), width);
        for (const ml::DType dtype : {ml::DType::F16, ml::DType::F32}) {
            ml::KeyValueCache cache(dtype);
            cache.assign(keys.data(), values.data(), stride, c.positions, c.heads, c.headDim, pool);
            std::vector<float> actual(c.rows * width, -1.f);
            cache.attend({queries.data(), c.rows, width, scale}, actual.data(), width, pool, GetParam());
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_NEAR(actual[i], expected[i], 2e-5f * (1.f + std::abs(expected[i])))
                    << ml::dtypeName(dtype) << ", row " << i / width << " column " << i % width;
        }
    }
}

TEST_P(KeyValueCacheTest, AssigningAnotherWindowReplacesEveryPosition)
{
    // GIVEN a cache that held a longer window with other heads
    ml::ThreadPool pool(3);
    const size_t heads = 2, hd = 64, width = heads * hd;
    ml::KeyValueCache cache;
    const auto oldKeys = halfValues(1500 * width, 4), oldValues = halfValues(1500 * width, 5);
    cache.assign(oldKeys.data(), oldValues.data(), width, 1500, 3, 32, pool);

    // WHEN a shorter window is assigned
    const size_t positions = 100;
    const auto keys = halfValues(positions * width, 6), values = halfValues(positions * width, 7);
    cache.assign(keys.data(), values.data(), width, positions, heads, hd, pool);
    EXPECT_EQ(cache.positions(), positions);

    // THEN only its positions are attended to
    const auto queries = randomValues(width, 8);
    std::vector<float> expected(width), actual(width);
    ml::attentionReference({queries.data(), keys.data(), values.data(), width, width, width, 1, positions, heads, hd,
                            0.125f},
                           expected.data(), width);
    cache.attend({queries.data(), 1, width, 0.125f}, actual.data(), width, pool, GetParam());
    for (size_t i = 0; i < width; ++i)
        ASSERT_NEAR(actual[i], expected[i], 2e-5f * (1.f + std::abs(expected[i]))) << i;
}

TEST_P(KeyValueCacheTest, AppendedPositionsAttendedCausallyEqualThePlainFormula)
{
    // A decoder's self-attention: a prompt of several rows, then one row a
    // step, each row seeing the positions up to its own. The cache grows past
    // its first blocks of positions on the way, and small steps run on the
    // calling thread while the longer prompt goes to the pool.
    ml::ThreadPool pool(4);
    struct Case {
        size_t heads, headDim;
        std::vector<size_t> rowsPerCall;
    };
    const Case cases[] = {
        {12, 64, {3, 1, 1, 1}},
        {2, 16, {1, 40, 1, 30, 1}},
        {3, 24, {70, 2, 1}},
        {2, 64, {200, 1, 9}},
        {1, 20, {5, 1}},
    };
    for (const auto &c : cases) {
        const size_t width = c.heads * c.headDim;
        SCOPED_TRACE(std::to_string(c.heads) + " heads of " + std::to_string(c.headDim));
        size_t total = 0;
        for (size_t rows : c.rowsPerCall)
            total += rows;
        const auto keys = halfValues(total * 3 * width, 9), values = halfValues(total * 3 * width, 10);
        const auto queries = randomValues(total * width, 11);
        const float scale = 1.f / std::sqrt(float(c.headDim));

        std::vector<float> expected(total * width);
        ml::attentionReference({queries.data(), keys.data(), values.data(), width, 3 * width, 3 * width, total, total,
                                c.heads, c.headDim, scale, 1, true, 0},
                               expected.data(), width);

        for (const ml::DType dtype : {ml::DType::F16, ml::DType::F32}) {
            SCOPED_TRACE(ml::dtypeName(dtype));
            ml::KeyValueCache cache(dtype);
            cache.clear(c.heads, c.headDim);
            std::vector<float> actual(total * width, -1.f);
            size_t start = 0;
            for (size_t rows : c.rowsPerCall) {
                // Keys and values as views into wider rows, as a stacked projection leaves them.
                cache.append(keys.data() + start * 3 * width, values.data() + start * 3 * width, 3 * width, rows);
                ASSERT_EQ(cache.positions(), start + rows);
                cache.attend({queries.data() + start * width, rows, width, scale, true, start},
                             actual.data() + start * width, width, pool, GetParam());
                start += rows;
            }
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_NEAR(actual[i], expected[i], 2e-5f * (1.f + std::abs(expected[i])))
                    << "row " << i / width << " column " << i % width;

            // Cleared, the cache starts again from position 0 on the same buffers.
            cache.clear(c.heads, c.headDim);
            cache.append(keys.data(), values.data(), 3 * width, 1);
            std::vector<float> first(width);
            cache.attend({queries.data(), 1, width, scale, true, 0}, first.data(), width, pool, GetParam());
            for (size_t i = 0; i < width; ++i)
                ASSERT_NEAR(first[i], expected[i], 2e-5f * (1.f + std::abs(expected[i])))
                    << "after clearing, column " << i;
        }
    }
}

QUILLORA_INSTANTIATE_FOR_EVERY_ISA(KeyValueCacheTest);

} // namespace
} // namespace quillora::test
