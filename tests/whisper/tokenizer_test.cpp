/*
 * Checks the tokenizer against the tiny generated vocabularies: its special-token ids, the way
 * text is cut into ids, the way ids turn back into text, and the refusal of damaged definitions.
 * The first three tests share one tokenizer, built on first use by tokenizerV2(). A later test
 * writes a model folder with the vocabulary split over several files and expects the same
 * encodings from it. The last one spoils a parsed copy of valid JSON, one entry at a time, and
 * looks for a telling phrase in the error.
 */
#include "tinywhispermodel.h"

#include <whisper/tokenizer.h>

#include <support/temphome.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>

namespace quillora::test {
namespace {

using whisper::Tokenizer;

const Tokenizer &tokenizerV2()
{
    // Built on the first call and kept for the rest of the run, so references taken from it, such
    // as special() in the cases below, stay valid.
    static const Tokenizer tokenizer = Tokenizer::fromTokenizerJson(tinyTokenizerJson(false)).value();
    return tokenizer;
}

TEST(TokenizerTest, ControlTokenIdsFollowEachVocabularyLayout)
{
    const auto v3 = Tokenizer::fromTokenizerJson(tinyTokenizerJson(true));
    ASSERT_TRUE(v3.ok());
    struct Expected {
        const char *name;
        const whisper::SpecialTokens &s;
        int languages, translate, transcribe, startOfLm, startOfPrev, noSpeech, noTimestamps, timestampBegin;
    };
    // The larger layout has one more language, so each id after the languages moves up by one:
    // 50259 + 99 = 50358 is translate in the first layout, while 50259 + 100 = 50359 is in the
    // second.
    const Expected cases[] = {
        {"small/medium", tokenizerV2().special(), 99, 50358, 50359, 50360, 50361, 50362, 50363, 50364},
        {"large-v3", v3->special(), 100, 50359, 50360, 50361, 50362, 50363, 50364, 50365},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.s.endOfText, 50257);
        EXPECT_EQ(c.s.startOfTranscript, 50258);
        EXPECT_EQ(c.s.firstLanguage, 50259);
        EXPECT_EQ(c.s.languageCount(), c.languages);
        EXPECT_EQ(c.s.translate, c.translate);
        EXPECT_EQ(c.s.transcribe, c.transcribe);
        EXPECT_EQ(c.s.startOfLm, c.startOfLm);
        EXPECT_EQ(c.s.startOfPrev, c.startOfPrev);
        EXPECT_EQ(c.s.noSpeech, c.noSpeech);
        EXPECT_EQ(c.s.noTimestamps, c.noTimestamps);
        EXPECT_EQ(c.s.timestampBegin, c.timestampBegin);
        // Timestamps step by 0.02 s, so 1500 steps reach 30 s. The end is also the last id: 50364
        // + 1500 = 51864 in a vocabulary of 51865.
        EXPECT_EQ(c.s.timestampEnd, c.timestampBegin + 1500);
    }
    EXPECT_EQ(v3->languageToken("yue"), 50358);
    EXPECT_FALSE(tokenizerV2().languageToken("yue"));
    EXPECT_EQ(tokenizerV2().languageToken("en"), 50259);
    EXPECT_EQ(tokenizerV2().languageCode(50260), "zh");
    EXPECT_FALSE(tokenizerV2().languageToken("transcribe")) << "a control token is not a language";
}

TEST(TokenizerTest, MergesApplyByRankAndAddedTokensMatchVerbatim)
{
    const Tokenizer &t = tokenizerV2();
    // The vocabulary spells a leading space as "Ġ", while encode() takes a plain space.
    const int hello = *t.tokenId("Ġhello"), world = *t.tokenId("Ġworld");
    EXPECT_EQ(t.encode(" hello world"), (std::vector<int>{hello, world}));
    // "hello" without a leading space has no merged piece beyond "hello".
    EXPECT_EQ(t.encode("hello"), (std::vector<int>{*t.tokenId("hello")}));
    // GPT-2's pattern keeps contractions, digits and punctuation runs apart.
    EXPECT_EQ(t.encode("it's"), (std::vector<int>{'i', 't', '\'', 's'})); // byte tokens have the byte's id here
    // Tokens written out in the text become their single ids, and the ordinary text between them
    // still goes through the merges. <|0.02|> is one step after 50364, hence 50365.
    EXPECT_EQ(t.encode("<|startoftranscript|><|en|> hello<|0.02|>"),
              (std::vector<int>{50258, 50259, hello, 50365}));
}

TEST(TokenizerTest, ArbitraryUtf8RoundTripsAndBrokenBytesDecodeToReplacement)
{
    const Tokenizer &t = tokenizerV2();
    const std::string texts[] = {
        " hello world", "Grüße, 世界! 😀", "tabs\tand\nnew lines  ", "12345 67", "♪♪ [MUSIC] ♪", "",
    };
    for (const auto &text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(t.decode(t.encode(text)), text);
    }
    // Invalid input bytes are encoded as bytes and come back as U+FFFD, never as broken UTF-8.
    const std::string invalid = std::string("a\xff") + "b";
    // The bytes ef bf bd are U+FFFD in UTF-8. The literal is split before "b" because a hex escape
    // would otherwise take that letter as another digit.
    EXPECT_EQ(t.decode(t.encode(invalid)), "a\xef\xbf\xbd" "b");
    // A multi-byte character split across tokens decodes whole.
    const auto ids = t.encode("é");
    // "é" is two bytes in UTF-8 and no merge joins them here. The check must be fatal, since
    // ids[0] is read below.
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(t.decode(ids), "é");
    EXPECT_EQ(t.decode(std::vector<int>{ids[0]}), "\xef\xbf\xbd");
    // Special tokens stay in the text unless asked to skip them.
    const std::vector<int> withSpecial = {50258, 50259, 50364, *t.tokenId("Ġhello"), 50414};
    // 50414 is 50 steps of 0.02 s after 50364, which gives <|1.00|>.
    EXPECT_EQ(t.decode(withSpecial), "<|startoftranscript|><|en|><|0.00|> hello<|1.00|>");
    EXPECT_EQ(t.decode(withSpecial, true), " hello");
}

TEST(TokenizerTest, VocabJsonAndMergesGiveTheSameTokenizer)
{
    TempHome home;
    const std::string folder = home.path().toStdString() + "/model";
    TinyWhisperSpec spec;
    spec.vocabAsVocabJson = true;
    ASSERT_TRUE(writeTinyWhisperModel(folder, spec));
    const auto fromFiles = Tokenizer::loadFolder(folder);
    ASSERT_TRUE(fromFiles.ok()) << fromFiles.error().message;
    for (const std::string text : {" hello world", "it's 42 ♪"})
        EXPECT_EQ(fromFiles->encode(text), tokenizerV2().encode(text));
    EXPECT_EQ(fromFiles->special().timestampBegin, 50364);
    // Neither a folder that does not exist nor valid JSON of the wrong shape may throw; both have
    // to come back as an error result.
    EXPECT_FALSE(Tokenizer::loadFolder(home.path().toStdString() + "/nothing").ok());
    EXPECT_FALSE(Tokenizer::fromTokenizerJson("{\"model\": 3}").ok());
}

// Each of these once hung encoding or slipped a converted id past the range checks.
TEST(TokenizerTest, EmptyAddedTokensAndIdsThatAreNotWholeNumbersInRangeAreRefused)
{
    const nlohmann::json good = nlohmann::json::parse(tinyTokenizerJson(false));
    struct Case {
        const char *name;
        std::function<void(nlohmann::json &)> spoil;
        const char *mentions;
    };
    // The values past INT_MAX would look harmless if cut to 32 bits: 2^32 becomes 0 and 2^32 + 5
    // becomes 5, both plausible ids. Hence the check has to come before the conversion.
    const Case cases[] = {
        {"empty added token", [](nlohmann::json &j) { j["added_tokens"].push_back({{"id", 1}, {"content", ""}}); },
         "without text"},
        {"vocab id 1e300", [](nlohmann::json &j) { j["model"]["vocab"]["a"] = 1e300; }, "whole number"},
        {"vocab id 2.5", [](nlohmann::json &j) { j["model"]["vocab"]["a"] = 2.5; }, "whole number"},
        {"vocab id past INT_MAX", [](nlohmann::json &j) { j["model"]["vocab"]["a"] = int64_t(1) << 32; }, "whole number"},
        {"added id 1e300", [](nlohmann::json &j) { j["added_tokens"][0]["id"] = 1e300; }, "whole number"},
        {"added id past INT_MAX", [](nlohmann::json &j) { j["added_tokens"][0]["id"] = (int64_t(1) << 32) + 5; },
         "whole number"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so one case's damage does not reach the next.
        nlohmann::json spoiled = good;
        c.spoil(spoiled);
        const auto loaded = Tokenizer::fromTokenizerJson(spoiled.dump());
        ASSERT_FALSE(loaded.ok());
        EXPECT_NE(loaded.error().message.find(c.mentions), std::string::npos) << loaded.error().message;
    }

    // The separate vocabulary and added-token texts must meet the same rules as tokenizer.json,
    // with the same wording in the error.
    const auto emptyInAddedFile = Tokenizer::fromVocabAndMerges(R"({"a": 0})", "", R"({"": 1})");
    ASSERT_FALSE(emptyInAddedFile.ok());
    EXPECT_NE(emptyInAddedFile.error().message.find("without text"), std::string::npos);
    const auto hugeInVocabFile = Tokenizer::fromVocabAndMerges(R"({"a": 1e300})", "", "");
    ASSERT_FALSE(hugeInVocabFile.ok());
    EXPECT_NE(hugeInVocabFile.error().message.find("whole number"), std::string::npos);
}

} // namespace
} // namespace quillora::test
