#include "capture/readablelatex.h"

#include "base/trimming.h"
#include "capture/latexbracemarks.h"
#include "capture/latexchains.h"

#include <QRegularExpression>

#include <vector>

namespace quillora {

namespace {

// One matrix body as "[row; row]": cells trimmed and joined by one space, rows
// trimmed and the empty ones dropped.
QString bracketedRows(QStringView body)
{
    QStringList rows;
    for (QStringView row : body.split(u"\\\\")) {
        QStringList cells;
        for (QStringView cell : row.split(u'&'))
            cells.append(trimHorizontalWhitespace(cell));
        const QString joined = trimHorizontalWhitespace(cells.join(u' '));
        if (!joined.isEmpty())
            rows.append(joined);
    }
    return u'[' + rows.join(QStringLiteral("; ")) + u']';
}

// Every matrix environment, whatever kind it opens and closes with, becomes
// square-bracketed rows. All matches are found first and replaced from the last,
// so earlier ones keep their positions.
QString rewriteMatrices(QString formula)
{
    // Most formulas hold no environment at all; the expression cannot match them.
    if (!formula.contains(QStringLiteral("\\begin{")))
        return formula;
    static const QRegularExpression matrix(
        QStringLiteral("\\\\begin\\{[bvp]?matrix\\}(.*?)\\\\end\\{[bvp]?matrix\\}"),
        QRegularExpression::DotMatchesEverythingOption);
    if (!matrix.isValid())
        return formula;
    struct Found {
        qsizetype start;
        qsizetype length;
        QString replacement;
    };
    std::vector<Found> found;
    for (auto matches = matrix.globalMatch(formula); matches.hasNext();) {
        const QRegularExpressionMatch match = matches.next();
        found.push_back({match.capturedStart(0), match.capturedLength(0), bracketedRows(match.capturedView(1))});
    }
    for (auto it = found.rbegin(); it != found.rend(); ++it)
        formula.replace(it->start, it->length, it->replacement);
    return formula;
}

template <typename Convert>
QStringList linesOf(const QString &text, Convert convert)
{
    QStringList lines;
    for (const QString &formula : splitFormulas(text)) {
        QString line = convert(formula);
        if (!line.isEmpty())
            lines.append(std::move(line));
    }
    return lines;
}

} // namespace

QStringList splitFormulas(const QString &text)
{
    QStringList pieces;
    for (QStringView piece : QStringView(text).split(u"$$")) {
        QString trimmed = trimWhitespaceAndLineBreaks(piece);
        if (!trimmed.isEmpty())
            pieces.append(std::move(trimmed));
    }
    return pieces;
}

QString readableLatex(const QString &formula)
{
    const LatexBraceMarks marked = LatexBraceMarks::place(formula);
    QString text = rewriteMatrices(marked.text);
    applyChain(text, captureRowChain());
    return trimHorizontalWhitespace(marked.closeParentheses(std::move(text)));
}

QString latexPreviewText(const QString &formula)
{
    const LatexBraceMarks marked = LatexBraceMarks::place(formula);
    QString text = marked.text;
    applyChain(text, previewChain());
    return trimHorizontalWhitespace(marked.closeParentheses(std::move(text)));
}

QStringList latexDisplayLines(const QString &text) { return linesOf(text, readableLatex); }

QStringList latexPreviewLines(const QString &text) { return linesOf(text, latexPreviewText); }

} // namespace quillora
