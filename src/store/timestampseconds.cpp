#include "store/timestampseconds.h"

#include <QByteArray>
#include <QStringList>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace quillora {
namespace {

locale_t cLocale()
{
    // Made once and kept for the life of the process: strtod_l only reads it.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

// Space, tab and the other Unicode space separators; line breaks are kept, so a
// clock text followed by one is no clock text.
bool isTrimmedSpace(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

QString trimmedSpaces(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmedSpace(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmedSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// The whole text as one C-locale number. strtod skips leading white space by
// itself, so a text that begins with any is refused first.
std::optional<double> wholeNumber(const QString &text)
{
    if (text.isEmpty() || text.at(0).isSpace())
        return std::nullopt;
    const QByteArray utf8 = text.toUtf8();
    char *end = nullptr;
    const double value = strtod_l(utf8.constData(), &end, cLocale());
    if (end != utf8.constData() + utf8.size())
        return std::nullopt;
    return value;
}

std::optional<double> clockValue(const QString &text)
{
    if (auto number = wholeNumber(text))
        return number;
    QList<double> numbers;
    for (const QString &piece : text.split(u':', Qt::SkipEmptyParts)) {
        if (auto number = wholeNumber(piece))
            numbers.append(*number);
    }
    if (numbers.size() == 2)
        return numbers[0] * 60 + numbers[1];
    if (numbers.size() == 3)
        return numbers[0] * 3600 + numbers[1] * 60 + numbers[2];
    return std::nullopt;
}

} // namespace

std::optional<double> parseTimestampSeconds(const QString &text)
{
    // Finite pieces can still overflow ("1e308:0"), so the final value is checked.
    const auto value = clockValue(trimmedSpaces(text));
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

} // namespace quillora
