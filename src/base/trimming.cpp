/*
 * Reads UTF-16 text one code point at a time from either end and sorts code points into
 * white-space classes. The public trim functions differ only in the predicate they hand to
 * trimCodePoints, which calls the two readers here.
 */
#include "base/trimming.h"

#include <QChar>

namespace quillora {

namespace trimming_detail {

// `begin` must lie inside the text. A surrogate without its partner comes back as its own value,
// which is in none of the white-space classes, so trimming stops there.
char32_t codePointAt(QStringView text, qsizetype begin, qsizetype &next)
{
    const QChar c = text[begin];
    next = begin + 1;
    if (c.isHighSurrogate() && next < text.size() && text[next].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[next++]);
    return c.unicode();
}

char32_t codePointBefore(QStringView text, qsizetype end, qsizetype &start)
{
    const QChar c = text[end - 1];
    start = end - 1;
    if (c.isLowSurrogate() && start > 0 && text[start - 1].isHighSurrogate()) {
        --start;
        return QChar::surrogateToUcs4(text[start], c);
    }
    return c.unicode();
}

} // namespace trimming_detail

bool isHorizontalWhitespace(char32_t c)
{
    // Unicode files the tab under control characters, so the category test alone would miss it.
    return c == U'\t' || QChar::category(c) == QChar::Separator_Space;
}

bool isLineBreak(char32_t c)
{
    return (c >= 0x000A && c <= 0x000D) || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

QString trimHorizontalWhitespace(QStringView text)
{
    return trimCodePoints(text, isHorizontalWhitespace);
}

QString trimSpacesAndTabs(QStringView text)
{
    return trimCodePoints(text, [](char32_t c) { return c == U' ' || c == U'\t'; });
}

QString trimWhitespaceAndLineBreaks(QStringView text)
{
    return trimCodePoints(text, [](char32_t c) { return isHorizontalWhitespace(c) || isLineBreak(c); });
}

} // namespace quillora
