#pragma once

#include <QString>
#include <QStringView>

namespace quillora {

// Trimming helpers, each named for exactly what it removes from both ends. The
// three character classes:
//   horizontal white space: U+0020, U+0009 and the other Unicode space separators;
//   spaces and tabs: U+0020 and U+0009 only;
//   white space and line breaks: horizontal white space plus U+000A to U+000D,
//   U+0085, U+2028 and U+2029.
// QString::trimmed() also removes line breaks, so it never stands in for the first.

bool isHorizontalWhitespace(char32_t c);
bool isLineBreak(char32_t c);

QString trimHorizontalWhitespace(QStringView text);
QString trimSpacesAndTabs(QStringView text);
QString trimWhitespaceAndLineBreaks(QStringView text);

// Removes the code points for which `drop` holds from both ends; a surrogate pair
// is tested as the one code point it encodes.
template <typename Predicate>
QString trimCodePoints(QStringView text, Predicate drop);

// ---- implementation of the template ----

namespace trimming_detail {
// The code point that ends just before `end`, and where it starts.
char32_t codePointBefore(QStringView text, qsizetype end, qsizetype &start);
char32_t codePointAt(QStringView text, qsizetype begin, qsizetype &next);
} // namespace trimming_detail

template <typename Predicate>
QString trimCodePoints(QStringView text, Predicate drop)
{
    qsizetype begin = 0;
    while (begin < text.size()) {
        qsizetype next = begin;
        if (!drop(trimming_detail::codePointAt(text, begin, next)))
            break;
        begin = next;
    }
    qsizetype end = text.size();
    while (end > begin) {
        qsizetype start = end;
        if (!drop(trimming_detail::codePointBefore(text, end, start)))
            break;
        end = start;
    }
    return text.sliced(begin, end - begin).toString();
}

} // namespace quillora
