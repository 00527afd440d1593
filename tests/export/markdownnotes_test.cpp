/*
 * Runs MarkdownExporter::exportNotes on real files in a temporary home and compares what lands on
 * disk with fixture files or expected bytes. Small builder functions make the videos, notes,
 * captures and briefs, and the fixture class prepares an export folder and a captures folder
 * before each test. Most exports go through exported(), which turns an error into a test failure;
 * the last test calls the exporter itself because it wants the error. Images have to be written
 * before the export, since that is when they are copied.
 */
#include "export/markdownexporter.h"

#include "support/temphome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "qstringprinter.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

using test::fixturePath;
using test::readFile;
using test::writeFile;

// The title is what decides the output names: “Lecture 1” becomes Lecture-1.md, with any images in
// Lecture-1_images.
Video video(const QString &title, double durationSeconds)
{
    return Video{QStringLiteral("file:///media/v.mp4"), QStringLiteral("/media/v.mp4"), title, durationSeconds, 0, 0, 0,
                 std::nullopt};
}

// Every note gets the same id and zero dates, so only the seconds can put notes in order.
Note note(double seconds, const QString &body)
{
    return Note{QStringLiteral("n"), QStringLiteral("v"), seconds, body, 0, 0};
}

// The annotation comes before the recognised text here, but the struct takes them the other way
// round. Thus capture(65, image, "E = mc^2", "E=mc2") has “E = mc^2” as its annotation.
CapturedFrame capture(double seconds, const QString &imagePath, std::optional<QString> annotation = std::nullopt,
                      std::optional<QString> ocrText = std::nullopt)
{
    return CapturedFrame{QStringLiteral("c"), QStringLiteral("v"), seconds, imagePath, ocrText, annotation, 0};
}

// Fills the lists so that entries with optional parts appear both with and without them.
Brief fullBrief()
{
    Brief brief;
    brief.overview = QStringLiteral("How sleep consolidates memory.");
    brief.topicMap = {QStringLiteral("Sleep"), QStringLiteral("Memory")};
    brief.keyClaims = {{QStringLiteral("REM sleep aids recall"), QStringLiteral("factual"), 65.0},
                       {QStringLiteral("Naps are underrated"), QStringLiteral("opinion"), std::nullopt}};
    // The speaker is given, absent and present but empty in turn: QString() inside an optional
    // still counts as a value, unlike nullopt.
    brief.notableQuotes = {{QStringLiteral("Sleep is the best meditation."), QStringLiteral("Dalai Lama"), 12.0},
                           {QStringLiteral("No one said it"), std::nullopt, std::nullopt},
                           {QStringLiteral("Empty speaker"), QString(), std::nullopt}};
    // The same three states again, this time for the entity's description.
    brief.entities = {{QStringLiteral("Matthew Walker"), QStringLiteral("person"),
                       QStringLiteral("author of Why We Sleep"), 3.0},
                      {QStringLiteral("Oura"), QStringLiteral("product"), std::nullopt, std::nullopt},
                      {QStringLiteral("EEG"), QStringLiteral("tool"), QString(), std::nullopt}};
    brief.readingList = {QStringLiteral("Why We Sleep")};
    brief.openQuestions = {QStringLiteral("Do naps count as sleep?")};
    brief.crossEpisodeNotes = QStringLiteral("never written either");
    brief.draftNote = QStringLiteral("Sleep matters.");
    brief.flashcards = {{QStringLiteral("What is REM?"), QStringLiteral("Rapid eye movement")}};
    brief.followUpQuestions = {QStringLiteral("Does caffeine matter?")};
    brief.providerUsed = QStringLiteral("openai");
    return brief;
}

// Called with nullopt and with an empty string; both cases expect the same fixture file, so an
// empty draft note has to read like an absent one.
Brief briefWithEmptyLists(std::optional<QString> draftNote)
{
    Brief brief;
    brief.providerUsed = QStringLiteral("openai");
    brief.draftNote = std::move(draftNote);
    return brief;
}

// An export folder and the application's captures folder in a fresh home.
class MarkdownNotesTest : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        exportFolder = home.path() + QStringLiteral("/Documents/Quillora/Unsorted");
        capturesFolder = home.applicationFolder() + QStringLiteral("/captures");
        QDir().mkpath(exportFolder);
        QDir().mkpath(capturesFolder);
    }

    // Returns the full path, which is the form a captured frame stores.
    QString givenCaptureImage(const QString &name, const QByteArray &bytes)
    {
        const QString path = capturesFolder + QLatin1Char('/') + name;
        writeFile(path, bytes);
        return path;
    }

    // On an error the failure is recorded and an empty path returned, so the calling test goes on
    // to its own checks.
    QString exported(const Video &v, const std::vector<Note> &notes, const std::vector<CapturedFrame> &captures,
                     const std::optional<Brief> &brief)
    {
        auto written = MarkdownExporter::exportNotes(v, notes, captures, exportFolder, brief);
        EXPECT_TRUE(written.ok()) << (written.ok() ? "" : qPrintable(written.error().description()));
        return written.ok() ? *written : QString();
    }

    QString exportFolder;
    // This is not an argument of exportNotes, so it must be the folder the exporter itself takes
    // as the application's captures folder.
    QString capturesFolder;
};

TEST_F(MarkdownNotesTest, WritesTheExpectedFiles)
{
    const QString image = givenCaptureImage(QStringLiteral("frame.png"), "png");
    struct Case {
        const char *name;
        Video video;
        std::vector<Note> notes;
        std::vector<CapturedFrame> captures;
        std::optional<Brief> brief;
        const char *fixture;
        const char *fileName;
    };
    // The inputs are out of order on purpose: notes at 5 and then 1 second, captures at 30, 65, 30
    // and 10. In “Deep Dive: Sleep & Memory” each run of spaces and punctuation turns into one
    // hyphen, giving Deep-Dive-Sleep-Memory.md.
    const Case cases[] = {
        {"no brief, notes sorted by time", video(QStringLiteral("Lecture 1"), 65.9),
         {note(5, QStringLiteral("first")), note(1, QStringLiteral("earlier"))}, {}, std::nullopt,
         "notes_no_brief.md", "Lecture-1.md"},
        {"a full brief", video(QStringLiteral("Deep Dive: Sleep & Memory"), 3725), {note(10, QStringLiteral("Intro"))},
         {}, fullBrief(), "notes_full_brief.md", "Deep-Dive-Sleep-Memory.md"},
        {"a brief whose lists are empty", video(QStringLiteral("Empty"), 0), {}, {},
         briefWithEmptyLists(std::nullopt), "notes_brief_lists_empty.md", "Empty.md"},
        {"a draft note present but empty", video(QStringLiteral("Empty"), 0), {}, {},
         briefWithEmptyLists(QString()), "notes_brief_lists_empty.md", "Empty.md"},
        {"notes and captures at shared instants", video(QStringLiteral("Timeline"), 120),
         {note(30, QStringLiteral("note at thirty"))},
         {capture(30, image), capture(65, image, QStringLiteral("E = mc^2"), QStringLiteral("E=mc2")),
          capture(30, image, QString(), QString()), capture(10, image)},
         std::nullopt, "notes_timeline.md", "Timeline.md"},
        {"neither notes nor captures", video(QStringLiteral("Nothing here"), 0), {}, {}, std::nullopt,
         "notes_nothing.md", "Nothing-here.md"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = exported(c.video, c.notes, c.captures, c.brief);
        EXPECT_EQ(path, exportFolder + QLatin1Char('/') + QString::fromUtf8(c.fileName));
        EXPECT_EQ(QString::fromUtf8(readFile(path)),
                  QString::fromUtf8(readFile(fixturePath(QStringLiteral("export/") + QString::fromUtf8(c.fixture)))));
        const QString imagesFolder = QFileInfo(path).path() + QLatin1Char('/') + QFileInfo(path).completeBaseName() +
                                     QStringLiteral("_images");
        // The images folder may exist only when the case has captures; an export without them must
        // not leave an empty one.
        EXPECT_EQ(QFileInfo::exists(imagesFolder), !c.captures.empty());
    }
}

TEST_F(MarkdownNotesTest, CopiesImagesWithoutReplacingAndOnlyFromTheCapturesFolder)
{
    const QString inside = givenCaptureImage(QStringLiteral("a.png"), "first image");
    const QString kept = givenCaptureImage(QStringLiteral("b.png"), "second image");
    const QString outside = home.path() + QStringLiteral("/private/secret.png");
    writeFile(outside, "not a capture");
    // The link's own path lies inside the captures folder while its target does not, so comparing
    // the paths as written would let it through.
    const QString linked = capturesFolder + QStringLiteral("/link.png");
    ASSERT_TRUE(QFile::link(outside, linked));
    const QString imagesFolder = exportFolder + QStringLiteral("/Images_images");
    // Placed under the name the second capture will get, before the export runs. Capture n is
    // taken at second n here, so both parts of capture_2_0-02.png show a 2.
    writeFile(imagesFolder + QStringLiteral("/capture_2_0-02.png"), "earlier copy");

    const QString path = exported(video(QStringLiteral("Images"), 10), {},
                                  {capture(1, inside), capture(2, kept), capture(3, outside), capture(4, linked),
                                   capture(5, capturesFolder + QStringLiteral("/missing.png"))},
                                  std::nullopt);

    EXPECT_EQ(readFile(imagesFolder + QStringLiteral("/capture_1_0-01.png")), "first image");
    EXPECT_EQ(readFile(imagesFolder + QStringLiteral("/capture_2_0-02.png")), "earlier copy");
    for (const char *name : {"capture_3_0-03.png", "capture_4_0-04.png", "capture_5_0-05.png"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(QFileInfo::exists(imagesFolder + QLatin1Char('/') + QString::fromUtf8(name)));
        // A missing image keeps its link.
        EXPECT_TRUE(readFile(path).contains(QByteArray("(Images_images/") + name + ")"));
    }
}

TEST_F(MarkdownNotesTest, TitlesTooLongInBytesOrHoldingANulStillNameTheFileWritten)
{
    // Each of these characters takes 3 bytes in UTF-8, so 120 of them make 360 bytes, past the
    // usual limit of 255 for one file name although the character count is well below it.
    QString cjk;
    for (int i = 0; i < 120; ++i)
        cjk += QStringLiteral("講");
    // A NUL ends a C string, so a path holding one would be cut after “Talk” by the system calls
    // and no longer match the path returned.
    for (const QString &title : {cjk, QStringLiteral("Talk") + QChar(u'\0') + QStringLiteral(" secret")}) {
        SCOPED_TRACE(title.toStdString());
        const QString image = givenCaptureImage(QStringLiteral("frame.png"), "png");
        const QString path = exported(video(title, 10), {note(1, QStringLiteral("n"))}, {capture(1, image)}, std::nullopt);
        EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
        EXPECT_LE(QFile::encodeName(QFileInfo(path).fileName()).size(), 255);
        // The folder name is built from the file's real base name, so both must be shortened
        // alike. “_images” adds 7 bytes where “.md” adds 3, so within 255 bytes the base can have
        // at most 248.
        EXPECT_TRUE(QFileInfo(QFileInfo(path).path() + u'/' + QFileInfo(path).completeBaseName() + "_images").isDir());
    }
}

TEST_F(MarkdownNotesTest, ASecondExportReplacesTheMarkdownFile)
{
    // The same title gives the same path, so the second export meets the first one's file. Unlike
    // an image already there, the Markdown must be replaced whole.
    exported(video(QStringLiteral("Again"), 10), {note(1, QStringLiteral("old note"))}, {}, std::nullopt);
    const QString path = exported(video(QStringLiteral("Again"), 10), {note(1, QStringLiteral("new note"))}, {},
                                  std::nullopt);

    const QByteArray text = readFile(path);
    // Checking the very end also shows that no newline follows the last note.
    EXPECT_TRUE(text.endsWith("- **[0:01]** new note"));
    EXPECT_FALSE(text.contains("old note"));
}

TEST_F(MarkdownNotesTest, AFolderThatCannotBeWrittenGivesTheErrorAndNoFile)
{
    // Tests may run as root, which writes through permissions; a folder below a
    // regular file cannot be written by anyone.
    writeFile(exportFolder + QStringLiteral("/plain-file"), "x");
    const QString folder = exportFolder + QStringLiteral("/plain-file/Unsorted");

    // Calls the exporter directly, as exported() would count the expected error as a failure.
    auto written = MarkdownExporter::exportNotes(video(QStringLiteral("Lost"), 1), {note(0, QStringLiteral("n"))}, {},
                                                 folder, std::nullopt);

    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().filePath, folder + QStringLiteral("/Lost.md"));
    // Only the start is compared, because the reason after the colon may vary by system; the next
    // check just asks that there is one.
    EXPECT_TRUE(written.error().description().startsWith(
        QStringLiteral("“Lost.md” couldn’t be saved in “%1”: ").arg(folder)))
        << qPrintable(written.error().description());
    EXPECT_FALSE(written.error().reason.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/Lost.md")));
}

} // namespace
} // namespace quillora
