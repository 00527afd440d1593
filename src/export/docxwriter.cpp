/*
 * Turns styled text into a Word document: a ZIP archive of five XML parts built in memory and
 * written to the path in one step. writeDocx collects the parts; documentXml walks the paragraphs,
 * paragraphXml adds their spacing and runXml their formatted text. The content types and the two
 * relationship parts are constant and tie the others together by name, so renaming a part means
 * changing them as well. Sizes arrive in points and are converted just before they are written.
 */
#include "export/transcriptexporter.h"

#include "export/textfile.h"
#include "export/xmltext.h"
#include "export/ziparchive.h"

#include <cmath>

namespace quillora::TranscriptExporter {

namespace {

// Word measures spacing in twentieths of a point and font sizes in half points.
int twips(double points)
{
    // 6 points become 120; rounding to the nearest whole number is needed because the attribute
    // takes integers.
    return int(std::lround(points * 20));
}

int halfPoints(double points)
{
    // 12 points become 24, and 10.5 become 21, so half sizes survive.
    return int(std::lround(points * 2));
}

// Word's single line is about 1.2 times the font size; the extra leading goes on top of that.
constexpr double singleLineFactor = 1.2;

// The two Override names must match the entries in writeDocx, with a leading slash added. The
// relationship parts are covered by the default for the "rels" extension.
const char *const contentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "</Types>";

// A reader starts here to find the main document; the target is relative to the root of the
// package.
const char *const packageRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/>"
    "</Relationships>";

// This target is relative to the folder of the document part, so "styles.xml" means
// word/styles.xml.
const char *const documentRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/>"
    "</Relationships>";

// The defaults are 12 points (24 half points) and no space before or after, so a paragraph gets
// spacing only where paragraphXml writes it. One arg call fills all four font attributes, since
// each uses %1.
QString stylesXml()
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
               "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
               "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"%1\" w:hAnsi=\"%1\" w:cs=\"%1\" "
               "w:eastAsia=\"%1\"/><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/></w:rPr></w:rPrDefault>"
               "<w:pPrDefault><w:pPr><w:spacing w:before=\"0\" w:after=\"0\"/></w:pPr></w:pPrDefault></w:docDefaults>"
               "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
               "</w:styles>")
        .arg(xmlEscaped(fontFamily(FontRole::System)));
}

// The schema fixes the order of the properties: fonts, bold, colour, size. A new property has to
// go in at its proper place. The Cs variants apply the same setting to complex scripts such as
// Arabic.
QString runXml(const StyledRun &run)
{
    const QString family = xmlEscaped(fontFamily(run.font));
    QString xml = QStringLiteral("<w:r><w:rPr><w:rFonts w:ascii=\"%1\" w:hAnsi=\"%1\" w:cs=\"%1\" w:eastAsia=\"%1\"/>")
                      .arg(family);
    if (run.bold)
        xml += QStringLiteral("<w:b/><w:bCs/>");
    if (run.gray)
        xml += QStringLiteral("<w:color w:val=\"808080\"/>");
    // arg is applied to this literal alone, not to the XML gathered so far.
    xml += QStringLiteral("<w:sz w:val=\"%1\"/><w:szCs w:val=\"%1\"/></w:rPr>").arg(halfPoints(run.sizePt));
    // Tabs become elements of their own between the pieces. "a", two tabs, "b" splits into "a", an
    // empty piece and "b", and so gives a, tab, tab, b.
    const QStringList pieces = run.text.split(QLatin1Char('\t'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            xml += QStringLiteral("<w:tab/>");
        // Without xml:space="preserve", Word may drop spaces at the ends of a piece, and words in
        // neighbouring runs would join.
        if (!pieces[i].isEmpty())
            xml += QStringLiteral("<w:t xml:space=\"preserve\">") + xmlEscaped(pieces[i]) + QStringLiteral("</w:t>");
    }
    return xml + QStringLiteral("</w:r>");
}

QString paragraphXml(const StyledParagraph &paragraph)
{
    // Both values are optional; a value that is set is written even when it is zero, and with
    // neither the whole property element is left out.
    QString spacing;
    if (paragraph.spacingAfterPt)
        spacing += QStringLiteral(" w:after=\"%1\"").arg(twips(*paragraph.spacingAfterPt));
    // For a largest size of 12 points and 4 points of leading, 1.2 * 12 + 4 = 18.4 points, written
    // as 368. "atLeast" lets a line with taller content grow instead of cutting it off.
    if (paragraph.lineSpacingPt)
        spacing += QStringLiteral(" w:line=\"%1\" w:lineRule=\"atLeast\"")
                       .arg(twips(singleLineFactor * paragraph.largestSizePt + *paragraph.lineSpacingPt));
    QString xml = QStringLiteral("<w:p>");
    if (!spacing.isEmpty())
        xml += QStringLiteral("<w:pPr><w:spacing") + spacing + QStringLiteral("/></w:pPr>");
    for (const StyledRun &run : paragraph.runs)
        xml += runXml(run);
    return xml + QStringLiteral("</w:p>");
}

QString documentXml(const StyledText &text)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                 "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                                 "<w:body>");
    for (const StyledParagraph &paragraph : text.paragraphs())
        xml += paragraphXml(paragraph);
    // US Letter with one-inch margins, as the PDF has.
    xml += QStringLiteral("<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/>"
                          "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" "
                          "w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/></w:sectPr>");
    // The section properties just added must be the last child of the body, so all paragraphs come
    // before them. Their page size is 8.5 by 11 inches at 1440 units an inch.
    return xml + QStringLiteral("</w:body></w:document>");
}

} // namespace

Result<void, ExportError> writeDocx(const StyledText &text, const QString &path)
{
    // The content types part leads the archive, by convention. Only the document and the styles
    // are built anew on each call, and both are encoded as UTF-8 to match their XML declarations.
    const std::vector<ZipEntry> parts{
        {QStringLiteral("[Content_Types].xml"), QByteArray(contentTypes)},
        {QStringLiteral("_rels/.rels"), QByteArray(packageRelationships)},
        {QStringLiteral("word/document.xml"), documentXml(text).toUtf8()},
        {QStringLiteral("word/_rels/document.xml.rels"), QByteArray(documentRelationships)},
        {QStringLiteral("word/styles.xml"), stylesXml().toUtf8()},
    };
    return writeFileAtomically(path, zipArchive(parts));
}

} // namespace quillora::TranscriptExporter
