/*
 * Writes transcripts and chats as Word and PDF files and reads them back with python-docx,
 * pdftotext and Qt's PDF module, so the checks do not rest on the writers' own view of the result.
 * Small helpers build the segments and messages, each file goes into the test's temporary home,
 * and the readers turn it into JSON or word lists to compare. The last test locks a folder to see
 * what a failed write reports and leaves behind.
 */
#include "export/transcriptexporter.h"

#include "support/temphome.h"
#include "support/waitceiling.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPdfDocument>
#include <QProcess>
#include <QXmlStreamReader>

#include "qstringprinter.h"

#include <gtest/gtest.h>

#include <thread>

namespace quillora {
namespace {

using namespace TranscriptExporter;

// Each segment lasts two seconds; the tests vary only its start and text.
TranscriptSegment segment(double start, const QString &text)
{
    return TranscriptSegment{QStringLiteral("s"), QStringLiteral("v"), start, start + 2, text, 0};
}

ChatMessage message(const QString &role, const QString &text)
{
    return ChatMessage{QStringLiteral("m"), QStringLiteral("v"), role, text, 0};
}

// Every paragraph of a Word file as python-docx reads it: space after in points
// and the runs with their text, weight, size, colour and font.
QJsonArray readDocx(const QString &path)
{
    // Bold that is not set is reported as false, while a missing size, colour or spacing becomes
    // null. That lets a test tell a spacing that is not set from one of zero points.
    const char *script =
        "import docx, json, sys\n"
        "out = []\n"
        "for p in docx.Document(sys.argv[1]).paragraphs:\n"
        "    after = p.paragraph_format.space_after\n"
        "    runs = [{'text': r.text, 'bold': bool(r.bold), 'size': r.font.size.pt if r.font.size else None,\n"
        "             'color': str(r.font.color.rgb) if r.font.color.type else None, 'font': r.font.name}\n"
        "            for r in p.runs]\n"
        "    out.append({'after': after.pt if after is not None else None, 'runs': runs})\n"
        "print(json.dumps(out))\n";
    QProcess python;
    // The Debian interpreter, which has the packages scripts/deps installs.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    python.waitForFinished(test::waitCeiling());
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // Output that is no JSON gives an empty array, so the tests assert the number of paragraphs
    // before they look inside.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// An index out of range yields an empty object and not a crash, so a missing run shows up as a
// failed comparison.
QJsonObject run(const QJsonArray &paragraphs, qsizetype paragraph, qsizetype index)
{
    return paragraphs.at(paragraph)[QStringLiteral("runs")].toArray().at(index).toObject();
}

// A word with its left and right edge in points, counted from the left side of the page.
struct PdfWord {
    QString text;
    double xMin = 0;
    double xMax = 0;
};

// The words of all pages stand in one list, so text that runs over a page break can be searched as
// a whole.
struct PdfLayout {
    QList<QSizeF> pages;
    QList<PdfWord> words;
};

// The pages and words of a PDF as poppler's pdftotext lays them out.
PdfLayout readPdf(const QString &path)
{
    QProcess pdftotext;
    // The option makes pdftotext write XHTML with a box for each page and word, and the lone
    // hyphen sends it to standard output.
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    pdftotext.waitForFinished(test::waitCeiling());
    EXPECT_EQ(pdftotext.exitCode(), 0) << pdftotext.readAllStandardError().toStdString();
    PdfLayout layout;
    QXmlStreamReader xml(pdftotext.readAllStandardOutput());
    // readNextStartElement also returns false at an end tag, so the loop goes on until the
    // document ends. A parse error ends it too, because atEnd is then true.
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (!xml.isStartElement())
            continue;
        const auto attributes = xml.attributes();
        if (xml.name() == QLatin1String("page"))
            layout.pages.append(QSizeF(attributes.value(QLatin1String("width")).toDouble(),
                                       attributes.value(QLatin1String("height")).toDouble()));
        if (xml.name() == QLatin1String("word")) {
            const double xMin = attributes.value(QLatin1String("xMin")).toDouble();
            const double xMax = attributes.value(QLatin1String("xMax")).toDouble();
            // Reading the text moves the reader to the word's end tag, and the loop continues from
            // there.
            layout.words.append({xml.readElementText(), xMin, xMax});
        }
    }
    return layout;
}

// Single spaces replace the line and page breaks, so a phrase that was wrapped in the PDF is still
// found.
QString wordsText(const PdfLayout &layout)
{
    QStringList words;
    for (const PdfWord &word : layout.words)
        words << word.text;
    return words.join(QLatin1Char(' '));
}

class DocumentWritersTest : public test::TempHomeTest {
protected:
    QString path(const QString &name) const { return home.path() + QLatin1Char('/') + name; }

    // The number is the third word of each text, and the PDF test picks it out by that position.
    static std::vector<TranscriptSegment> longTranscript(int count)
    {
        std::vector<TranscriptSegment> segments;
        for (int i = 0; i < count; ++i)
            segments.push_back(segment(i * 4.0, QStringLiteral("Segment number %1 says something worth keeping in the "
                                                               "transcript, long enough to wrap once or twice here.")
                                                    .arg(i)));
        return segments;
    }
};

TEST_F(DocumentWritersTest, WordTranscriptWithStampsKeepsFontsSizesColourAndSpacing)
{
    // The angle brackets and the ampersand have a meaning in XML and must come back as plain
    // characters, and the tab must still be a tab.
    const std::vector<TranscriptSegment> segments{segment(0, QStringLiteral("First <line> & more")),
                                                  segment(65, QStringLiteral("Second\tline"))};
    ASSERT_TRUE(writeDocx(makeAttributedTranscript(segments, QStringLiteral("Talk"), true), path("t.docx")).ok());

    const QJsonArray paragraphs = readDocx(path("t.docx"));
    // One paragraph for the title and one for each of the two segments.
    ASSERT_EQ(paragraphs.size(), 3);
    EXPECT_EQ(paragraphs.at(0)[QStringLiteral("after")].toDouble(), 14);
    EXPECT_EQ(run(paragraphs, 0, 0)[QStringLiteral("text")].toString(), QStringLiteral("Talk"));
    EXPECT_TRUE(run(paragraphs, 0, 0)[QStringLiteral("bold")].toBool());
    EXPECT_EQ(run(paragraphs, 0, 0)[QStringLiteral("size")].toDouble(), 18);
    // The stamp is a run of its own, two trailing spaces included, so the spoken text is found in
    // run 1. A start of 65 seconds reads 1:05.
    const std::pair<const char *, const char *> lines[] = {{"[0:00]  ", "First <line> & more"},
                                                           {"[1:05]  ", "Second\tline"}};
    // Paragraph 0 is the title, so the lines start at 1 and the table is read one place lower.
    for (qsizetype i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(paragraphs.at(i)[QStringLiteral("after")].toDouble(), 4);
        const QJsonObject stamp = run(paragraphs, i, 0);
        EXPECT_EQ(stamp[QStringLiteral("text")].toString(), QString::fromUtf8(lines[i - 1].first));
        EXPECT_EQ(stamp[QStringLiteral("size")].toDouble(), 11);
        EXPECT_EQ(stamp[QStringLiteral("color")].toString(), QStringLiteral("808080"));
        EXPECT_EQ(stamp[QStringLiteral("font")].toString(), fontFamily(FontRole::Fixed));
        EXPECT_FALSE(stamp[QStringLiteral("bold")].toBool());
        const QJsonObject text = run(paragraphs, i, 1);
        EXPECT_EQ(text[QStringLiteral("text")].toString(), QString::fromUtf8(lines[i - 1].second));
        EXPECT_EQ(text[QStringLiteral("size")].toDouble(), 12);
        EXPECT_EQ(text[QStringLiteral("font")].toString(), fontFamily(FontRole::System));
    }
}

TEST_F(DocumentWritersTest, WordParagraphsAndAStrayControlCharacter)
{
    // XML 1.0 allows neither U+0007 nor U+FFFF, and a file holding them could not be parsed. Each
    // comes back as the replacement character U+FFFD, and the text around it is kept.
    const std::vector<TranscriptSegment> segments{segment(0, QStringLiteral("One.")),
                                                  segment(10, QStringLiteral("bell\u0007 and \uFFFF"))};
    ASSERT_TRUE(writeDocx(makeAttributedTranscript(segments, QStringLiteral("T"), false), path("p.docx")).ok());

    const QJsonArray paragraphs = readDocx(path("p.docx"));
    ASSERT_EQ(paragraphs.size(), 3);
    // Without stamps the segments are spaced as paragraphs, 10 points apart instead of 4.
    EXPECT_EQ(paragraphs.at(1)[QStringLiteral("after")].toDouble(), 10);
    EXPECT_EQ(run(paragraphs, 1, 0)[QStringLiteral("text")].toString(), QStringLiteral("One."));
    EXPECT_EQ(run(paragraphs, 2, 0)[QStringLiteral("text")].toString(), QStringLiteral("bell\uFFFD and \uFFFD"));
}

TEST_F(DocumentWritersTest, WordChatAlternatesBoldSpeakerLines)
{
    const std::vector<ChatMessage> messages{message(QStringLiteral("user"), QStringLiteral("Why?")),
                                            message(QStringLiteral("assistant"), QStringLiteral("Because <reasons>."))};
    // Format 2 is read back as a Word file here, while the test of the read-only folder passes 0
    // for Markdown.
    ASSERT_TRUE(exportChat(messages, QStringLiteral("Talk"), 2, path("c.docx")).ok());

    const QJsonArray paragraphs = readDocx(path("c.docx"));
    // The title, then a speaker line and a text line for each of the two messages.
    ASSERT_EQ(paragraphs.size(), 5);
    EXPECT_EQ(run(paragraphs, 0, 0)[QStringLiteral("text")].toString(), QStringLiteral("Chat — Talk"));
    const std::pair<const char *, bool> expected[] = {
        {"You", true}, {"Why?", false}, {"Quillora AI", true}, {"Because <reasons>.", false}};
    for (qsizetype i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject r = run(paragraphs, i + 1, 0);
        EXPECT_EQ(r[QStringLiteral("text")].toString(), QString::fromUtf8(expected[i].first));
        EXPECT_EQ(r[QStringLiteral("bold")].toBool(), expected[i].second);
        // A speaker line sets no spacing of its own, which python-docx reports as null; the 12
        // points follow the message.
        if (expected[i].second)
            EXPECT_TRUE(paragraphs.at(i + 1)[QStringLiteral("after")].isNull());
        else
            EXPECT_EQ(paragraphs.at(i + 1)[QStringLiteral("after")].toDouble(), 12);
    }
}

TEST_F(DocumentWritersTest, PdfPagesAreLetterAndTheTextStaysInOrderWithinTheMargins)
{
    // A length of 120 segments fills more than two pages, so page breaks are covered as well.
    const std::vector<TranscriptSegment> segments = longTranscript(120);
    ASSERT_TRUE(writePDF(makeAttributedTranscript(segments, QStringLiteral("Long Talk"), true), path("t.pdf")).ok());

    QPdfDocument document;
    ASSERT_EQ(document.load(path("t.pdf")), QPdfDocument::Error::None);
    EXPECT_GT(document.pageCount(), 2);
    // US Letter is 8.5 × 11 inches, at 72 points to the inch 612 × 792.
    for (int page = 0; page < document.pageCount(); ++page)
        EXPECT_EQ(document.pagePointSize(page), QSizeF(612, 792)) << page;

    const PdfLayout layout = readPdf(path("t.pdf"));
    EXPECT_EQ(layout.pages.size(), document.pageCount());
    // Margins of one inch leave the text between 72 and 612 - 72 = 540 points. Half a point is
    // allowed for rounding.
    for (const PdfWord &word : layout.words) {
        EXPECT_GE(word.xMin, 72 - 0.5) << word.text.toStdString();
        EXPECT_LE(word.xMax, 540 + 0.5) << word.text.toStdString();
    }
    const QString text = wordsText(layout);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Long Talk [0:00] Segment number 0 says")));
    // Each search starts behind the previous hit, so a segment out of order is not found and
    // indexOf gives -1, which is below `from`. The word after the number keeps segment 1 from
    // matching segment 10.
    qsizetype from = 0;
    for (const TranscriptSegment &s : segments) {
        const qsizetype at = text.indexOf(QStringLiteral("Segment number %1 says").arg(s.text.section(' ', 2, 2)), from);
        ASSERT_GE(at, from) << s.text.toStdString();
        from = at + 1;
    }
}

TEST_F(DocumentWritersTest, APdfWrittenOnAWorkerThreadMatchesOneFromTheGuiThread)
{
    // Both files come from the same text, so a difference can only arise in the writing.
    const StyledText text = makeAttributedTranscript(longTranscript(60), QStringLiteral("Talk"), false);
    ASSERT_TRUE(writePDF(text, path("gui.pdf")).ok());
    bool workerOk = false;
    // The thread just records the outcome, and the assertion runs on the main thread after join,
    // when the flag can be read without a race.
    std::thread worker([&] { workerOk = writePDF(text, path("worker.pdf")).ok(); });
    worker.join();
    ASSERT_TRUE(workerOk);

    const PdfLayout gui = readPdf(path("gui.pdf"));
    const PdfLayout other = readPdf(path("worker.pdf"));
    EXPECT_EQ(other.pages.size(), gui.pages.size());
    EXPECT_EQ(wordsText(other), wordsText(gui));
    // Two empty documents would also be equal, so the comparison counts only if there are words.
    EXPECT_FALSE(gui.words.isEmpty());
}

// A folder nothing can be written into, even by root: immutable where the file
// system allows it, else read-only by its permissions.
class UnwritableFolder {
public:
    // The immutable flag needs privileges and support from the file system. If chattr fails or
    // cannot be started, the result is not 0 and the folder loses its write permission instead.
    // The folder must already exist.
    explicit UnwritableFolder(QString path) : m_path(std::move(path))
    {
        m_immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), m_path}) == 0;
        if (!m_immutable)
            QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    // The flag has to go first, because the permissions of an immutable folder cannot be changed.
    // Afterwards the temporary home can be deleted again.
    ~UnwritableFolder()
    {
        if (m_immutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Root may write in spite of the permissions, so the lock is tested by really creating a file,
    // which is removed if that succeeds.
    bool holds() const
    {
        QFile probe(m_path + QStringLiteral("/probe"));
        const bool written = probe.open(QIODevice::WriteOnly);
        if (written)
            probe.remove();
        return !written;
    }

private:
    QString m_path;
    bool m_immutable = false;
};

TEST_F(DocumentWritersTest, AWriteIntoAReadOnlyFolderFailsAndKeepsTheEarlierFile)
{
    const QString folder = path("locked");
    const std::vector<TranscriptSegment> segments{segment(0, QStringLiteral("text"))};
    const std::vector<ChatMessage> chat{message(QStringLiteral("user"), QStringLiteral("hi"))};
    struct Case {
        const char *name;
        // The common signature lets three different writers go through the same checks.
        std::function<Result<void, ExportError>(const QString &)> write;
    };
    const Case cases[] = {
        {"word", [&](const QString &p) { return writeDocx(makeAttributedTranscript(segments, "T", true), p); }},
        {"pdf", [&](const QString &p) { return writePDF(makeAttributedTranscript(segments, "T", true), p); }},
        {"chat markdown", [&](const QString &p) { return exportChat(chat, QStringLiteral("T"), 0, p); }},
    };
    // The earlier files must be in place before the folder is locked.
    for (const Case &c : cases)
        test::writeFile(folder + QLatin1Char('/') + QString::fromUtf8(c.name), "earlier");
    // The destructor unlocks the folder on each way out of the test, the skip and a failed
    // assertion included.
    const UnwritableFolder locked(folder);
    if (!locked.holds())
        GTEST_SKIP() << "this file system lets the test user write into any folder";

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = folder + QLatin1Char('/') + QString::fromUtf8(c.name);
        auto written = c.write(target);
        // This one stops the test, since the error read next exists only after a failure.
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.error().filePath, target);
        // Only the start of the message is compared; the reason after the colon is left open.
        EXPECT_TRUE(written.error().description().startsWith(QStringLiteral("“%1” couldn’t be saved in “%2”: ")
                                                                  .arg(QString::fromUtf8(c.name), folder)));
        EXPECT_EQ(test::readFile(target), "earlier");
    }
}

} // namespace
} // namespace quillora
