#include <llm/sampler.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quillora {
namespace {

TEST(Sampler, zeroTemperaturePicksTheLargestLogit)
{
    Sampler sampler({0.0f, 1.0f}, 1);
    const std::vector<float> logits = {0.5f, 3.0f, -1.0f, 3.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sampler.sample(logits), 1);
}

TEST(Sampler, sameSeedGivesTheSameDrawsAndFrequenciesFollowTheTemperature)
{
    const std::vector<float> logits = {0.0f, std::log(3.0f) * 0.6f, -100.0f};
    Sampler first({0.6f, 1.0f}, 42), second({0.6f, 1.0f}, 42), other({0.6f, 1.0f}, 43);
    std::vector<int> a, b, c;
    int ones = 0;
    const int draws = 4000;
    for (int i = 0; i < draws; ++i) {
        a.push_back(first.sample(logits));
        b.push_back(second.sample(logits));
        c.push_back(other.sample(logits));
        ones += a.back() == 1;
        EXPECT_NE(a.back(), 2);
    }
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // exp(log 3 · 0.6 / 0.6) = 3: token 1 should come up 3/4 of the time.
    EXPECT_NEAR(double(ones) / draws, 0.75, 0.03);
}

TEST(Sampler, topPKeepsOnlyTheNucleus)
{
    // Probabilities at T = 1: 0.6, 0.3, 0.1. Top-p 0.5 keeps the first alone;
    // 0.8 keeps the first two.
    const std::vector<float> logits = {std::log(0.6f), std::log(0.3f), std::log(0.1f)};
    Sampler narrow({1.0f, 0.5f}, 9), wide({1.0f, 0.8f}, 9);
    bool sawSecond = false;
    for (int i = 0; i < 500; ++i) {
        EXPECT_EQ(narrow.sample(logits), 0);
        const int token = wide.sample(logits);
        EXPECT_NE(token, 2);
        sawSecond |= token == 1;
    }
    EXPECT_TRUE(sawSecond);
}

} // namespace
} // namespace quillora

namespace quillora {
namespace {

TEST(Sampler, topPOverALargeVocabularyKeepsExactlyTheNucleus)
{
    // GIVEN 5000 distinct logits in shuffled order, whose nucleus at top-p 0.5
    // holds several hundred tokens (more than the first candidates sorted)
    const size_t vocabulary = 5000;
    std::vector<int> rank(vocabulary);
    for (size_t i = 0; i < vocabulary; ++i)
        rank[i] = int(i * 2671 % vocabulary); // 2671 is coprime with 5000
    std::vector<float> logits(vocabulary);
    double total = 0;
    for (size_t i = 0; i < vocabulary; ++i) {
        logits[i] = -0.001f * float(rank[i]);
        total += std::exp(double(logits[i]));
    }
    // The nucleus by its definition: the best ranks until half the mass.
    int nucleus = 0;
    for (double kept = 0; kept < 0.5 * total; ++nucleus)
        kept += std::exp(double(-0.001f * float(nucleus)));
    ASSERT_GT(nucleus, 256);
    // THEN every draw lies inside it, and draws reach its far end
    Sampler sampler({1.0f, 0.5f}, 17);
    int worstRank = 0;
    for (int i = 0; i < 3000; ++i) {
        const int token = sampler.sample(logits);
        EXPECT_LT(rank[size_t(token)], nucleus);
        worstRank = std::max(worstRank, rank[size_t(token)]);
    }
    EXPECT_GT(worstRank, nucleus * 9 / 10);
}

TEST(Sampler, topKAndMinPDropTheTail)
{
    // Probabilities at T = 1: 0.5, 0.3, 0.15, 0.05.
    const std::vector<float> logits = {std::log(0.5f), std::log(0.3f), std::log(0.15f), std::log(0.05f)};
    struct Case {
        const char *name;
        SamplingSettings settings;
        int largestAllowed;
    };
    const Case cases[] = {
        {"top-k 1 is greedy", {1.0f, 1.0f, 1, 0.0f}, 0},
        {"top-k 2", {1.0f, 1.0f, 2, 0.0f}, 1},
        {"min-p 0.5 keeps tokens at least half as likely as the best", {1.0f, 1.0f, 0, 0.5f}, 1},
        {"min-p 0.2", {1.0f, 1.0f, 0, 0.2f}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Sampler sampler(c.settings, 5);
        int largest = 0;
        for (int i = 0; i < 400; ++i)
            largest = std::max(largest, sampler.sample(logits));
        EXPECT_EQ(largest, c.largestAllowed);
    }
}

} // namespace
} // namespace quillora
