/*
 * Builds the text to copy for one quote or for several; copyAllText joins what quoteCopyText
 * gives, so a quote reads the same either way.
 */
#include "live/quotetext.h"

#include "base/datestyle.h"

#include <QStringList>

namespace quillora {

QString quoteCopyText(const LiveQuote &quote, const QLocale &locale)
{
    const QString captured = DateStyle::dateTime(quote.createdAt, DateStyle::Length::Short, DateStyle::Length::Medium, locale);
    return u'"' + quote.text + QStringLiteral("\"\n\u2014 ") + quote.streamTitle + QStringLiteral(", captured ") + captured
           + QStringLiteral("\nSource: ") + quote.sourceURL;
}

QString copyAllText(const std::vector<LiveQuote> &quotes, const QLocale &locale)
{
    QStringList texts;
    for (const LiveQuote &quote : quotes)
        texts.append(quoteCopyText(quote, locale));
    // The separator goes only between texts: one quote gets none, and an empty list gives an empty
    // string.
    return texts.join(QStringLiteral("\n\n---\n\n"));
}

} // namespace quillora
