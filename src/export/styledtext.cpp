/*
 * Gathers styled text into paragraphs made of runs. Each append adds to the paragraph that earlier
 * calls left open, so one paragraph can mix several styles; a line feed closes it, and the next
 * piece opens a new one. m_open carries that state from call to call.
 */
#include "export/styledtext.h"

#include <QFontDatabase>
#include <QStringList>

#include <algorithm>

namespace quillora {

// The reference points into m_paragraphs and may dangle once another paragraph is added, so append
// fetches it anew for each piece.
StyledParagraph &StyledText::openParagraph()
{
    if (!m_open) {
        m_paragraphs.emplace_back();
        m_open = true;
    }
    return m_paragraphs.back();
}

void StyledText::append(const QString &text, const TextStyle &style)
{
    const QStringList pieces = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const bool endsParagraph = i + 1 < pieces.size();
        // "a\n" splits into "a" and ""; stopping at that last empty piece keeps it from opening a
        // paragraph. In "a\n\n" the middle piece does make an empty one.
        if (pieces[i].isEmpty() && !endsParagraph)
            break;
        StyledParagraph &paragraph = openParagraph();
        // The two spacings are taken together: once either is set, later text in the paragraph
        // changes neither.
        if (!paragraph.spacingAfterPt && !paragraph.lineSpacingPt &&
            (style.spacingAfterPt || style.lineSpacingPt)) {
            paragraph.spacingAfterPt = style.spacingAfterPt;
            paragraph.lineSpacingPt = style.lineSpacingPt;
        }
        paragraph.largestSizePt = std::max(paragraph.largestSizePt, style.sizePt);
        if (!pieces[i].isEmpty())
            paragraph.runs.push_back({pieces[i], style.font, style.sizePt, style.bold, style.gray});
        if (endsParagraph)
            m_open = false;
    }
}

QString StyledText::plainText() const
{
    QString text;
    for (const StyledParagraph &paragraph : m_paragraphs) {
        for (const StyledRun &run : paragraph.runs)
            text += run.text;
        // The last paragraph gets its line feed too, even when it is still open.
        text += QLatin1Char('\n');
    }
    return text;
}

QString fontFamily(FontRole role)
{
    return QFontDatabase::systemFont(role == FontRole::Fixed ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont)
        .family();
}

} // namespace quillora
