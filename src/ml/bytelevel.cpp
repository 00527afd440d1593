/*
 * Encodes and checks UTF-8 and builds the byte-to-character table. Validation and sanitizing both
 * walk the text by the length utf8Sequence returns and read 0 as an ill-formed byte. The byte
 * alphabet is spelled with appendUtf8 on first use and shared from then on.
 */
#include "ml/bytelevel.h"

namespace quillora::ml {

void appendUtf8(std::string &out, std::uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        // The lead byte takes the bits above the low six: U+00E9 gives 0xc3, then 0xa9.
        out += char(0xc0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3f));
    } else if (codePoint < 0x10000) {
        out += char(0xe0 | (codePoint >> 12));
        out += char(0x80 | ((codePoint >> 6) & 0x3f));
        out += char(0x80 | (codePoint & 0x3f));
    } else {
        out += char(0xf0 | (codePoint >> 18));
        out += char(0x80 | ((codePoint >> 12) & 0x3f));
        out += char(0x80 | ((codePoint >> 6) & 0x3f));
        out += char(0x80 | (codePoint & 0x3f));
    }
}

// Needs i below text.size(). A return of 0 may still have overwritten codePoint.
std::size_t utf8Sequence(std::string_view text, std::size_t i, std::uint32_t &codePoint)
{
    const auto byte = [&](std::size_t k) { return std::uint8_t(text[k]); };
    const std::uint8_t lead = byte(i);
    std::size_t length;
    std::uint32_t smallest;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xe0) == 0xc0) {
        // The smallest value this length may carry exposes overlong forms: C0 80 decodes to 0,
        // below 0x80, and is refused.
        length = 2, codePoint = lead & 0x1f, smallest = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3, codePoint = lead & 0x0f, smallest = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4, codePoint = lead & 0x07, smallest = 0x10000;
    } else {
        return 0;
    }
    // Checked before the loop so that a sequence cut off by the end of the text is not read past
    // it.
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xc0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3f);
    }
    if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
        return 0;
    return length;
}

std::size_t utf8Sequence(std::string_view text, std::size_t i)
{
    std::uint32_t ignored;
    return utf8Sequence(text, i, ignored);
}

bool isValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8Sequence(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string sanitizeUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = utf8Sequence(bytes, i);
        if (length == 0) {
            out += "\xef\xbf\xbd";
            // Steps one byte, so a valid sequence right after a bad byte is kept; a lone E2 82
            // becomes two replacement characters.
            ++i;
        } else {
            out.append(bytes.substr(i, length));
            i += length;
        }
    }
    return out;
}

const ByteAlphabet &byteAlphabet()
{
    static const ByteAlphabet alphabet = [] {
        ByteAlphabet made;
        std::uint32_t next = 256;
        for (std::uint32_t b = 0; b < 256; ++b) {
            const bool printable = (b >= '!' && b <= '~') || (b >= 0xa1 && b <= 0xac) || (b >= 0xae && b <= 0xff);
            // Bytes 0 to 32 are not in the printable ranges and take 256 to 288, so a space is
            // spelled U+0120.
            const std::uint32_t codePoint = printable ? b : next++;
            appendUtf8(made.encoded[b], codePoint);
            made.decoded[codePoint] = std::uint8_t(b);
        }
        return made;
    }();
    return alphabet;
}

} // namespace quillora::ml
