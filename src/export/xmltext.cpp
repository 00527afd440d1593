/*
 * Walks the text once, one UTF-16 unit at a time, and builds a new string: valid surrogate pairs
 * are copied whole, markup characters become entities, and whatever is left is copied or replaced.
 */
#include "export/xmltext.h"

namespace quillora {

namespace {

constexpr char16_t replacementCharacter = u'\uFFFD';

bool isAllowedControl(char16_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\r';
}

} // namespace

QString xmlEscaped(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        // This test has to come first, because the surrogate check further down would turn both
        // halves of a valid pair into U+FFFD. A high surrogate at the very end has no partner, so
        // it falls through and is replaced.
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            escaped += text.at(i);
            escaped += text.at(++i);
            continue;
        }
        switch (c) {
        case u'&': escaped += QLatin1String("&amp;"); continue;
        case u'<': escaped += QLatin1String("&lt;"); continue;
        case u'>': escaped += QLatin1String("&gt;"); continue;
        case u'"': escaped += QLatin1String("&quot;"); continue;
        default: break;
        }
        const bool unsupported = (c < 0x20 && !isAllowedControl(c)) || c == 0xFFFE || c == 0xFFFF ||
                                 QChar::isSurrogate(c);
        escaped += unsupported ? QChar(replacementCharacter) : QChar(c);
    }
    return escaped;
}

} // namespace quillora
