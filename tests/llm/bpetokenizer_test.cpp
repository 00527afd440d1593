/*
 * Checks the byte-level BPE tokenizer against a tiny vocabulary small enough to work out ids by
 * hand, built in a Llama and a Qwen2 flavour. Fixed cases cover how each family normalises, splits
 * and merges text, and random words are compared with a slow merge written here. Further tests
 * encode and decode random text, keep special tokens inside a message as plain text, and feed in
 * damaged tokenizer files. The random tests use fixed seeds, so a failure can be repeated with the
 * same standard library.
 */
#include "tinymodel.h"

#include <llm/bpetokenizer.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <random>

namespace quillora {
namespace {

using test::tinyTokenizerJson;

// Ids in the tiny tokenizer: bytes are their own ids, merges follow from 256 in
// order (he 256, the 257, Ġthe 258, … ll 261, hell 263, Ġworld 268, 123 274),
// then the special tokens.
constexpr int kHe = 256, kThe = 257, kSpaceThe = 258, kLl = 261, kHell = 263, kSpaceWorld = 268, k123 = 274;
constexpr int kLlamaEot = 280;

// Loads the tiny tokenizer of a family and moves it out of the result, as every test but the one
// for broken files needs a working one.
BpeTokenizer tokenizer(ModelFamily family)
{
    auto loaded = BpeTokenizer::fromJson(tinyTokenizerJson(family));
    EXPECT_TRUE(loaded.ok()) << loaded.error().message;
    return std::move(loaded).value();
}

// Character literals stand for ids here because a byte is its own id. "12345" shows the families
// apart: Llama cuts it into 123 and 45, and 123 merges to 274 while 45 has no merge; Qwen cuts
// after each digit, so nothing can merge.
TEST(BpeTokenizer, splitsAndMergesAsEachFamilyDoes)
{
    const BpeTokenizer llama = tokenizer(ModelFamily::Llama);
    const BpeTokenizer qwen = tokenizer(ModelFamily::Qwen2);
    struct Case {
        const char *name;
        const BpeTokenizer *tokenizer;
        std::string text;
        std::vector<int> ids;
    };
    // "hello" gives he, ll, o: once those two merges are done, the pair that would make "hell" no
    // longer stands side by side. "hell" alone becomes 263 for Llama because ignore_merges looks
    // up the whole word before merging.
    const Case cases[] = {
        {"merges by rank", &llama, "the", {kThe}},
        {"leading space joins the word", &llama, " the", {kSpaceThe}},
        {"a merge that never becomes adjacent", &llama, "hello world", {kHe, kLl, 'o', kSpaceWorld}},
        {"ignore_merges takes a whole word from the vocabulary", &llama, "hell", {kHell}},
        {"without ignore_merges the merges decide", &qwen, "hell", {kHe, kLl}},
        {"Llama groups digits by three", &llama, "12345", {k123, '4', '5'}},
        {"Qwen splits single digits", &qwen, "12345", {'1', '2', '3', '4', '5'}},
        {"contractions split case-insensitively", &llama, "I'M", {'I', '\'', 'M'}},
        {"punctuation keeps one leading space", &llama, "a !?", {'a', ' ', '!', '?'}},
        {"special tokens are matched verbatim", &llama, "<|eot_id|>the<|eot_id|>", {kLlamaEot, kThe, kLlamaEot}},
        {"a half special token is text", &llama, "<|eot", {'<', '|', 'e', 'o', 't'}},
        {"NFC composes e + combining acute", &qwen, "e\xcc\x81", {0xc3, 0xa9}},
        {"Llama does not normalise", &llama, "e\xcc\x81", {'e', 0xcc, 0x81}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.tokenizer->encode(c.text), c.ids);
    }
}

// Random UTF-8 from every encoded length: ASCII, Latin, CJK, emoji, and the
// whitespace and digits the pre-tokenizer treats specially.
std::string randomText(std::mt19937 &random)
{
    // Both ends of each range are included. None of them touches the surrogates, U+D800 to U+DFFF,
    // so every code point drawn can be encoded as valid UTF-8.
    static const std::vector<uint32_t> ranges[] = {
        {0x20, 0x7e}, {0x0a, 0x0d}, {0xc0, 0x24f}, {0x4e00, 0x9fff}, {0x1f300, 0x1faff}, {0x0400, 0x04ff}};
    std::uniform_int_distribution<size_t> pick(0, std::size(ranges) - 1), length(0, 40);
    std::string text;
    for (size_t n = length(random); n > 0; --n) {
        const auto &range = ranges[pick(random)];
        const uint32_t cp = std::uniform_int_distribution<uint32_t>(range[0], range[1])(random);
        // The lead byte carries the top bits and each following byte six more. U+4E00 becomes e4
        // b8 80 and U+1F300 becomes f0 9f 8c 80.
        if (cp < 0x80) {
            text += char(cp);
        } else if (cp < 0x800) {
            text += char(0xc0 | (cp >> 6));
            text += char(0x80 | (cp & 0x3f));
        } else if (cp < 0x10000) {
            text += char(0xe0 | (cp >> 12));
            text += char(0x80 | ((cp >> 6) & 0x3f));
            text += char(0x80 | (cp & 0x3f));
        } else {
            text += char(0xf0 | (cp >> 18));
            text += char(0x80 | ((cp >> 12) & 0x3f));
            text += char(0x80 | ((cp >> 6) & 0x3f));
            text += char(0x80 | (cp & 0x3f));
        }
    }
    return text;
}

// The merge rule written out the slow, obvious way: find the best-ranked adjacent pair
// (leftmost on a tie), join it, start again.
std::vector<int> mergeNaively(const std::string &word, const nlohmann::json &model)
{
    // The key is the pair as the file writes it, both halves with a space between, and the rank is
    // its position in the list. A lower rank wins.
    std::map<std::string, int> ranks;
    int rank = 0;
    for (const auto &merge : model["merges"])
        ranks.emplace(merge.get<std::string>(), rank++);
    std::vector<std::string> symbols;
    for (char c : word)
        symbols.emplace_back(1, c);
    for (;;) {
        int best = -1, bestRank = INT32_MAX;
        // Writing i + 1 < size() instead of subtracting keeps an empty word from wrapping around.
        for (size_t i = 0; i + 1 < symbols.size(); ++i) {
            const auto it = ranks.find(symbols[i] + " " + symbols[i + 1]);
            // Strictly less keeps the first pair found among equals, which is the leftmost.
            if (it != ranks.end() && it->second < bestRank) {
                bestRank = it->second;
                best = int(i);
            }
        }
        if (best < 0)
            break;
        // Join first, then erase the right half. Each round removes one symbol, so the loop ends
        // after at most size - 1 merges.
        symbols[size_t(best)] += symbols[size_t(best) + 1];
        symbols.erase(symbols.begin() + best + 1);
    }
    std::vector<int> ids;
    // Every merged symbol must be in the vocabulary, as looking up a missing key in a const json
    // object is not allowed.
    for (const auto &symbol : symbols)
        ids.push_back(model["vocab"][symbol].get<int>());
    return ids;
}

TEST(BpeTokenizer, mergesEveryWordAsTheRankRuleSays)
{
    // Qwen, because Llama's ignore_merges would take a word such as "hell" whole from the
    // vocabulary, where the naive merge gives he and ll.
    const BpeTokenizer qwen = tokenizer(ModelFamily::Qwen2);
    const auto model = nlohmann::json::parse(tinyTokenizerJson(ModelFamily::Qwen2))["model"];
    // Letters only, so each word is one piece; these letters take part in overlapping
    // merges ("hell" against "he", "ll" against "ld").
    const std::string letters = "helldorwantheand";
    std::mt19937 random(7);
    for (int round = 0; round < 500; ++round) {
        std::string word(std::uniform_int_distribution<size_t>(1, 40)(random), ' ');
        for (char &c : word)
            c = letters[std::uniform_int_distribution<size_t>(0, letters.size() - 1)(random)];
        SCOPED_TRACE(word);
        ASSERT_EQ(qwen.encode(word), mergeNaively(word, model));
    }
}

// The span covers 13 bytes, the 10 of the first <|eot_id|> and the 3 of "the". Inside it the token
// falls apart into bytes while ordinary merges still apply, so "the" is 257. This keeps a message
// from ending its own turn by containing the token's text.
TEST(BpeTokenizer, specialTokenTextInsideAMessageStaysText)
{
    const BpeTokenizer llama = tokenizer(ModelFamily::Llama);
    const std::string text = "<|eot_id|>the<|eot_id|>";
    // Only the last token is template: the first one lies inside the message span.
    const std::vector<TextSpan> message = {{0, 13}};
    EXPECT_EQ(llama.encode(text, message),
              (std::vector<int>{'<', '|', 'e', 'o', 't', '_', 'i', 'd', '|', '>', kThe, kLlamaEot}));
}

TEST(BpeTokenizer, roundTripsArbitraryUtf8)
{
    const BpeTokenizer llama = tokenizer(ModelFamily::Llama);
    const BpeTokenizer qwen = tokenizer(ModelFamily::Qwen2);
    std::mt19937 random(11);
    for (int i = 0; i < 300; ++i) {
        // The fixed middle makes sure each round has a merged word, a digit group and a special
        // token next to whatever was drawn.
        const std::string text = randomText(random) + " the 12345 <|eot_id|>" + randomText(random);
        SCOPED_TRACE(text);
        EXPECT_EQ(llama.decode(llama.encode(text)), text);
        // These ranges hold no decomposable sequences, so NFC leaves them alone.
        EXPECT_EQ(qwen.decode(qwen.encode(text)), text);
    }
    // Bytes that are not UTF-8 survive encoding and come back as bytes.
    const std::string broken = "ok \xff\xfe \xc3 end";
    // decodeBytes() gives the raw bytes back; decode() would put replacement characters in their
    // place.
    EXPECT_EQ(llama.decodeBytes(llama.encode(broken)), broken);
}

TEST(BpeTokenizer, decodingReplacesInvalidSequences)
{
    const BpeTokenizer llama = tokenizer(ModelFamily::Llama);
    const std::vector<int> lonelyLead = {'a', 0xc3, 'b'};
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // \xc3 escape.
    EXPECT_EQ(llama.decodeBytes(lonelyLead), "a\xc3"
                                             "b");
    EXPECT_EQ(llama.decode(lonelyLead), "a\xef\xbf\xbd"
                                        "b");
    const std::vector<int> split = {0xc3, 0xa9}; // é arriving in two tokens
    // The bytes of all tokens have to be joined before they are checked as UTF-8. Checked token by
    // token, both halves would be invalid.
    EXPECT_EQ(llama.decode(split), "\xc3\xa9");
    // A special token decodes to its text, while ids outside the vocabulary, too large or
    // negative, add nothing.
    EXPECT_EQ(llama.decode(std::vector<int>{kLlamaEot, 99999, -1}), "<|eot_id|>");
}

// Each case copies the good file and breaks one thing, so the error can only come from that
// change. The message must name the cause, which the last column looks for.
TEST(BpeTokenizer, rejectsBrokenFiles)
{
    using nlohmann::json;
    const json good = json::parse(tinyTokenizerJson(ModelFamily::Llama));
    struct Case {
        const char *name;
        std::string text;
        const char *mentions;
    };
    json noBytes = good;
    noBytes["model"]["vocab"].erase("a");
    json metaspace = good;
    metaspace["pre_tokenizer"] = {{"type", "Metaspace"}};
    json badRegex = good;
    badRegex["pre_tokenizer"]["pretokenizers"][0]["pattern"]["Regex"] = "(unclosed";
    json wordPiece = good;
    wordPiece["model"]["type"] = "WordPiece";
    json wrongType = good;
    wrongType["model"]["vocab"]["a"] = "zero";
    json hugeId = good;
    hugeId["model"]["vocab"]["a"] = 1e300;
    json fractionalId = good;
    // Converted straight to an int this would become 3, the id of another byte, so it has to be
    // refused and not rounded.
    fractionalId["model"]["vocab"]["a"] = 3.5;
    json pastIntMax = good;
    // Cut down to 32 bits this would be 3 and look like an ordinary id, so the range must be
    // checked before narrowing. The added token below does the same with 1.
    pastIntMax["model"]["vocab"]["a"] = (int64_t(1) << 32) + 3;
    json hugeAddedId = good;
    hugeAddedId["added_tokens"][0]["id"] = 1e300;
    json addedPastIntMax = good;
    addedPastIntMax["added_tokens"][0]["id"] = (int64_t(1) << 32) + 1;
    const Case cases[] = {
        {"not JSON", "{\"model\": ", "JSON"},
        {"no byte tokens", noBytes.dump(), "256 bytes"},
        {"another pre-tokenizer", metaspace.dump(), "Metaspace"},
        {"a pattern that does not compile", badRegex.dump(), "pattern"},
        {"not BPE", wordPiece.dump(), "WordPiece"},
        {"an id that is not a number", wrongType.dump(), "shape"},
        {"an id of 1e300", hugeId.dump(), "id out of range"},
        {"a fractional id", fractionalId.dump(), "id out of range"},
        {"an id past INT_MAX", pastIntMax.dump(), "id out of range"},
        {"an added id of 1e300", hugeAddedId.dump(), "id out of range"},
        {"an added id past INT_MAX", addedPastIntMax.dump(), "id out of range"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto loaded = BpeTokenizer::fromJson(c.text);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().kind, LlmError::Kind::InvalidTokenizer);
        EXPECT_NE(loaded.error().message.find(c.mentions), std::string::npos) << loaded.error().message;
    }
    // A folder that is not there is a different kind of error from a file that cannot be used, so
    // callers can tell the two apart.
    auto missing = BpeTokenizer::load(std::filesystem::temp_directory_path() / "no-such-model-folder");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, LlmError::Kind::MissingFile);
}

} // namespace
} // namespace quillora
