#include "isaparam.h"

#include <ml/kernels/attention.h>
#include <ml/threadpool.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace quillora::test {
namespace {

class AttentionTest : public EveryIsa {};

TEST_P(AttentionTest, BlockedAttentionEqualsThePlainFormula)
{
    ml::ThreadPool pool(4);
    struct Case {
        size_t queries, keys, heads, headDim, rowBlock;
    };
    // Head widths hit the 32-column tiles, the 8-column tiles and a scalar tail
    // (and, sixteen lanes wide, a last 32-column tile half or a quarter full);
    // key counts leave a tail past the 16- and 32-key slabs; row counts leave a
    // last block shorter than the others (and shorter than the row tiles), and
    // blocks of 17 rows take a tile of each height (12, 4 and 1); head counts
    // past four leave a last group of heads smaller than the others.
    const Case cases[] = {
        {1, 1, 1, 8, 96},     {7, 5, 2, 12, 3},     {97, 33, 3, 64, 96},  {200, 150, 12, 64, 96},
        {10, 16, 4, 40, 4},   {65, 1500, 2, 64, 32}, {13, 29, 5, 3, 5},    {96, 96, 1, 64, 96},
        {37, 70, 9, 64, 25},  {30, 47, 6, 80, 13},  {50, 40, 3, 48, 17},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.queries) + " queries, " + std::to_string(c.keys) + " keys, " +
                     std::to_string(c.heads) + "×" + std::to_string(c.headDim) + ", blocks of " +
                     std::to_string(c.rowBlock));
        // Queries, keys and values side by side in one row, as the encoder's projection leaves them.
        const size_t d = c.heads * c.headDim, stride = 3 * d, rows = std::max(c.queries, c.keys);
        std::mt19937 random(unsigned(c.queries * 31 + c.keys));
        std::normal_distribution<float> normal(0.f, 1.5f);
        std::vector<float> qkv(rows * stride);
        for (float &x : qkv)
            x = normal(random);
        const ml::AttentionInput input{qkv.data(), qkv.data() + d, qkv.data() + 2 * d, stride, stride, stride,
                                       c.queries, c.keys, c.heads, c.headDim, 0.125f};
        // A wider output row checks that nothing is written outside the heads' columns.
        const size_t outStride = d + 3;
        std::vector<float> expected(c.queries * outStride, -7.f), actual(expected);
        ml::attentionReference(input, expected.data(), outStride);
        ml::BlockedAttention attention(GetParam());
        attention.run(input, actual.data(), outStride, pool, c.rowBlock);
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_NEAR(actual[i], expected[i], 1e-5f * (1.f + std::abs(expected[i]))) << "index " << i;
    }
}

TEST_P(AttentionTest, CausalGroupedQueryAttentionEqualsThePlainFormula)
{
    ml::ThreadPool pool(4);
    // A decoder's prompt: query row r sees the cached keys and its own row and
    // those before it; several query heads share one key and value head.
    struct Case {
        const char *name;
        size_t queries, cached, heads, headsPerKeyHead, headDim, rowBlock;
    };
    const Case cases[] = {
        {"a first prompt, blocks of rows see fewer keys than the last", 40, 0, 8, 4, 64, 16},
        {"a chunk after cached keys", 23, 17, 4, 2, 32, 8},
        {"one query row", 1, 9, 6, 3, 16, 96},
        {"rows past the 32-key slabs, a short last block", 70, 5, 2, 1, 64, 32},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const size_t keys = c.cached + c.queries, keyHeads = c.heads / c.headsPerKeyHead;
        const size_t queryWidth = c.heads * c.headDim, keyWidth = keyHeads * c.headDim;
        std::mt19937 random(unsigned(c.queries * 7 + c.cached));
        std::normal_distribution<float> normal(0.f, 1.5f);
        std::vector<float> q(c.queries * queryWidth), k(keys * keyWidth), v(keys * keyWidth);
        for (auto *values : {&q, &k, &v})
            for (float &x : *values)
                x = normal(random);
        ml::AttentionInput input{q.data(), k.data(), v.data(), queryWidth, keyWidth, keyWidth,
                                 c.queries, keys, c.heads, c.headDim, 0.125f};
        input.queryHeadsPerKeyHead = c.headsPerKeyHead;
        input.causal = true;
        input.causalStart = c.cached;
        std::vector<float> expected(c.queries * queryWidth), actual(expected.size(), -7.f);
        ml::attentionReference(input, expected.data(), queryWidth);
        ml::BlockedAttention attention(GetParam());
        attention.run(input, actual.data(), queryWidth, pool, c.rowBlock);
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_NEAR(actual[i], expected[i], 1e-5f * (1.f + std::abs(expected[i]))) << "index " << i;
    }
}

TEST_P(AttentionTest, RerunningWithOtherShapesReusesTheObject)
{
    ml::ThreadPool pool(2);
    ml::BlockedAttention attention(GetParam());
    for (size_t keys : {300u, 20u, 300u}) {
        const size_t d = 2 * 16;
        std::vector<float> q(50 * d, 0.5f), k(keys * d), v(keys * d);
        for (size_t i = 0; i < k.size(); ++i) {
            k[i] = float(i % 7) * 0.1f;
            v[i] = float(i % 11) - 5.f;
        }
        const ml::AttentionInput input{q.data(), k.data(), v.data(), d, d, d, 50, keys, 2, 16, 0.25f};
        std::vector<float> expected(50 * d), actual(50 * d);
        ml::attentionReference(input, expected.data(), d);
        attention.run(input, actual.data(), d, pool);
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_NEAR(actual[i], expected[i], 1e-5f * (1.f + std::abs(expected[i]))) << keys << " keys, " << i;
    }
}

QUILLORA_INSTANTIATE_FOR_EVERY_ISA(AttentionTest);

} // namespace
} // namespace quillora::test
