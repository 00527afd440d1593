/*
 * Converts text to Whisper token ids and back with byte-level BPE. The two parsers fill the
 * vocabulary, merge and added-token maps, then finish() derives the id table, the control token
 * ids and the compiled pattern from them, so an object is usable once finish() has succeeded.
 * Encoding cuts the text at added tokens, splits the stretches between them into words with the
 * pattern, and merges the bytes of a word by rank. Decoding joins the stored bytes of the ids and
 * repairs the UTF-8 at the end.
 */
#include "whisper/tokenizer.h"

#include "ml/bytelevel.h"
#include "ml/textfile.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quillora::whisper {

namespace {

using ml::byteAlphabet;
using ml::utf8Sequence;

// Byte-level token text back to the bytes it stands for; nullopt if a character is outside the alphabet.
std::optional<std::string> textToBytes(std::string_view text)
{
    // In GPT-2's alphabet a space is written as U+0120, so the vocabulary text "Ġthe" comes back
    // as the four bytes of " the".
    const auto &alphabet = byteAlphabet();
    std::string bytes;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp;
        const size_t length = utf8Sequence(text, i, cp);
        // Returning here also keeps the loop finite, since a zero length would leave i where it
        // is.
        if (length == 0)
            return std::nullopt;
        const auto it = alphabet.decoded.find(cp);
        if (it == alphabet.decoded.end())
            return std::nullopt;
        bytes += char(it->second);
        i += length;
    }
    return bytes;
}

// finish() sizes its tables by the largest id, so this cap bounds what a single huge id in a file
// can make it allocate.
constexpr int64_t kLargestTokenId = 10'000'000;

// A token id as the files write it: a whole JSON number in range. A float such as 1e300
// or an integer past INT_MAX would otherwise be converted with undefined or truncating
// results that slip past later range checks.
std::optional<int> tokenIdOf(const nlohmann::json &value)
{
    // nlohmann stores a parsed non-negative integer as unsigned, so ordinary ids take this branch.
    // The comparison is made in 64 bits, before the value is narrowed to int.
    if (value.is_number_unsigned())
        return value.get<uint64_t>() <= uint64_t(kLargestTokenId) ? std::optional<int>(int(value.get<uint64_t>()))
                                                                   : std::nullopt;
    if (value.is_number_integer() && value.get<int64_t>() >= 0 && value.get<int64_t>() <= kLargestTokenId)
        return int(value.get<int64_t>());
    return std::nullopt;
}

const char *const kBadTokenId = "The tokenizer gives a token an id that is not a whole number in range";
const char *const kEmptyAddedToken = "The tokenizer has an added token without text";

std::string timestampText(int index)
{
    // Steps are 20 ms: index 1 gives 0.02 and index 1500 gives 30.00. Two decimals are required to
    // match the spelling of Whisper's timestamp tokens.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "<|%.2f|>", index * 0.02);
    return buffer;
}

} // namespace

// Owns the compiled pattern. PCRE2 accepts a null pointer in pcre2_code_free, so an object whose
// compilation failed can still be destroyed.
struct Tokenizer::Regex {
    pcre2_code *code = nullptr;
    ~Regex() { pcre2_code_free(code); }
};

// The special members are defaulted here rather than in the header because destroying the
// unique_ptr needs the complete Regex type, which the header only declares.
Tokenizer::Tokenizer() = default;
Tokenizer::Tokenizer(Tokenizer &&) noexcept = default;
Tokenizer &Tokenizer::operator=(Tokenizer &&) noexcept = default;
Tokenizer::~Tokenizer() = default;

// Parse errors, absent keys and wrong JSON types all surface as nlohmann exceptions and become one
// error in the catch block. Problems with ids and empty texts return their own messages before
// that.
Result<Tokenizer, ml::MlError> Tokenizer::fromTokenizerJson(const std::string &text)
{
    Tokenizer tokenizer;
    try {
        const auto json = nlohmann::json::parse(text);
        const auto &model = json.at("model");
        // A model without a "type" key is accepted as BPE; a different type is refused.
        if (model.value("type", std::string("BPE")) != "BPE")
            return Failure{ml::MlError{"tokenizer.json does not hold a BPE model"}};
        for (auto it = model.at("vocab").begin(); it != model.at("vocab").end(); ++it) {
            const std::optional<int> id = tokenIdOf(*it);
            if (!id)
                return Failure{ml::MlError{kBadTokenId}};
            tokenizer.m_vocab[it.key()] = *id;
        }
        // A merge's rank is its position in the list, and a lower rank is applied earlier. The
        // list may hold "a b" strings or ["a", "b"] pairs, and both end up under the key "a b"
        // that encodeWord builds. If a pair is listed twice, emplace keeps the first rank, though
        // the repeat still uses up a number.
        int rank = 0;
        for (const auto &merge : model.at("merges")) {
            if (merge.is_string())
                tokenizer.m_mergeRanks.emplace(merge.get<std::string>(), rank++);
            else
                tokenizer.m_mergeRanks.emplace(merge.at(0).get<std::string>() + " " + merge.at(1).get<std::string>(),
                                               rank++);
        }
        if (const auto added = json.find("added_tokens"); added != json.end())
            for (const auto &token : *added) {
                const std::optional<int> id = tokenIdOf(token.at("id"));
                if (!id)
                    return Failure{ml::MlError{kBadTokenId}};
                // An empty token matches everywhere and never advances encoding.
                std::string content = token.at("content").get<std::string>();
                if (content.empty())
                    return Failure{ml::MlError{kEmptyAddedToken}};
                tokenizer.m_added[std::move(content)] = *id;
            }
    } catch (const nlohmann::json::exception &) {
        return Failure{ml::MlError{"tokenizer.json is not a valid tokenizer"}};
    }
    // This has to come after the three maps are filled, because finish() computes everything else
    // from them.
    auto finished = tokenizer.finish();
    if (!finished)
        return Failure{finished.error()};
    return tokenizer;
}

// Builds the same three maps from the separate files. An empty addedTokensJson means there are no
// added tokens and is not parsed, since an empty string is not valid JSON.
Result<Tokenizer, ml::MlError> Tokenizer::fromVocabAndMerges(const std::string &vocabJson, const std::string &merges,
                                                              const std::string &addedTokensJson)
{
    Tokenizer tokenizer;
    try {
        const auto vocab = nlohmann::json::parse(vocabJson);
        for (auto it = vocab.begin(); it != vocab.end(); ++it) {
            const std::optional<int> id = tokenIdOf(*it);
            if (!id)
                return Failure{ml::MlError{kBadTokenId}};
            tokenizer.m_vocab[it.key()] = *id;
        }
        if (!addedTokensJson.empty()) {
            const auto added = nlohmann::json::parse(addedTokensJson);
            for (auto it = added.begin(); it != added.end(); ++it) {
                const std::optional<int> id = tokenIdOf(*it);
                if (!id)
                    return Failure{ml::MlError{kBadTokenId}};
                if (it.key().empty())
                    return Failure{ml::MlError{kEmptyAddedToken}};
                tokenizer.m_added[it.key()] = *id;
            }
        }
    } catch (const nlohmann::json::exception &) {
        return Failure{ml::MlError{"vocab.json or added_tokens.json is not valid"}};
    }
    std::istringstream lines(merges);
    std::string line;
    int rank = 0;
    while (std::getline(lines, line)) {
        // getline leaves the carriage return of a CRLF file on the line, where it would become
        // part of the right-hand piece and keep the merge from matching.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Skipped lines take no rank. The test looks for "#version" and not just "#", because a
        // real merge can start with that character, as in "# #".
        if (line.empty() || line.rfind("#version", 0) == 0)
            continue;
        tokenizer.m_mergeRanks.emplace(line, rank++);
    }
    auto finished = tokenizer.finish();
    if (!finished)
        return Failure{finished.error()};
    return tokenizer;
}

Result<Tokenizer, ml::MlError> Tokenizer::loadFolder(const std::string &folder)
{
    namespace fs = std::filesystem;
    // A readable tokenizer.json decides the result: if it fails to parse, its error is returned
    // and the separate files are not tried.
    if (const auto json = ml::readTextFile(fs::path(folder) / "tokenizer.json"))
        return fromTokenizerJson(*json);
    const auto vocab = ml::readTextFile(fs::path(folder) / "vocab.json");
    const auto merges = ml::readTextFile(fs::path(folder) / "merges.txt");
    if (!vocab || !merges)
        return Failure{ml::MlError{"The model folder " + folder + " has no tokenizer.json or vocab.json and merges.txt"}};
    return fromVocabAndMerges(*vocab, *merges, ml::readTextFile(fs::path(folder) / "added_tokens.json").value_or(""));
}

// Validates the ids and builds the derived state. The order matters: the id tables must exist
// before the timestamp step extends them, and the control tokens must be known before the
// timestamp range can be placed.
Result<void, ml::MlError> Tokenizer::finish()
{
    int maxId = -1;
    for (const auto &[text, id] : m_vocab)
        maxId = std::max(maxId, id);
    for (const auto &[text, id] : m_added)
        maxId = std::max(maxId, id);
    // maxId is still -1 when both maps are empty.
    if (maxId < 0 || maxId > 10'000'000)
        return Failure{ml::MlError{"The tokenizer has no usable vocabulary"}};
    for (const auto &[text, id] : m_vocab)
        if (id < 0)
            return Failure{ml::MlError{"The tokenizer has a negative token id"}};
    // The tables are indexed by id, so an id that no token uses keeps an empty string and decodes
    // to nothing.
    m_idToBytes.assign(size_t(maxId) + 1, std::string());
    m_isAdded.assign(size_t(maxId) + 1, false);
    for (const auto &[text, id] : m_vocab) {
        auto bytes = textToBytes(text);
        // Text with characters outside the byte alphabet is kept as it stands instead of failing
        // the load.
        m_idToBytes[size_t(id)] = bytes ? *bytes : text;
    }
    for (const auto &[text, id] : m_added) {
        if (id < 0)
            return Failure{ml::MlError{"The tokenizer has a negative token id"}};
        // Added tokens are stored verbatim, not passed through the byte alphabet. Running after
        // the vocabulary loop lets them replace its text when both use the same id.
        m_idToBytes[size_t(id)] = text;
        m_isAdded[size_t(id)] = true;
    }

    // An absent token becomes -1, which the checks below rely on. Tokens not covered by the
    // required check stay -1 and do not stop the load.
    const auto find = [&](const char *text) { return tokenId(text).value_or(-1); };
    SpecialTokens &s = m_special;
    s.endOfText = find("<|endoftext|>");
    s.startOfTranscript = find("<|startoftranscript|>");
    s.translate = find("<|translate|>");
    s.transcribe = find("<|transcribe|>");
    s.startOfLm = find("<|startoflm|>");
    s.startOfPrev = find("<|startofprev|>");
    s.noSpeech = find("<|nospeech|>");
    // Vocabularies name this token in one of two ways; the second is looked up only when the first
    // is absent.
    if (s.noSpeech < 0)
        s.noSpeech = find("<|nocaptions|>");
    s.noTimestamps = find("<|notimestamps|>");
    if (s.endOfText < 0 || s.startOfTranscript < 0 || s.transcribe < 0 || s.noTimestamps < 0)
        return Failure{ml::MlError{"The tokenizer lacks Whisper's control tokens"}};
    // The languages are taken to fill the ids between the start token and the first task token.
    // With the start at 10 and translate at 110 the range is 11 to 109, 99 languages. With
    // translate at 11 it is 11 to 10, which is empty, so isLanguage() refuses every id.
    s.firstLanguage = s.startOfTranscript + 1;
    s.lastLanguage = (s.translate > s.startOfTranscript ? s.translate : s.transcribe) - 1;
    s.timestampBegin = find("<|0.00|>");
    if (s.timestampBegin < 0) {
        // Older files leave the timestamps out; they follow <|notimestamps|>.
        s.timestampBegin = s.noTimestamps + 1;
        // 0.00 to 30.00 in steps of 0.02 makes 1501 tokens, both ends included. Only the id tables
        // grow here; the text maps stay as loaded, so these entries serve decoding.
        const size_t needed = size_t(s.timestampBegin) + 1501;
        if (m_idToBytes.size() < needed) {
            m_idToBytes.resize(needed);
            m_isAdded.resize(needed, false);
        }
        for (int i = 0; i <= 1500; ++i) {
            m_idToBytes[size_t(s.timestampBegin + i)] = timestampText(i);
            m_isAdded[size_t(s.timestampBegin + i)] = true;
        }
    }
    s.timestampEnd = s.timestampBegin + 1500;

    int error = 0;
    PCRE2_SIZE offset = 0;
    // PCRE2_UCP makes the character classes follow Unicode properties, so accented letters count
    // as letters. PCRE2_MATCH_INVALID_UTF lets matching step over malformed bytes instead of
    // returning an error, and encodeText picks up the bytes stepped over.
    m_regex = std::make_unique<Regex>();
    m_regex->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(ml::kGpt2PreTokenPattern), PCRE2_ZERO_TERMINATED,
                                  PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
    if (!m_regex->code)
        return Failure{ml::MlError{"The tokenizer pattern does not compile"}};
    return {};
}

std::optional<int> Tokenizer::tokenId(std::string_view text) const
{
    // Added tokens take precedence over a vocabulary entry with the same text.
    if (const auto it = m_added.find(std::string(text)); it != m_added.end())
        return it->second;
    if (const auto it = m_vocab.find(std::string(text)); it != m_vocab.end())
        return it->second;
    return std::nullopt;
}

// Appends the ids of one pre-split word. It starts from one part per byte and repeatedly joins the
// adjacent pair with the lowest rank. With "b c" at rank 0 and "a b" at rank 1, the word abc
// becomes a, bc; "a bc" has no rank, so two parts remain. Each pass removes at least one part, so
// the loop ends.
void Tokenizer::encodeWord(std::string_view bytes, std::vector<int> &out) const
{
    const auto &alphabet = byteAlphabet();
    std::vector<std::string> parts;
    parts.reserve(bytes.size());
    for (unsigned char b : bytes)
        parts.push_back(alphabet.encoded[b]);
    while (parts.size() > 1) {
        int bestRank = INT_MAX;
        size_t best = 0;
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            const auto it = m_mergeRanks.find(parts[i] + " " + parts[i + 1]);
            // The strict comparison keeps the leftmost of equal pairs.
            if (it != m_mergeRanks.end() && it->second < bestRank) {
                bestRank = it->second;
                best = i;
            }
        }
        if (bestRank == INT_MAX)
            break;
        // Merge every occurrence of the best pair, left to right.
        const std::string left = parts[best], right = parts[best + 1];
        std::vector<std::string> merged;
        merged.reserve(parts.size());
        for (size_t i = 0; i < parts.size(); ++i) {
            if (i + 1 < parts.size() && parts[i] == left && parts[i + 1] == right) {
                merged.push_back(left + right);
                // Skipping the right half stops it from being used twice: for the pair "a a", the
                // parts a, a, a become aa, a.
                ++i;
            } else {
                merged.push_back(parts[i]);
            }
        }
        parts = std::move(merged);
    }
    for (const auto &part : parts) {
        if (const auto it = m_vocab.find(part); it != m_vocab.end()) {
            out.push_back(it->second);
            continue;
        }
        // A vocabulary without this piece: fall back to its single bytes.
        const auto pieceBytes = textToBytes(part).value_or(std::string());
        // The part is turned back into raw bytes and each is looked up as its own alphabet
        // character. A byte without a vocabulary entry adds no id.
        for (unsigned char b : pieceBytes)
            if (const auto byteIt = m_vocab.find(alphabet.encoded[b]); byteIt != m_vocab.end())
                out.push_back(byteIt->second);
    }
}

// Walks the text from match to match and hands each piece to encodeWord, including bytes between
// matches, so the pieces together cover the input in order.
void Tokenizer::encodeText(std::string_view text, std::vector<int> &out) const
{
    pcre2_match_data *match = pcre2_match_data_create_from_pattern(m_regex->code, nullptr);
    size_t start = 0;
    while (start < text.size()) {
        const int rc = pcre2_match(m_regex->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start, 0,
                                   match, nullptr);
        // When nothing matches from here on, or matching fails, the remainder is encoded as one
        // word. It leaves by break, not return, so that the match data is freed below.
        if (rc < 0) {
            encodeWord(text.substr(start), out);
            break;
        }
        const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(match);
        if (ovector[0] > start) // bytes no alternative matches, such as invalid UTF-8
            encodeWord(text.substr(start, ovector[0] - start), out);
        // An empty match would leave start unchanged and loop forever, so one byte is encoded and
        // stepped over.
        if (ovector[1] == ovector[0]) {
            encodeWord(text.substr(ovector[0], 1), out);
            start = ovector[0] + 1;
            continue;
        }
        encodeWord(text.substr(ovector[0], ovector[1] - ovector[0]), out);
        start = ovector[1];
    }
    pcre2_match_data_free(match);
}

std::vector<int> Tokenizer::encode(std::string_view text) const
{
    std::vector<int> out;
    size_t start = 0;
    while (start < text.size()) {
        // The earliest (then longest) added token splits the text.
        size_t bestPos = std::string_view::npos, bestLength = 0;
        int bestId = -1;
        for (const auto &[content, id] : m_added) {
            // The search repeats from the new start after each token found, so an added token
            // lying inside one already consumed is not found again.
            const size_t pos = text.find(content, start);
            if (pos != std::string_view::npos &&
                (pos < bestPos || (pos == bestPos && content.size() > bestLength))) {
                bestPos = pos;
                bestLength = content.size();
                bestId = id;
            }
        }
        if (bestPos == std::string_view::npos) {
            encodeText(text.substr(start), out);
            break;
        }
        // Encoding the stretch before the token separately keeps merges from crossing it. The
        // stretch is empty when the token stands right at start, and then adds nothing.
        encodeText(text.substr(start, bestPos - start), out);
        out.push_back(bestId);
        start = bestPos + bestLength;
    }
    return out;
}

std::string Tokenizer::tokenBytes(int id) const
{
    // Ids outside the table, negative ones included, give an empty string, so decode() passes over
    // them.
    if (id < 0 || size_t(id) >= m_idToBytes.size())
        return {};
    return m_idToBytes[size_t(id)];
}

std::string Tokenizer::decode(std::span<const int> ids, bool skipSpecial) const
{
    std::string bytes;
    for (int id : ids) {
        // This is a comparison by id, so it relies on the control and timestamp tokens being
        // numbered from the end-of-text token upward.
        if (skipSpecial && id >= m_special.endOfText)
            continue;
        bytes += tokenBytes(id);
    }
    // Repair waits until the bytes are joined because one character can be spread over several
    // tokens: é is C3 A9, and cleaning either half alone would destroy it.
    return ml::sanitizeUtf8(bytes);
}

std::optional<int> Tokenizer::languageToken(std::string_view code) const
{
    const auto id = tokenId("<|" + std::string(code) + "|>");
    // The range check turns away texts that are tokens but not languages, such as "translate".
    if (id && m_special.isLanguage(*id))
        return id;
    return std::nullopt;
}

std::string Tokenizer::languageCode(int token) const
{
    if (!m_special.isLanguage(token))
        return {};
    const std::string text = tokenBytes(token);
    // Guards the unsigned subtraction below, which would wrap for shorter texts. For a
    // six-character token such as <|en|>, the two characters from position 2 remain.
    if (text.size() < 4)
        return {};
    return text.substr(2, text.size() - 4);
}

} // namespace quillora::whisper
