#include "capture/tesseractlines.h"

#include <tesseract/resultiterator.h>

#include <memory>

namespace quillora {
namespace {

// A gap this wide, as a share of the line's height, is a space: the spaces of a
// set formula are about 0.4 of it, a sign written against its operand ("-x") under 0.1.
constexpr double spaceGapOfLineHeight = 0.2;

bool isOperatorSign(const QString &symbol)
{
    static const QString signs = QStringLiteral("+-=<>±×÷·≤≥≠≈→−");
    return symbol.size() == 1 && signs.contains(symbol.front());
}

QString symbolText(const tesseract::ResultIterator &page)
{
    const std::unique_ptr<char[]> utf8(page.GetUTF8Text(tesseract::RIL_SYMBOL));
    return QString::fromUtf8(utf8.get());
}

int symbolLeft(const tesseract::ResultIterator &page, int *right)
{
    int left = 0, top = 0, bottom = 0;
    page.BoundingBox(tesseract::RIL_SYMBOL, &left, &top, right, &bottom);
    return left;
}

// Reads the symbols of the line `page` stands at, leaving it at the line's last symbol.
QString readLine(tesseract::ResultIterator &page)
{
    int lineLeft = 0, lineTop = 0, lineRight = 0, lineBottom = 0;
    page.BoundingBox(tesseract::RIL_TEXTLINE, &lineLeft, &lineTop, &lineRight, &lineBottom);
    const double spaceGap = spaceGapOfLineHeight * (lineBottom - lineTop);

    QString line;
    QString previous;
    int previousRight = 0;
    for (;;) {
        if (!page.Empty(tesseract::RIL_SYMBOL)) {
            const QString symbol = symbolText(page);
            int right = 0;
            const int left = symbolLeft(page, &right);
            const bool startsWord = page.IsAtBeginningOf(tesseract::RIL_WORD);
            const bool gapBesideSign = (isOperatorSign(symbol) || isOperatorSign(previous)) &&
                                       left - previousRight >= spaceGap;
            if (!line.isEmpty() && (startsWord || gapBesideSign) && !line.endsWith(QLatin1Char(' ')))
                line += QLatin1Char(' ');
            line += symbol;
            previous = symbol;
            previousRight = right;
        }
        if (page.IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_SYMBOL) ||
            !page.Next(tesseract::RIL_SYMBOL))
            break;
    }
    return line;
}

} // namespace

QStringList readTextLines(tesseract::ResultIterator &page, float minimumConfidence)
{
    QStringList lines;
    do {
        if (page.Empty(tesseract::RIL_TEXTLINE))
            continue;
        const float confidence = page.Confidence(tesseract::RIL_TEXTLINE);
        const QString line = readLine(page);
        if (confidence < minimumConfidence || line.trimmed().isEmpty())
            continue;
        lines.append(line);
    } while (page.Next(tesseract::RIL_TEXTLINE));
    return lines;
}

} // namespace quillora
