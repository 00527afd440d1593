/*
 * Lays out styled text as a paginated document and paints it page by page into a US Letter PDF.
 * The page margins belong to the writer, so the document itself holds only the text area, and both
 * must keep the same dimensions. Output goes through a QSaveFile, so an existing file at the path
 * is replaced only after drawing has succeeded and the writer is gone.
 */
#include "export/transcriptexporter.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace quillora::TranscriptExporter {

namespace {

constexpr double marginPt = 72;
const QSizeF letterPt(612, 792);
const QSizeF textAreaPt(letterPt.width() - 2 * marginPt, letterPt.height() - 2 * marginPt); // 468 × 648

QTextCharFormat charFormat(const StyledRun &run)
{
    QTextCharFormat format;
    format.setFontFamilies({fontFamily(run.font)});
    format.setFontPointSize(run.sizePt);
    format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
    if (run.gray)
        format.setForeground(QColor(0x80, 0x80, 0x80));
    return format;
}

QTextBlockFormat blockFormat(const StyledParagraph &paragraph)
{
    QTextBlockFormat format;
    format.setBottomMargin(paragraph.spacingAfterPt.value_or(0));
    // The spacing is a distance added between lines, not a total line height.
    if (paragraph.lineSpacingPt)
        format.setLineHeight(*paragraph.lineSpacingPt, QTextBlockFormat::LineDistanceHeight);
    return format;
}

// The text laid out for the writer's device (72 dpi, so one unit is one point) in
// pages of the text area; lines that would cross a page end move to the next page.
void fill(QTextDocument &document, const StyledText &text)
{
    // Qt's default document margin would narrow the text inside the margins the writer already
    // applies.
    document.setDocumentMargin(0);
    document.setPageSize(textAreaPt);
    QTextCursor cursor(&document);
    bool first = true;
    for (const StyledParagraph &paragraph : text.paragraphs()) {
        // A new document already contains one empty block. The first paragraph reuses it, as
        // inserting another would leave a blank paragraph at the top.
        if (first)
            cursor.setBlockFormat(blockFormat(paragraph));
        else
            cursor.insertBlock(blockFormat(paragraph));
        first = false;
        for (const StyledRun &run : paragraph.runs)
            cursor.insertText(run.text, charFormat(run));
    }
}

} // namespace

Result<void, ExportError> writePDF(const StyledText &text, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Failure{ExportError::couldNotSave(path, file.errorString())};
    bool drawn = false;
    {
        QPdfWriter writer(&file);
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                         QMarginsF(marginPt, marginPt, marginPt, marginPt), QPageLayout::Point));
        QTextDocument document;
        // Set before filling, so the text is measured with the writer's 72 dpi font metrics and
        // not the screen's.
        document.documentLayout()->setPaintDevice(&writer);
        fill(document, text);

        QPainter painter;
        if (painter.begin(&writer)) {
            const int pages = document.pageCount();
            for (int page = 0; page < pages; ++page) {
                // Beginning to paint already opens the first page, so only later pages are
                // requested.
                if (page > 0)
                    writer.newPage();
                // The document is one tall strip cut every 648 points. Page index 2 covers 1296 to
                // 1944, and shifting the painter up by 1296 brings that slice to the top of the
                // sheet. The save and restore keep the shifts from adding up.
                const QRectF pageRect(QPointF(0, page * textAreaPt.height()), textAreaPt);
                painter.save();
                painter.translate(0, -pageRect.top());
                document.drawContents(&painter, pageRect);
                painter.restore();
            }
            drawn = painter.end();
        }
    }
    if (!drawn) {
        file.cancelWriting();
        return Failure{ExportError::couldNotSave(path, QStringLiteral("The PDF could not be drawn."))};
    }
    // An earlier failed write to the file also surfaces here, since commit then refuses to replace
    // the destination.
    if (!file.commit())
        return Failure{ExportError::couldNotSave(path, file.errorString())};
    return {};
}

} // namespace quillora::TranscriptExporter
