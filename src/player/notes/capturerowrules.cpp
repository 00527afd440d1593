/*
 * Decides what a capture row shows from its annotation and its recognised text. The annotation is
 * sorted into a kind, which goes to QML as a word; the badge methods take that word back and turn
 * it into an icon name and a label. For recognised text, the preview filters lines through
 * isReadableOCRLine, while the toggle text uses ocrWordCount. Nothing is kept between calls except
 * one compiled expression.
 */
#include "player/notes/capturerowrules.h"

#include "base/graphemes.h"
#include "capture/readablelatex.h"

#include <QRegularExpression>

#include <algorithm>

#include <unicode/uchar.h>

namespace quillora {
namespace {

bool startsWithLetter(const QString &character)
{
    // A surrogate pair is joined first, since half a pair is no letter. Only the first code point
    // counts, so marks after the base do not matter; at(0) needs a non-empty text.
    const char32_t first = character.at(0).isHighSurrogate() && character.size() > 1
                               ? QChar::surrogateToUcs4(character.at(0), character.at(1))
                               : char32_t(character.at(0).unicode());
    return u_isUAlphabetic(UChar32(first));
}

} // namespace

AnnotationKind classifyAnnotation(const QString &annotation)
{
    const QString t = annotation.trimmed();
    if (t.contains(QLatin1String("$$")) || t.contains(QLatin1String("\\begin{")))
        return AnnotationKind::Formula;
    if (t.startsWith(QLatin1String("```")))
        return AnnotationKind::Code;
    const QString lower = t.toLower();
    for (const char *word : {"chart", "graph", "plot", "axis", "trend"}) {
        // The first word found settles it either way: at exactly 400 characters the answer is
        // already Text.
        if (lower.contains(QLatin1String(word)))
            return graphemeCount(t) < 400 ? AnnotationKind::Chart : AnnotationKind::Text;
    }
    return AnnotationKind::Text;
}

QStringList annotationDisplayLines(const QString &annotation) { return latexDisplayLines(annotation); }

bool isReadableOCRLine(const QString &line)
{
    int longWords = 0;
    for (const QString &word : line.split(u' ', Qt::SkipEmptyParts)) {
        if (graphemeCount(word) >= 2)
            ++longWords;
    }
    if (longWords <= 3)
        return false;
    const QStringList characters = graphemes(line);
    // This also keeps the division below away from zero.
    if (characters.size() < 20)
        return false;
    const auto letters = std::count_if(characters.begin(), characters.end(), startsWithLetter);
    // Spaces count among the characters but not as letters: 12 letters in 20 characters give 0.6
    // and pass, 11 give 0.55 and fail.
    return double(letters) / double(characters.size()) >= 0.6;
}

std::optional<QString> cleanedOCRPreview(const QString &ocrText)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\n\v\f\r\u0085\u2028\u2029]"));
    QStringList kept;
    for (const QString &piece : ocrText.split(lineBreak, Qt::SkipEmptyParts)) {
        const QString line = piece.trimmed();
        if (isReadableOCRLine(line))
            kept.append(line);
        // Stops here so that the rest of a long text is not examined.
        if (kept.size() == 2)
            break;
    }
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join(QStringLiteral(" \u00B7 "));
}

// simplified() turns tabs and line breaks into single spaces first, so "a\n\tb" counts 2 and an
// empty text 0.
int ocrWordCount(const QString &ocrText) { return int(ocrText.simplified().split(u' ', Qt::SkipEmptyParts).size()); }

QString CaptureRowRules::annotationKind(const QString &annotation) const
{
    switch (classifyAnnotation(annotation)) {
    case AnnotationKind::Formula:
        return QStringLiteral("formula");
    case AnnotationKind::Chart:
        return QStringLiteral("chart");
    case AnnotationKind::Code:
        return QStringLiteral("code");
    case AnnotationKind::Text:
        break;
    }
    return QStringLiteral("text");
}

QString CaptureRowRules::badgeIcon(const QString &kind) const
{
    if (kind == u"formula")
        return QStringLiteral("function");
    if (kind == u"chart")
        return QStringLiteral("chart.line.uptrend.xyaxis");
    if (kind == u"code")
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    // "text" and any unknown kind end here, as they do in badgeLabel.
    return QStringLiteral("sparkles");
}

QString CaptureRowRules::badgeLabel(const QString &kind) const
{
    if (kind == u"formula")
        return QStringLiteral("Formula");
    if (kind == u"chart")
        return QStringLiteral("Chart");
    if (kind == u"code")
        return QStringLiteral("Code");
    return QStringLiteral("Summary");
}

QString CaptureRowRules::fullTextToggleText(const QString &ocrText, bool showingFullText) const
{
    if (showingFullText)
        return QStringLiteral("Hide text");
    return QStringLiteral("Show all text (%1 words)").arg(ocrWordCount(ocrText));
}

} // namespace quillora
