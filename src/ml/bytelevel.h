#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

// The UTF-8 and byte-level pieces that every GPT-2-style BPE tokenizer needs: the
// Whisper vocabulary and the local language models' vocabularies both spell
// tokens in GPT-2's byte alphabet.
namespace quillora::ml {

// GPT-2's pre-tokenizer pattern (contractions, letters, numbers, other, spaces).
inline constexpr const char *kGpt2PreTokenPattern =
    R"('s|'t|'re|'ve|'m|'ll|'d| ?\p{L}+| ?\p{N}+| ?[^\s\p{L}\p{N}]+|\s+(?!\S)|\s+)";

void appendUtf8(std::string &out, std::uint32_t codePoint);

// Length of the well-formed UTF-8 sequence at `text[i]` (storing its code point),
// or 0 when there is none: overlong forms, surrogates and values past U+10FFFF
// are not well formed.
std::size_t utf8Sequence(std::string_view text, std::size_t i, std::uint32_t &codePoint);
std::size_t utf8Sequence(std::string_view text, std::size_t i);
bool isValidUtf8(std::string_view text);
// `bytes` with every ill-formed byte replaced by U+FFFD.
std::string sanitizeUtf8(std::string_view bytes);

// GPT-2's reversible map from bytes to printable code points: printable Latin-1
// bytes stand for themselves, the rest take code points from 256 up, in order.
struct ByteAlphabet {
    std::array<std::string, 256> encoded;                  // byte → its character, as UTF-8
    std::unordered_map<std::uint32_t, std::uint8_t> decoded; // character → its byte
};
const ByteAlphabet &byteAlphabet();

} // namespace quillora::ml
