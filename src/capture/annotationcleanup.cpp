/*
 * Judges an annotation reply by its text: one function cuts off a leading category label, the
 * other recognises a table built from axis years. The second only answers yes or no and leaves the
 * reply to its caller.
 */
#include "capture/annotationcleanup.h"

#include "base/trimming.h"

#include <QChar>
#include <QRegularExpression>

namespace quillora {

namespace {

// Covers "*", ":" and "#", but not symbols such as "=" or "`", which Unicode puts in other
// categories.
bool isPunctuation(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
        return true;
    default:
        return false;
    }
}

// Every line-break character ends a line, so "\r\n" leaves an empty line between.
QList<QStringView> splitAtLineBreaks(QStringView text)
{
    // The views point into `text`, which must outlive them. There is at least one line, even for
    // empty text, so callers may use first().
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text[i].unicode())) {
            lines.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    lines.append(text.sliced(start));
    return lines;
}

} // namespace

const QStringList &categoryLabels()
{
    static const QStringList labels{
        QStringLiteral("PLAIN TEXT"), QStringLiteral("CHART"),    QStringLiteral("GRAPH"), QStringLiteral("PLOT"),
        QStringLiteral("FORMULA"),    QStringLiteral("EQUATION"), QStringLiteral("CODE"),  QStringLiteral("TABLE"),
    };
    return labels;
}

QString stripCategoryLabel(const QString &reply)
{
    const QList<QStringView> lines = splitAtLineBreaks(reply);
    // "**Chart:**" becomes "CHART" and matches; "Chart of sales" doesn't, as the whole line must
    // be the label.
    const QString first =
        trimCodePoints(lines.first(), [](char32_t c) { return isPunctuation(c) || isHorizontalWhitespace(c); })
            .toUpper();
    if (!categoryLabels().contains(first))
        return reply;
    QString rest;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Lines are joined with "\n" whatever broke them, so "A\r\nB" comes back as "A\n\nB". A
        // reply that is only a label gives an empty string.
        if (i > 1)
            rest += u'\n';
        rest += lines[i];
    }
    return trimWhitespaceAndLineBreaks(rest);
}

bool isSpuriousYearTable(const QString &annotation, const QString &recognisedText)
{
    if (!annotation.contains(QStringLiteral("\\begin{array}")) && !annotation.contains(QStringLiteral("\\begin{tabular}")))
        return false;
    // The word boundaries let "2021" match but not "12021". With Unicode properties, a letter of
    // any script right beside the digits also prevents a match.
    static const QRegularExpression year(QStringLiteral("\\b(19|20)\\d{2}\\b"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    if (!year.isValid())
        return false;
    int years = 0;
    // Counts matches, not different years, so one year written three times is enough. The search
    // stops at the third.
    for (auto matches = year.globalMatch(recognisedText); matches.hasNext() && years < 3; matches.next())
        ++years;
    if (years < 3)
        return false;
    return !recognisedText.contains(u'=') && !recognisedText.contains(QChar(0x222B)) &&
           !recognisedText.contains(QChar(0x2211));
}

} // namespace quillora
