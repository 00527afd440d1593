/*
 * Turns text into token ids and back with the tables and split patterns of a tokenizer.json.
 * Loading fills the vocabulary, merge ranks, added tokens and compiled patterns once; the encoding
 * and decoding methods are const and only read them. Encoding cuts out added tokens first, then
 * sends each stretch between them through normalising, splitting, byte mapping and ranked merging,
 * in that order. Decoding looks each id up, maps the characters of ordinary tokens back to bytes,
 * and repairs the UTF-8 only once all bytes are joined.
 */
#include "llm/bpetokenizer.h"

#include "ml/bytelevel.h"

// Must stand before the include: pcre2.h needs the width to map its generic names to the 8-bit
// functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <limits>
#include <queue>
#include <sstream>

namespace quillora {

namespace {

using nlohmann::json;

using ml::byteAlphabet;
using ml::isValidUtf8;

// `why` completes the sentence and carries no full stop: "has no vocabulary" becomes "The model's
// tokenizer.json has no vocabulary."
Failure<LlmError> tokenizerError(const std::string &why)
{
    return Failure{LlmError{LlmError::Kind::InvalidTokenizer, "The model's tokenizer.json " + why + "."}};
}

// NFC through ICU; text that is not valid UTF-8 is left as it is.
std::string nfc(std::string_view text)
{
    // ICU takes int32_t lengths. A quarter of the maximum leaves room for the threefold buffer
    // used for normalising below.
    if (text.empty() || !isValidUtf8(text) || text.size() > size_t(std::numeric_limits<int32_t>::max() / 4))
        return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2 *normalizer = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status))
        return std::string(text);
    // A UTF-8 byte yields at most one UTF-16 unit (2 bytes of "é" give 1, a 4-byte emoji gives 2),
    // so the byte count is enough, plus one for the terminator.
    std::u16string wide(text.size() + 1, u'\0');
    int32_t wideLength = 0;
    u_strFromUTF8(wide.data(), int32_t(wide.size()), &wideLength, text.data(), int32_t(text.size()), &status);
    if (U_FAILURE(status))
        return std::string(text);
    // Text already in NFC, the common case, skips the second buffer and the conversion back.
    if (unorm2_isNormalized(normalizer, wide.data(), wideLength, &status) && U_SUCCESS(status))
        return std::string(text);
    // ICU functions return at once when handed a failed status, so a failure of the check above
    // must be cleared before normalising.
    status = U_ZERO_ERROR;
    // NFC can lengthen UTF-16 text up to three times. If the buffer were still too small, ICU
    // would report a failure and the text would come back unchanged.
    std::u16string normalized(size_t(wideLength) * 3 + 16, u'\0');
    const int32_t normalizedLength = unorm2_normalize(normalizer, wide.data(), wideLength, normalized.data(),
                                                      int32_t(normalized.size()), &status);
    if (U_FAILURE(status))
        return std::string(text);
    // One UTF-16 unit takes at most 3 bytes in UTF-8; a surrogate pair takes 4 for its two units.
    std::string out(size_t(normalizedLength) * 3 + 4, '\0');
    int32_t outLength = 0;
    u_strToUTF8(out.data(), int32_t(out.size()), &outLength, normalized.data(), normalizedLength, &status);
    if (U_FAILURE(status))
        return std::string(text);
    out.resize(size_t(outLength));
    return out;
}

// A token id as the file writes it: a whole JSON number from 0 to 2^24. Converting a
// float such as 1e300, or an integer past INT_MAX, would be undefined or truncate into range.
std::optional<int> tokenIdOf(const json &value)
{
    // The bound also limits memory, because fromJson sizes its id tables by the largest id.
    constexpr int64_t largest = int64_t(1) << 24;
    // Unsigned values come first: is_number_integer is true for them as well, and reading a huge
    // one as int64_t would turn it negative.
    if (value.is_number_unsigned())
        return value.get<uint64_t>() <= uint64_t(largest) ? std::optional<int>(int(value.get<uint64_t>())) : std::nullopt;
    if (value.is_number_integer() && value.get<int64_t>() >= 0 && value.get<int64_t>() <= largest)
        return int(value.get<int64_t>());
    return std::nullopt;
}

} // namespace

// A compiled pre-tokenizer pattern; PCRE2 with Unicode properties, so \p{L} and
// \p{N} mean what they mean to the Rust regex crate the format comes from.
struct BpeTokenizer::Regex {
    // PCRE2 allocates the code itself, so it has to be released with its own function rather than
    // delete.
    struct Free {
        void operator()(pcre2_code *code) const { pcre2_code_free(code); }
    };
    std::unique_ptr<pcre2_code, Free> code;
};

// Builds the tokenizer step by step and returns an error at the first part it can't honour, so a
// caller never gets a half-filled one. The order matters: ids are gathered before the tables are
// sized, and the vocabulary is complete before the byte check.
Result<BpeTokenizer, LlmError> BpeTokenizer::fromJson(const std::string &jsonText)
{
    json root;
    try {
        root = json::parse(jsonText);
    } catch (const json::exception &) {
        return tokenizerError("is not valid JSON");
    }
    // From here on `at` and `get` throw on a missing key or wrong type; the handler at the end
    // turns that into a "does not have the expected shape" error.
    try {
        BpeTokenizer tokenizer;
        const json &model = root.at("model");
        // A model without a type is accepted as BPE. The contains check must come first, since
        // operator[] on a const object requires the key to exist.
        if (model.contains("type") && model["type"] != "BPE")
            return tokenizerError("describes a " + model["type"].get<std::string>() + " model, not BPE");
        const json &vocab = model.at("vocab");
        if (!vocab.is_object() || vocab.empty())
            return tokenizerError("has no vocabulary");
        int largest = -1;
        for (auto it = vocab.begin(); it != vocab.end(); ++it) {
            if (!it->is_number())
                return tokenizerError("does not have the expected shape (the id of " + it.key() + " is not a number)");
            const std::optional<int> id = tokenIdOf(*it);
            if (!id)
                return tokenizerError("gives the token " + it.key() + " an id out of range");
            tokenizer.m_vocabulary[it.key()] = *id;
            largest = std::max(largest, *id);
        }
        // Added tokens are optional; a missing key gives an empty list.
        const json added = root.value("added_tokens", json::array());
        for (const auto &token : added) {
            const std::optional<int> id = tokenIdOf(token.at("id"));
            const std::string content = token.at("content").get<std::string>();
            // Empty content is refused because front() below needs a byte, and an empty token
            // would match everywhere in encode without moving forward.
            if (!id || content.empty())
                return tokenizerError("has an added token with an id out of range or no text");
            tokenizer.m_added.push_back({content, *id});
            // Lets encode skip the search through the added tokens at bytes where none can begin.
            tokenizer.m_addedStarts[uint8_t(content.front())] = true;
            largest = std::max(largest, *id);
        }
        // Sized only now that both lists have been read. Ids may have gaps: with 0, 1 and 5 there
        // are 6 slots, and 2 to 4 stay empty and decode to nothing.
        tokenizer.m_tokens.resize(size_t(largest) + 1);
        tokenizer.m_isAdded.resize(size_t(largest) + 1);
        for (const auto &[text, id] : tokenizer.m_vocabulary)
            tokenizer.m_tokens[size_t(id)] = text;
        // Runs after the vocabulary loop so that an added token's literal text wins where both use
        // the same id.
        for (const auto &token : tokenizer.m_added) {
            tokenizer.m_tokens[size_t(token.id)] = token.content;
            tokenizer.m_isAdded[size_t(token.id)] = true;
        }
        // Longest first, so "<|eot_id|>" wins over any shorter token it starts with.
        std::stable_sort(tokenizer.m_added.begin(), tokenizer.m_added.end(),
                         [](const AddedToken &a, const AddedToken &b) { return a.content.size() > b.content.size(); });

        // A merge's rank is its position in the list, and the lower rank is applied first: ["h e",
        // "l l"] gives "h e" rank 0 and "l l" rank 1.
        int rank = 0;
        for (const auto &merge : model.value("merges", json::array())) {
            std::string key;
            if (merge.is_string())
                key = merge.get<std::string>();
            else if (merge.is_array() && merge.size() == 2)
                key = merge[0].get<std::string>() + " " + merge[1].get<std::string>();
            else
                return tokenizerError("has a merge that is neither \"a b\" nor [a, b]");
            // The key has to have the same "left right" form that mergeByRank builds. On a
            // duplicate, emplace keeps the first, better rank.
            tokenizer.m_mergeRanks.emplace(std::move(key), rank++);
        }
        tokenizer.m_ignoreMerges = model.value("ignore_merges", false);
        // With this check every byte can be encoded. encodePiece falls back to single-byte tokens
        // through a lookup that throws if one is absent.
        for (const auto &bytes : byteAlphabet().encoded)
            if (!tokenizer.m_vocabulary.count(bytes))
                return tokenizerError("lacks a token for one of the 256 bytes, so it is not a byte-level BPE");

        // Normaliser: none, NFC, or a sequence of those.
        const json normalizer = root.value("normalizer", json());
        std::vector<json> normalizers;
        if (normalizer.is_object()) {
            if (normalizer.value("type", "") == "Sequence")
                normalizers = normalizer.at("normalizers").get<std::vector<json>>();
            else
                normalizers.push_back(normalizer);
        }
        // Any other normaliser is refused rather than skipped, as ignoring it would silently give
        // different ids. NFC listed twice has the same effect as once.
        for (const auto &step : normalizers) {
            if (step.value("type", "") != "NFC")
                return Failure{LlmError{LlmError::Kind::InvalidTokenizer,
                                        "The tokenizer normaliser " + step.value("type", std::string("?")) +
                                            " is not supported."}};
            tokenizer.m_nfc = true;
        }

        // Pre-tokenizer: Split (Isolated) and ByteLevel steps, alone or in a Sequence.
        const json pre = root.value("pre_tokenizer", json());
        std::vector<json> steps;
        if (pre.is_object()) {
            if (pre.value("type", "") == "Sequence")
                steps = pre.at("pretokenizers").get<std::vector<json>>();
            else
                steps.push_back(pre);
        }
        // Order is kept: each pattern later splits the pieces left by the one before it.
        std::vector<std::string> patterns;
        for (const auto &step : steps) {
            const std::string type = step.value("type", "");
            if (type == "Split") {
                // Isolated means a match becomes a piece of its own and nothing is dropped or
                // joined to a neighbour, which is the only behaviour pretokenize implements.
                if (step.value("behavior", "Isolated") != "Isolated" || step.value("invert", false))
                    return Failure{LlmError{LlmError::Kind::InvalidTokenizer,
                                            "Only isolating tokenizer splits are supported."}};
                const json &pattern = step.at("pattern");
                if (pattern.contains("Regex")) {
                    patterns.push_back(pattern["Regex"].get<std::string>());
                } else {
                    // A literal string: quote it for PCRE2.
                    patterns.push_back("\\Q" + pattern.at("String").get<std::string>() + "\\E");
                }
            } else if (type == "ByteLevel") {
                // Only the step's regex is optional. The byte-to-character mapping happens in
                // encodePiece whether or not a ByteLevel step is listed.
                if (step.value("use_regex", true))
                    patterns.push_back(ml::kGpt2PreTokenPattern);
                tokenizer.m_addPrefixSpace = step.value("add_prefix_space", false);
            } else {
                return Failure{LlmError{LlmError::Kind::InvalidTokenizer,
                                        "The pre-tokenizer " + type + " is not supported."}};
            }
        }
        for (const auto &pattern : patterns) {
            int errorCode = 0;
            PCRE2_SIZE errorOffset = 0;
            // PCRE2_MATCH_INVALID_UTF is needed because nfc passes invalid UTF-8 through; without
            // it pcre2_match would reject such a subject with an error.
            pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                             PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &errorCode,
                                             &errorOffset, nullptr);
            if (!code)
                return tokenizerError("has a pre-tokenizer pattern that does not compile at offset " +
                                      std::to_string(errorOffset));
            // The result can be ignored: without JIT code, pcre2_match uses its interpreter and
            // finds the same matches.
            pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
            // Shared ownership lets copies of the tokenizer use one compiled pattern, which isn't
            // changed after this point.
            auto regex = std::make_shared<Regex>();
            regex->code.reset(code);
            tokenizer.m_splits.push_back(std::move(regex));
        }
        return tokenizer;
    } catch (const json::exception &error) {
        return tokenizerError(std::string("does not have the expected shape (") + error.what() + ")");
    }
}

// Reads the whole file into memory and leaves all checking to fromJson; a file that can't be
// opened is reported as missing.
Result<BpeTokenizer, LlmError> BpeTokenizer::load(const std::string &folder)
{
    std::ifstream in(std::filesystem::path(folder) / "tokenizer.json", std::ios::binary);
    if (!in)
        return Failure{LlmError{LlmError::Kind::MissingFile, "The model folder " + folder + " has no tokenizer.json."}};
    std::ostringstream text;
    text << in.rdbuf();
    return fromJson(text.str());
}

// Splits the text by each pattern in turn. Text between matches is kept as pieces too, so the
// pieces joined together always give the input: \p{N}+ on "ab12cd" gives "ab", "12", "cd". With no
// patterns the text stays one piece.
std::vector<std::string> BpeTokenizer::pretokenize(std::string_view text) const
{
    std::vector<std::string> pieces{std::string(text)};
    for (const auto &regex : m_splits) {
        std::vector<std::string> next;
        // Created per call, since matching writes into it; the compiled pattern itself is only
        // read, so concurrent calls don't disturb each other.
        std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data *)> match(
            pcre2_match_data_create_from_pattern(regex->code.get(), nullptr), pcre2_match_data_free);
        for (const auto &piece : pieces) {
            const auto subject = reinterpret_cast<PCRE2_SPTR>(piece.data());
            // `position` is the end of the text already emitted, `searchFrom` the place where the
            // next search starts. They differ only after an empty match.
            size_t position = 0;
            size_t searchFrom = 0;
            while (searchFrom < piece.size()) {
                // The whole piece is passed with an offset, not a substring, so lookbehinds and
                // word boundaries still see the characters before it.
                const int found = pcre2_match(regex->code.get(), subject, piece.size(), searchFrom, 0, match.get(),
                                              nullptr);
                // Covers both no match and a matching error; either way the remainder is kept as
                // one piece below.
                if (found < 0)
                    break;
                const PCRE2_SIZE *span = pcre2_get_ovector_pointer(match.get());
                const size_t begin = span[0];
                const size_t end = span[1];
                // `position` stays put here, so the character stepped over isn't lost but falls
                // into the next gap or the tail.
                if (end == begin) {
                    // An empty match splits nothing; step past one character.
                    searchFrom = begin + std::max<size_t>(1, ml::utf8Sequence(piece, begin));
                    continue;
                }
                if (begin > position)
                    next.push_back(piece.substr(position, begin - position));
                next.push_back(piece.substr(begin, end - begin));
                position = searchFrom = end;
            }
            if (position < piece.size())
                next.push_back(piece.substr(position));
        }
        pieces = std::move(next);
    }
    return pieces;
}

// Example: h e l l o with ranks "h e" 0, "l l" 1, "he ll" 2. First "he" forms, then "ll"; that
// second merge queues "he ll", which gives "hell", and the result is hell, o.
void BpeTokenizer::mergeByRank(std::vector<std::string> &symbols) const
{
    // Merges the best-ranked adjacent pair (leftmost on a tie) until none is left.
    // Pairs wait in a heap and the symbols form a linked list, so one long word costs
    // O(n log n) rather than a scan of the whole word per merge.
    struct Symbol {
        // The links are indices into `list`, with -1 at either end.
        std::string text;
        int previous;
        int next;
    };
    // A pair as it was when queued; a later merge of either side makes it stale.
    struct Candidate {
        int rank;
        int left;
        size_t leftSize;
        size_t rightSize;
    };
    // priority_queue keeps the greatest element on top, so the comparison is reversed: the lowest
    // rank comes out first, and among equals the smallest index. A merge keeps the left index, so
    // index order remains text order.
    const auto later = [](const Candidate &a, const Candidate &b) {
        return a.rank != b.rank ? a.rank > b.rank : a.left > b.left;
    };

    const int count = int(symbols.size());
    std::vector<Symbol> list;
    list.reserve(symbols.size());
    for (int i = 0; i < count; ++i)
        list.push_back({std::move(symbols[size_t(i)]), i - 1, i + 1 < count ? i + 1 : -1});

    std::priority_queue<Candidate, std::vector<Candidate>, decltype(later)> queue(later);
    std::string key;
    // Queues the pair that starts at `left` if it has a rank; the sizes recorded here are what
    // later reveals a stale entry.
    const auto consider = [&](int left) {
        const int right = list[size_t(left)].next;
        if (right < 0)
            return;
        key.assign(list[size_t(left)].text).append(" ").append(list[size_t(right)].text);
        if (const auto it = m_mergeRanks.find(key); it != m_mergeRanks.end())
            queue.push({it->second, left, list[size_t(left)].text.size(), list[size_t(right)].text.size()});
    };
    for (int i = 0; i + 1 < count; ++i)
        consider(i);

    while (!queue.empty()) {
        const Candidate pair = queue.top();
        queue.pop();
        Symbol &left = list[size_t(pair.left)];
        // Symbols only grow, and a merged-away one is emptied, so equal sizes mean
        // the pair is still the one that was queued.
        if (left.text.size() != pair.leftSize || left.next < 0
            || list[size_t(left.next)].text.size() != pair.rightSize)
            continue;
        // Both references stay valid because `list` never grows after it is filled.
        Symbol &right = list[size_t(left.next)];
        left.text += right.text;
        // Emptying the text makes any queued pair that has this symbol on its left fail the size
        // check.
        right.text.clear();
        left.next = right.next;
        // The symbol after the removed one must point back to the merged symbol, or its own later
        // merge would look at the wrong left neighbour.
        if (left.next >= 0)
            list[size_t(left.next)].previous = pair.left;
        // Only the pairs on either side of the merged symbol have changed, so only these two are
        // looked up again.
        if (left.previous >= 0)
            consider(left.previous);
        consider(pair.left);
    }

    symbols.clear();
    // Index 0 is never merged away, since a merge keeps its left side, so the walk can start
    // there. An empty input gives an empty result.
    for (int i = 0; i >= 0 && i < count; i = list[size_t(i)].next)
        symbols.push_back(std::move(list[size_t(i)].text));
}

// Appends the ids of one piece. Bytes are first rewritten in the printable alphabet, because
// vocabulary and merges are stored in that form.
void BpeTokenizer::encodePiece(std::string_view piece, std::vector<int> &ids) const
{
    const auto &alphabet = byteAlphabet().encoded;
    std::vector<std::string> symbols;
    symbols.reserve(piece.size());
    std::string whole;
    for (char c : piece) {
        symbols.push_back(alphabet[uint8_t(c)]);
        whole += symbols.back();
    }
    // A piece that is a vocabulary entry as a whole takes that id directly; otherwise the merges
    // still run.
    if (m_ignoreMerges) {
        if (const auto it = m_vocabulary.find(whole); it != m_vocabulary.end()) {
            ids.push_back(it->second);
            return;
        }
    }
    mergeByRank(symbols);
    for (const auto &symbol : symbols) {
        if (const auto it = m_vocabulary.find(symbol); it != m_vocabulary.end()) {
            ids.push_back(it->second);
        } else {
            // A merge whose result is not in the vocabulary: fall back to its bytes,
            // which load() checked are all present.
            std::string_view rest = symbol;
            while (!rest.empty()) {
                // Each character of the alphabet stands for one byte, so cutting off one UTF-8
                // character at a time gives exactly the single-byte tokens.
                const size_t length = std::max<size_t>(1, ml::utf8Sequence(rest, 0));
                ids.push_back(m_vocabulary.at(std::string(rest.substr(0, length))));
                rest.remove_prefix(length);
            }
        }
    }
}

void BpeTokenizer::encodeOrdinary(std::string_view text, std::vector<int> &ids) const
{
    // Also keeps front() below valid and stops an empty stretch from turning into a lone prefix
    // space.
    if (text.empty())
        return;
    std::string prepared = m_nfc ? nfc(text) : std::string(text);
    // Applied to each stretch, so text that follows an added token gets a space as well.
    if (m_addPrefixSpace && prepared.front() != ' ')
        prepared.insert(prepared.begin(), ' ');
    for (const auto &piece : pretokenize(prepared))
        encodePiece(piece, ids);
}

// Scans byte by byte for added tokens and encodes the text between them. In "a<|eot_id|>b" the
// match at 1 is 10 bytes long, so "a" is encoded, the id is added, and the next stretch starts at
// 11.
std::vector<int> BpeTokenizer::encode(std::string_view text, const std::vector<TextSpan> &plainSpans) const
{
    std::vector<int> ids;
    size_t ordinaryStart = 0;
    size_t i = 0;
    // Spans are half-open, and only the position where a token would start is tested.
    const auto isPlain = [&](size_t position) {
        return std::any_of(plainSpans.begin(), plainSpans.end(),
                           [&](const TextSpan &span) { return position >= span.begin && position < span.end; });
    };
    while (i < text.size()) {
        const AddedToken *match = nullptr;
        if (m_addedStarts[uint8_t(text[i])] && !isPlain(i)) {
            // The list is sorted longest first, so the first hit is the longest. Near the end of
            // the text compare sees a shorter substring and doesn't match.
            for (const auto &token : m_added)
                if (text.compare(i, token.content.size(), token.content) == 0) {
                    match = &token;
                    break;
                }
        }
        if (!match) {
            ++i;
            continue;
        }
        encodeOrdinary(text.substr(ordinaryStart, i - ordinaryStart), ids);
        ids.push_back(match->id);
        i += match->content.size();
        ordinaryStart = i;
    }
    // The text after the last added token, or the whole text if there was none.
    encodeOrdinary(text.substr(ordinaryStart), ids);
    return ids;
}

// The bytes may end or begin within a character, because one character can be spread over several
// tokens.
std::string BpeTokenizer::decodeBytes(std::span<const int> ids) const
{
    const auto &decoded = byteAlphabet().decoded;
    std::string bytes;
    for (int id : ids) {
        // Ids outside the table are skipped without an error.
        if (id < 0 || size_t(id) >= m_tokens.size())
            continue;
        const std::string &token = m_tokens[size_t(id)];
        // Added tokens are stored as literal text, not in the byte alphabet, so they are copied
        // unmapped.
        if (m_isAdded[size_t(id)]) {
            bytes += token;
            continue;
        }
        // Each code point of a vocabulary token stands for one byte.
        for (size_t k = 0; k < token.size();) {
            const size_t length = std::max<size_t>(1, ml::utf8Sequence(token, k));
            uint32_t codePoint = uint8_t(token[k]);
            if (length > 1) {
                // Strips the length bits of the lead byte. For "Ġ" (C4 A0) the mask is 0x1f,
                // leaving 4; shifted by 6 and joined with 0x20 that is 0x120, which stands for the
                // space byte.
                codePoint &= 0xffu >> (length + 1);
                for (size_t j = 1; j < length; ++j)
                    codePoint = (codePoint << 6) | (uint8_t(token[k + j]) & 0x3f);
            }
            // A character outside the alphabet stands for no byte and is dropped.
            if (const auto it = decoded.find(codePoint); it != decoded.end())
                bytes += char(it->second);
            k += length;
        }
    }
    return bytes;
}

// Works on the joined bytes of all ids, so a character split between tokens comes out whole.
// Decoding such ids one by one would give replacement characters instead.
std::string BpeTokenizer::decode(std::span<const int> ids) const
{
    const std::string bytes = decodeBytes(ids);
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = ml::utf8Sequence(bytes, i);
        // Moves on by a single byte, so decoding picks up again at the next valid character.
        if (length == 0) {
            text += "\xef\xbf\xbd";
            ++i;
        } else {
            text.append(bytes, i, length);
            i += length;
        }
    }
    return text;
}

// Added tokens take precedence over the vocabulary. Vocabulary entries are compared in their
// stored form, so a token with a leading space must be given as "Ġ..." and not with a real space.
std::optional<int> BpeTokenizer::tokenId(std::string_view token) const
{
    for (const auto &added : m_added)
        if (added.content == token)
            return added.id;
    if (const auto it = m_vocabulary.find(std::string(token)); it != m_vocabulary.end())
        return it->second;
    return std::nullopt;
}

} // namespace quillora
