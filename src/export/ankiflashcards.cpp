#include "export/markdownexporter.h"

#include <QRegularExpression>
#include <QStringList>

namespace quillora::MarkdownExporter {

namespace {

bool keptInTag(char32_t codePoint)
{
    if (codePoint == U'_' || codePoint == U'-')
        return true;
    switch (QChar::category(codePoint)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

// Anki's tab-separated text with "#html:false" ends a note at every line break,
// so a field keeps to one line: tabs and line breaks (CR, LF, CR-LF) become one space each.
QString singleLineField(const QString &text)
{
    static const QRegularExpression breakOrTab(QStringLiteral("\r\n|[\r\n\t]"));
    return QString(text).replace(breakOrTab, QStringLiteral(" "));
}

} // namespace

QString ankiTag(const QString &title)
{
    const QString lowered = title.toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
    QString slug;
    // Judged per code point, not per UTF-16 unit, so letters beyond the Basic
    // Multilingual Plane stay (an unpaired surrogate is no letter and goes).
    for (const char32_t codePoint : lowered.toUcs4()) {
        if (keptInTag(codePoint))
            slug += QString::fromUcs4(&codePoint, 1);
    }
    return QStringLiteral("quillora::") + slug;
}

QString makeAnkiFlashcards(const Video &video, const Brief &brief)
{
    const QString tag = ankiTag(video.title);
    QStringList lines{QStringLiteral("#separator:tab"), QStringLiteral("#html:false"), QStringLiteral("#tags column:3"),
                      QString()};
    for (const Flashcard &card : brief.flashcards)
        lines << singleLineField(card.question) + QLatin1Char('\t') + singleLineField(card.answer) + QLatin1Char('\t') +
                     tag;
    return lines.join(QLatin1Char('\n'));
}

} // namespace quillora::MarkdownExporter
