/*
 * Tests the decoding steps around the Whisper network without running a model. Hand-made logits go
 * through the timestamp rules and the sampler, hand-made results through the retry and silence
 * decisions, and token lists through the window splitter. The tiny tokenizer supplies special
 * token ids in the real layout. Timestamp tokens start at kTs and count in steps of 0.02 seconds,
 * so kTs + 50 means 1.0 second and kTs + 1500 the end of a 30-second window.
 */
#include "tinywhispermodel.h"
#include "tokenids.h"

#include <whisper/decoding.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quillora::test {
namespace {

using namespace whisper;

constexpr int kVocab = 51865;
// An ordinary word of the tiny vocabulary, standing for all text in these tests.
constexpr int kText = 500;
const float kInf = std::numeric_limits<float>::infinity();

const Tokenizer &tokenizer()
{
    // Built once and shared, since generating and parsing a vocabulary of some fifty thousand
    // entries for each test would be slow.
    static const Tokenizer t = Tokenizer::fromTokenizerJson(tinyTokenizerJson(false)).value();
    return t;
}

std::vector<float> baseLogits(float textLogit)
{
    // Other tokens get a very low but finite logit. Only a rule writes minus infinity, so the
    // tests can tell a forbidden token from an unlikely one.
    std::vector<float> logits(kVocab, -1e9f);
    logits[kText] = textLogit;
    logits[50257] = textLogit;
    for (int id = kTs; id < kVocab; ++id)
        logits[size_t(id)] = 0.f;
    return logits;
}

TEST(DecodingTest, TimestampRulesAllowOnlyTheGrammar)
{
    struct Case {
        const char *name;
        std::vector<int> sampled;
        std::optional<int> maxInitial;
        float textLogit;
        bool textAllowed, endAllowed;
        int firstAllowedTimestamp; // −1: no timestamp allowed
        int lastAllowedTimestamp;
    };
    // The text logit decides whether the timestamps outweigh the text. Their 1501 logits of 0 add
    // up to ln(1501), about 7.3, as a log-sum of exponentials. A text logit of 10 beats that and
    // text stays allowed; a logit of 5 does not, so text and the end token are masked. After text
    // the next timestamp must be strictly later (kTs + 11), but after a closing one the same time
    // may repeat (kTs + 20), which forms a pair.
    const Case cases[] = {
        {"first token must be a timestamp", {}, std::nullopt, 10.f, false, false, kTs, kTs + 1500},
        {"first timestamp no later than the limit", {}, 50, 10.f, false, false, kTs, kTs + 50},
        {"an opening timestamp is followed by text", {kTs + 10}, std::nullopt, 10.f, true, true, -1, -1},
        {"inside a segment timestamps only go forward", {kTs + 10, kText}, std::nullopt, 10.f, true, true, kTs + 11,
         kTs + 1500},
        {"after a closing timestamp no text", {kTs + 10, kText, kTs + 20}, std::nullopt, 10.f, false, true, kTs + 20,
         kTs + 1500},
        {"a timestamp pair opens a segment", {kTs + 10, kText, kTs + 20, kTs + 20}, std::nullopt, 10.f, true, true, -1,
         -1},
        {"timestamps outweighing text force a timestamp", {kTs + 10, kText}, std::nullopt, 5.f, false, false,
         kTs + 11, kTs + 1500},
    };
    const SpecialTokens &s = tokenizer().special();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto logits = baseLogits(c.textLogit);
        applyTimestampRules(logits, c.sampled, s, c.maxInitial);
        EXPECT_EQ(logits[kText] > -kInf, c.textAllowed);
        EXPECT_EQ(logits[50257] > -kInf, c.endAllowed);
        // Masked in every case, whatever was sampled before.
        EXPECT_EQ(logits[size_t(s.noTimestamps)], -kInf);
        for (int id = kTs; id < kVocab; ++id) {
            const bool allowed = c.firstAllowedTimestamp >= 0 && id >= c.firstAllowedTimestamp &&
                                 id <= c.lastAllowedTimestamp;
            // An assertion that stops the test, since one wrong bound could otherwise report
            // hundreds of timestamps.
            ASSERT_EQ(logits[size_t(id)] > -kInf, allowed) << "timestamp index " << id - kTs;
        }
    }
}

TEST(DecodingTest, SuppressionListsFollowTheVocabulary)
{
    WhisperConfig config;
    DecodingOptions options;
    const auto list = suppressedTokens(tokenizer(), config, options);
    // The binary search works only because the list comes back sorted; the exact comparison
    // further down relies on that order too.
    const auto has = [&](int id) { return std::binary_search(list.begin(), list.end(), id); };
    // Control tokens of the small/medium layout, never the end token or timestamps.
    for (int id : {50358, 50359, 50258, 50360, 50361, 50362})
        EXPECT_TRUE(has(id)) << id;
    EXPECT_FALSE(has(50257));
    EXPECT_FALSE(has(kTs));
    // Non-speech symbols that are one token here ("(", "♪" starts with its first byte).
    EXPECT_TRUE(has('('));
    EXPECT_TRUE(has('"'));
    EXPECT_FALSE(has('a'));

    const auto v3 = Tokenizer::fromTokenizerJson(tinyTokenizerJson(true)).value();
    // A list in the options replaces the default symbols, but the control tokens are still added.
    // The extra language in this vocabulary moves the ids after the languages up by one, so
    // translate is 50359 instead of 50358.
    options.suppressTokens = std::vector<int>{7};
    const auto v3List = suppressedTokens(v3, config, options);
    EXPECT_EQ(v3List, (std::vector<int>{7, 50258, 50359, 50360, 50361, 50362, 50363}));
    config.suppressTokens = std::vector<int>{9};
    options.suppressTokens.reset();
    EXPECT_EQ(suppressedTokens(v3, config, options).front(), 9) << "the model's list when the options give none";
}

TEST(DecodingTest, SamplingIsGreedyAtZeroAndStaysInsideTopK)
{
    std::mt19937 random(1);
    // As weights these are 1, 3, about 0.37 and 0, so token 1 has a share of 3 / 4.37 over the
    // full list. With the two best tokens only, it has 3 / (3 + 1) = 0.75.
    std::vector<float> logits = {0.f, std::log(3.f), -1.f, -kInf};
    const auto greedy = sampleToken(logits, 0.f, 5, random);
    EXPECT_EQ(greedy.token, 1);
    EXPECT_NEAR(greedy.logProb, std::log(3.0 / (4.0 + std::exp(-1.0))), 1e-6);
    int counts[4] = {};
    for (int i = 0; i < 4000; ++i)
        ++counts[sampleToken(logits, 1.f, 2, random).token];
    EXPECT_EQ(counts[2] + counts[3], 0) << "only the two best tokens";
    // The standard error over 4000 draws is about 0.007, so 0.03 leaves wide room for chance.
    EXPECT_NEAR(counts[1] / 4000.0, 0.75, 0.03);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(sampleToken(logits, 1.f, 1, random).token, 1);
}

TEST(DecodingTest, FallbackAndSilenceDecisions)
{
    DecodingOptions options; // 2.4, −1.0, −1.5, 0.6
    struct Case {
        const char *name;
        double compression, avgLogProb;
        float firstLogProb, noSpeech;
        bool fallback, silent;
    };
    // Silence needs both a no-speech probability above 0.6 and an average log-probability below
    // -1.0. It then overrides every reason to retry: 0.9 with -1.2 is silent, while 0.9 with -0.5
    // is kept as speech.
    const Case cases[] = {
        {"a good window", 1.5, -0.3, -0.2f, 0.1f, false, false},
        {"repetitive text", 3.0, -0.3, -0.2f, 0.1f, true, false},
        {"low average log-probability", 1.5, -1.2, -0.2f, 0.1f, true, false},
        {"unlikely first token", 1.5, -0.3, -2.0f, 0.1f, true, false},
        {"silence is not retried", 1.5, -1.2, -0.2f, 0.9f, false, true},
        {"confident text despite the no-speech estimate", 1.5, -0.5, -0.2f, 0.9f, false, false},
        {"repetitive silence is still silence", 3.0, -1.2, -0.2f, 0.9f, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WindowDecode r;
        r.tokens = {1};
        r.compressionRatio = c.compression;
        r.avgLogProb = c.avgLogProb;
        r.firstTokenLogProb = c.firstLogProb;
        r.noSpeechProb = c.noSpeech;
        EXPECT_EQ(needsFallback(r, options), c.fallback);
        EXPECT_EQ(isSilentWindow(r, options), c.silent);
    }
    EXPECT_GT(compressionRatio(std::string(200, 'a')), 2.4);
    EXPECT_LT(compressionRatio("The quick brown fox jumps over the lazy dog."), 2.4);
    DecodingOptions none;
    // With its threshold removed, the compression check is skipped, so even a ratio of 10 causes
    // no retry.
    none.compressionRatioThreshold.reset();
    WindowDecode repetitive;
    repetitive.compressionRatio = 10;
    EXPECT_FALSE(needsFallback(repetitive, none));
}

TEST(DecodingTest, WindowsSplitAtTimestampPairsAndSeekByTheLastOne)
{
    const SpecialTokens &s = tokenizer().special();
    const int t = kText;
    struct Case {
        const char *name;
        std::vector<int> tokens;
        double offset;
        std::vector<std::pair<double, double>> times;
        size_t seek;
    };
    // Seek counts 100 frames per second from the start of the window, without the offset. In the
    // second case the last pair stands at 1.0 second, so seek is 100 although the segment itself
    // ends at 31.0; the text after the pair gives no segment and is left for the next window.
    // Without a pair there is one segment that starts at the offset, even after an opening kTs +
    // 5, and ends at the last timestamp: 10 + 60 * 0.02 = 11.2.
    const Case cases[] = {
        {"ends in a lone timestamp: the window is consumed",
         {kTs, t, t, kTs + 50, kTs + 50, t, kTs + 100}, 0.0, {{0.0, 1.0}, {1.0, 2.0}}, 3000},
        {"ends mid-segment: seek to the last closing timestamp",
         {kTs, t, kTs + 50, kTs + 50, t}, 30.0, {{30.0, 31.0}}, 100},
        {"no timestamps: one segment over the window", {t, t}, 0.0, {{0.0, 30.0}}, 3000},
        {"one segment closed by a lone timestamp", {kTs + 5, t, kTs + 60}, 10.0, {{10.0, 11.2}}, 3000},
        {"nothing decoded", {}, 0.0, {}, 3000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto split = splitWindow(c.tokens, s, 3000, c.offset);
        // Must stop the test on a mismatch, because the loop below indexes both lists with one
        // counter.
        ASSERT_EQ(split.segments.size(), c.times.size());
        for (size_t i = 0; i < c.times.size(); ++i) {
            EXPECT_NEAR(split.segments[i].startSeconds, c.times[i].first, 1e-9);
            EXPECT_NEAR(split.segments[i].endSeconds, c.times[i].second, 1e-9);
        }
        EXPECT_EQ(split.seekFrames, c.seek);
    }
    // A short last window is consumed by its own length.
    EXPECT_EQ(splitWindow(std::vector<int>{t}, s, 1234, 0.0).seekFrames, 1234u);
}

} // namespace
} // namespace quillora::test
