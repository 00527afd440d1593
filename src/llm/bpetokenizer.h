#pragma once

#include "llm/chattemplate.h"
#include "llm/llmerror.h"

#include <base/result.h>

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillora {

// The byte-level BPE tokenizer of a Hugging Face tokenizer.json, as Llama 3 and
// Qwen 2 ship it: added tokens matched verbatim first, then an optional NFC
// normaliser, regex pre-tokenisation (Split, Isolated), the GPT-2 byte-to-unicode
// alphabet and ranked merges. Immutable after load; safe to share across threads.
class BpeTokenizer {
public:
    static Result<BpeTokenizer, LlmError> fromJson(const std::string &jsonText);
    // Reads "tokenizer.json" in `folder`.
    static Result<BpeTokenizer, LlmError> load(const std::string &folder);

    // Text to ids. Added tokens written in the text ("<|eot_id|>") become their ids,
    // except where they start inside one of `plainSpans`, which is read as text;
    // no begin-of-text id is added (chat templates write their own).
    std::vector<int> encode(std::string_view text, const std::vector<TextSpan> &plainSpans = {}) const;
    // Ids back to the bytes they stand for; added tokens give their own text.
    std::string decodeBytes(std::span<const int> ids) const;
    // The same, as valid UTF-8: each invalid byte sequence becomes U+FFFD.
    std::string decode(std::span<const int> ids) const;

    std::optional<int> tokenId(std::string_view token) const;
    // One more than the largest id of the vocabulary and the added tokens.
    size_t idCount() const { return m_tokens.size(); }

private:
    struct Regex;
    struct AddedToken {
        std::string content;
        int id;
    };

    std::vector<std::string> pretokenize(std::string_view text) const;
    void mergeByRank(std::vector<std::string> &symbols) const;
    void encodePiece(std::string_view piece, std::vector<int> &ids) const;
    void encodeOrdinary(std::string_view text, std::vector<int> &ids) const;

    std::unordered_map<std::string, int> m_vocabulary;
    std::unordered_map<std::string, int> m_mergeRanks; // "left right" → rank
    std::vector<std::string> m_tokens;                 // id → token text
    std::vector<bool> m_isAdded;
    std::vector<AddedToken> m_added; // longest first
    std::array<bool, 256> m_addedStarts{}; // first bytes of the added tokens
    std::vector<std::shared_ptr<const Regex>> m_splits;
    bool m_ignoreMerges = false;
    bool m_nfc = false;
    bool m_addPrefixSpace = false;
};

} // namespace quillora
