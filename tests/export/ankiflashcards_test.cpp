/*
 * Checks the flashcard text written for Anki: the header, the tag made from a title, and one line
 * per card with three fields parted by tabs. The string tests compare the exporter's output
 * directly. The last test writes a file and has Python's csv module count the fields, so an
 * independent reader confirms the format.
 */
#include "export/markdownexporter.h"

#include "export/textfile.h"
#include "support/temphome.h"
#include "support/waitceiling.h"

#include <QLocale>
#include <QProcess>

#include "qstringprinter.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

Video titled(const QString &title)
{
    return Video{QStringLiteral("id"), QStringLiteral("/media/x.mp4"), title, 0, 0, 0, 0, std::nullopt};
}

Brief withCards(std::vector<Flashcard> cards)
{
    Brief brief;
    brief.flashcards = std::move(cards);
    return brief;
}

const QString header = QStringLiteral("#separator:tab\n#html:false\n#tags column:3\n");

TEST(AnkiFlashcards, TheTagOfATitle)
{
    // Each space becomes an underscore and the ampersand vanishes, so the two spaces around it
    // leave a double underscore. A tab is dropped without a replacement, a hyphen stays and a full
    // stop goes. Combining marks and digits of other scripts are kept, and a title of punctuation
    // alone leaves just the prefix.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Rock & Roll (Part 2)"), QStringLiteral("quillora::rock__roll_part_2")},
        {QStringLiteral("Kurs Über Äpfel"), QStringLiteral("quillora::kurs_über_äpfel")},
        {QStringLiteral("?!…—(*)"), QStringLiteral("quillora::")},
        {QStringLiteral("a  b\tc"), QStringLiteral("quillora::a__bc")},
        {QStringLiteral("Lecture-01.mp4"), QStringLiteral("quillora::lecture-01mp4")},
        // Deseret capital letter long I lowers to its small letter; the emoji is a symbol.
        {QStringLiteral("\U00010400x\U0001F600"), QStringLiteral("quillora::\U00010428x")},
        {QStringLiteral("e\u0301\u0663"), QStringLiteral("quillora::e\u0301\u0663")},
    };
    for (const auto &[title, tag] : cases) {
        SCOPED_TRACE(title.toStdString());
        EXPECT_EQ(MarkdownExporter::ankiTag(title), tag);
    }
}

TEST(AnkiFlashcards, LowerCaseIsTheSameUnderATurkishLocale)
{
    // A default-constructed QLocale copies the current default, which is put back right after the
    // call under test.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    const QString tag = MarkdownExporter::ankiTag(QStringLiteral("ISTANBUL"));
    QLocale::setDefault(saved);
    EXPECT_EQ(tag, QStringLiteral("quillora::istanbul"));
}

TEST(AnkiFlashcards, EveryCardStaysOnOneLineWithTwoTabs)
{
    // A tab inside a field would start a new field and a line break a new card, so each becomes a
    // space. The pair \r\n counts as one break and gives one space. An empty card still gets both
    // tabs and its tag.
    const Brief brief = withCards({{QStringLiteral("What\tis it?"), QStringLiteral("Line one\nline two\r\nthree\rfour")},
                                   {QString(), QString()}});

    EXPECT_EQ(MarkdownExporter::makeAnkiFlashcards(titled(QStringLiteral("My Talk")), brief),
              header + QStringLiteral("\n"
                                      "What is it?\tLine one line two three four\tquillora::my_talk\n"
                                      "\t\tquillora::my_talk"));
}

TEST(AnkiFlashcards, ABriefWithoutCardsGivesTheHeaderAndTheEmptyLine)
{
    // Without cards the text ends at the header's last line break; the further break seen above
    // comes only with cards.
    EXPECT_EQ(MarkdownExporter::makeAnkiFlashcards(titled(QStringLiteral("T")), Brief{}), header);
}

class AnkiReaderTest : public test::TempHomeTest {};

TEST_F(AnkiReaderTest, PythonsCsvReaderFindsThreeFieldsOnEveryCardLine)
{
    const Brief brief = withCards({{QStringLiteral("tab\there"), QStringLiteral("two\nlines")},
                                   {QStringLiteral("crlf\r\nin question"), QStringLiteral("plain")},
                                   {QStringLiteral("\"quoted\" text"), QStringLiteral("a\t\tb\r")}});
    const QString path = home.path() + QStringLiteral("/cards.txt");
    ASSERT_TRUE(writeTextFile(path, MarkdownExporter::makeAnkiFlashcards(titled(QStringLiteral("Deck")), brief)).ok());

    // With newline='' Python hands the line ends through unchanged, so a leftover carriage return
    // would split a row. QUOTE_NONE makes quotation marks ordinary characters. Blank rows and
    // those starting with # are skipped.
    const char *script = "import csv, sys\n"
                         "rows = [r for r in csv.reader(open(sys.argv[1], newline=''), delimiter='\\t',"
                         " quoting=csv.QUOTE_NONE) if r and not r[0].startswith('#')]\n"
                         "print(len(rows), ','.join(str(len(r)) for r in rows))\n";
    QProcess python;
    // The Debian interpreter, which has the packages scripts/deps installs.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    ASSERT_TRUE(python.waitForFinished(test::waitCeiling()));
    // Three rows were found, with three fields in each.
    EXPECT_EQ(python.readAllStandardOutput().trimmed(), "3 3,3,3") << python.readAllStandardError().toStdString();
}

} // namespace
} // namespace quillora
