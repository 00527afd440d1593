/*
 * Sorts the lines of a model's reply into text and formulas in a single pass. The last header seen
 * decides which list a following line joins, and a repeated header adds to its earlier lines
 * instead of replacing them. At the end each list becomes one string, or an absent value when it
 * is empty.
 */
#include "capture/visionreply.h"

#include "base/trimming.h"

#include <QStringList>

namespace quillora {

namespace {

std::optional<QString> joined(const QStringList &lines)
{
    if (lines.isEmpty())
        return std::nullopt;
    return lines.join(u'\n');
}

} // namespace

FrameContent parseTextAndLatex(const QString &reply)
{
    enum class Section { none, text, latex };
    static const QString textHeader = QStringLiteral("TEXT:");
    static const QString latexHeader = QStringLiteral("LATEX:");

    Section open = Section::none;
    QStringList textLines;
    QStringList latexLines;
    // Only line feeds end a line: a carriage return stays with its line.
    for (QStringView line : QStringView(reply).split(u'\n')) {
        if (line.startsWith(textHeader)) {
            const QString rest = trimHorizontalWhitespace(line.sliced(textHeader.size()));
            if (!rest.isEmpty())
                textLines.append(rest);
            open = Section::text;
        } else if (line.startsWith(latexHeader)) {
            const QString rest = trimHorizontalWhitespace(line.sliced(latexHeader.size()));
            if (!rest.isEmpty() && rest.toLower() != u"none")
                latexLines.append(rest);
            // The section opens even after "none", so formulas on later lines are still kept.
            // "TEXT: a", "b", "LATEX: none" gives the text "a", line feed, "b" and no LaTeX.
            open = Section::latex;
        } else if (open != Section::none) {
            const QString trimmed = trimHorizontalWhitespace(line);
            if (!trimmed.isEmpty())
                (open == Section::text ? textLines : latexLines).append(trimmed);
        }
    }
    return {joined(textLines), joined(latexLines)};
}

} // namespace quillora
