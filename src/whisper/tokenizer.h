#pragma once

#include <ml/mlerror.h>

#include <base/result.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillora::whisper {

// Ids of the control tokens of one Whisper vocabulary. They are looked up by
// their text, since the large-v3 family shifts all of them after the language
// block by one.
struct SpecialTokens {
    int endOfText = -1;
    int startOfTranscript = -1;
    int firstLanguage = -1; // inclusive range of language tokens; empty for English-only vocabularies
    int lastLanguage = -2;
    int translate = -1;
    int transcribe = -1;
    int startOfLm = -1;
    int startOfPrev = -1;
    int noSpeech = -1;
    int noTimestamps = -1;
    int timestampBegin = -1; // <|0.00|>; timestamps run to the end of the vocabulary
    int timestampEnd = -1;   // <|30.00|>, inclusive

    bool isTimestamp(int id) const { return id >= timestampBegin && id <= timestampEnd; }
    bool isLanguage(int id) const { return id >= firstLanguage && id <= lastLanguage; }
    int languageCount() const { return lastLanguage - firstLanguage + 1; }
};

// Whisper's byte-level BPE: GPT-2's pre-tokenizer pattern, GPT-2's byte to
// character alphabet, merges by rank, and added tokens matched verbatim.
class Tokenizer {
public:
    // "tokenizer.json", else "vocab.json" + "merges.txt" (+ "added_tokens.json").
    static Result<Tokenizer, ml::MlError> loadFolder(const std::string &folder);
    static Result<Tokenizer, ml::MlError> fromTokenizerJson(const std::string &json);
    static Result<Tokenizer, ml::MlError> fromVocabAndMerges(const std::string &vocabJson, const std::string &merges,
                                                             const std::string &addedTokensJson);

    Tokenizer(Tokenizer &&) noexcept;
    Tokenizer &operator=(Tokenizer &&) noexcept;
    ~Tokenizer();

    std::vector<int> encode(std::string_view text) const;
    // The UTF-8 text of the ids; invalid byte sequences become U+FFFD. With
    // skipSpecial, ids from <|endoftext|> on (control and timestamp tokens) are left out.
    std::string decode(std::span<const int> ids, bool skipSpecial = false) const;
    // The raw bytes one token stands for.
    std::string tokenBytes(int id) const;
    std::optional<int> tokenId(std::string_view text) const;

    const SpecialTokens &special() const { return m_special; }
    int size() const { return int(m_idToBytes.size()); }
    std::optional<int> languageToken(std::string_view code) const;
    std::string languageCode(int token) const;

private:
    Tokenizer();
    Result<void, ml::MlError> finish();
    void encodeWord(std::string_view bytes, std::vector<int> &out) const;
    void encodeText(std::string_view text, std::vector<int> &out) const;

    struct Regex;
    std::unique_ptr<Regex> m_regex;
    std::unordered_map<std::string, int> m_vocab;      // byte-level token text → id
    std::unordered_map<std::string, int> m_mergeRanks; // "left right" → rank
    std::unordered_map<std::string, int> m_added;      // added token content → id
    std::vector<std::string> m_idToBytes;
    std::vector<bool> m_isAdded;
    SpecialTokens m_special;
};

} // namespace quillora::whisper
