/*
 * Drives the real export dialog as a user would and checks the choice it returns and the files
 * written from it. ExportSavePanel::present() returns only once the dialog has closed, so a test
 * first registers a whenFileDialogOpens() callback that works the dialog and closes it, and then
 * makes the call that opens it. OpenPanel gives those callbacks the dialog's widgets. The first
 * fixture tests the panel alone; the second passes it to VideoExports as the presenter and
 * compares the paths collected in RecordingFeedback with the files on disk.
 */
#include "export/exportsavepanel.h"
#include "export/videoexports.h"

#include "support/temphome.h"

#include "dialogdriver.h"
#include "qstringprinter.h"
#include "recordingfeedback.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QTimer>

#include <gtest/gtest.h>

namespace quillora {
namespace {

// The parts of the open dialog a test reads and drives.
struct OpenPanel {
    QFileDialog *dialog;
    QLineEdit *name;
    QComboBox *format;
    QCheckBox *timestamps;

    // Finds the widgets by object name. The first two names belong to Qt's own widget-based file
    // dialog, so a native platform dialog would leave these pointers null.
    explicit OpenPanel(QFileDialog *open)
        : dialog(open), name(open->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))),
          format(open->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"))),
          timestamps(open->findChild<QCheckBox *>(QStringLiteral("includeTimestampsCheckBox")))
    {
        // A fatal ASSERT cannot be used in a constructor, so a missing widget is reported with
        // EXPECT.
        EXPECT_TRUE(name && format && timestamps);
    }

    void saveIn(const QString &folder)
    {
        dialog->setDirectory(folder);
        // accept() is protected in QFileDialog, so it is invoked by name through the meta-object.
        // The folder has to be set before, because accepting combines it with the text in the name
        // field.
        QMetaObject::invokeMethod(dialog, "accept");
    }
};

std::optional<ExportSavePanel::Choice> presentTranscript(const QString &name)
{
    // Index 3 is the subtitles format, the one for which the timestamp checkbox is not offered for
    // use.
    return ExportSavePanel::present(QStringLiteral("Export Transcript"), name, VideoExports::transcriptFormats(),
                                    [](int index) { return index != 3; });
}

class ExportSavePanelTest : public test::TempHomeTest {};

TEST_F(ExportSavePanelTest, TranscriptPanelRewritesTheNameAndTheCheckboxPerFormat)
{
    test::whenFileDialogOpens([&](QFileDialog *open) {
        OpenPanel panel(open);
        EXPECT_EQ(open->windowTitle(), QStringLiteral("Export Transcript"));
        EXPECT_EQ(panel.name->text(), QStringLiteral("Lecture - Transcript.txt"));
        QStringList labels;
        for (int i = 0; i < panel.format->count(); ++i)
            labels << panel.format->itemText(i);
        EXPECT_EQ(labels, (QStringList{QStringLiteral("Plain Text (.txt)"), QStringLiteral("Word Document (.docx)"),
                                       QStringLiteral("PDF (.pdf)"), QStringLiteral("Subtitles (.srt)")}));
        EXPECT_TRUE(panel.timestamps->isVisible());
        EXPECT_TRUE(panel.timestamps->isEnabled());
        EXPECT_TRUE(panel.timestamps->isChecked());
        const auto *label = open->findChild<QLabel *>(QStringLiteral("fileTypeLabel"));
        EXPECT_TRUE(label && label->text() == QStringLiteral("Format:"));

        test::chooseWithKeys(panel.format, 2);
        EXPECT_EQ(panel.name->text(), QStringLiteral("Lecture - Transcript.pdf"));
        EXPECT_TRUE(panel.timestamps->isEnabled());
        // Unticked while PDF still allows it, so that the switch to subtitles can show two things:
        // the box stays unticked, and the returned choice wants timestamps all the same.
        panel.timestamps->setChecked(false);
        test::chooseWithKeys(panel.format, 3);
        EXPECT_EQ(panel.name->text(), QStringLiteral("Lecture - Transcript.srt"));
        EXPECT_FALSE(panel.timestamps->isEnabled());
        EXPECT_FALSE(panel.timestamps->isChecked()) << "a disabled checkbox keeps its state";
        panel.saveIn(home.path());
    });
    const auto choice = presentTranscript(QStringLiteral("Lecture - Transcript"));
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->path, home.path() + QStringLiteral("/Lecture - Transcript.srt"));
    EXPECT_EQ(choice->formatIndex, 3);
    EXPECT_TRUE(choice->timestamps) << "subtitles ignore the checkbox";
}

TEST_F(ExportSavePanelTest, DotInsideTheTitleSurvivesFormatChanges)
{
    test::whenFileDialogOpens([&](QFileDialog *open) {
        OpenPanel panel(open);
        EXPECT_EQ(panel.name->text(), QStringLiteral("Lecture v1.2 - Transcript.txt"));
        test::chooseWithKeys(panel.format, 1);
        EXPECT_EQ(panel.name->text(), QStringLiteral("Lecture v1.2 - Transcript.docx"));
        // The next format change works on the text now in the field, not on the name given to
        // present(), so the result is "typed by hand.txt" and the lecture title does not come
        // back.
        panel.name->setText(QStringLiteral("typed by hand"));
        test::chooseWithKeys(panel.format, 0);
        EXPECT_EQ(panel.name->text(), QStringLiteral("typed by hand.txt"));
        panel.timestamps->setChecked(false);
        panel.saveIn(home.path());
    });
    const auto choice = presentTranscript(QStringLiteral("Lecture v1.2 - Transcript"));
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->path, home.path() + QStringLiteral("/typed by hand.txt"));
    EXPECT_EQ(choice->formatIndex, 0);
    EXPECT_FALSE(choice->timestamps);
}

TEST_F(ExportSavePanelTest, NameWithoutExtensionStillGetsTheFormatsOnAccept)
{
    test::whenFileDialogOpens([&](QFileDialog *open) {
        OpenPanel panel(open);
        test::chooseWithKeys(panel.format, 2);
        // The name is set after the format, so no later format change is left to add the
        // extension; accepting the dialog has to do it.
        panel.name->setText(QStringLiteral("bare"));
        panel.saveIn(home.path());
    });
    const auto choice = presentTranscript(QStringLiteral("Lecture - Transcript"));
    ASSERT_TRUE(choice);
    EXPECT_EQ(QFileInfo(choice->path).fileName(), QStringLiteral("bare.pdf"));
}

TEST_F(ExportSavePanelTest, ChatPanelHasNoCheckboxAndAlwaysWantsTimestamps)
{
    test::whenFileDialogOpens([&](QFileDialog *open) {
        OpenPanel panel(open);
        EXPECT_EQ(panel.name->text(), QStringLiteral("Talk - Chat.md"));
        EXPECT_FALSE(panel.timestamps->isVisible());
        // Unticks the hidden checkbox on purpose: a box the user was never shown must not turn
        // timestamps off in the choice.
        panel.timestamps->setChecked(false);
        panel.saveIn(home.path());
    });
    const auto choice = ExportSavePanel::present(QStringLiteral("Export Chat"), QStringLiteral("Talk - Chat"),
                                                 VideoExports::chatFormats());
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->formatIndex, 0);
    EXPECT_TRUE(choice->timestamps);
}

TEST_F(ExportSavePanelTest, CancelReturnsNothing)
{
    test::whenFileDialogOpens([](QFileDialog *open) { open->reject(); });
    EXPECT_FALSE(presentTranscript(QStringLiteral("Lecture - Transcript")));
}

TEST_F(ExportSavePanelTest, ScreenshotOfTheTranscriptPanelWithTheFormatListOpen)
{
    test::whenFileDialogOpens([&](QFileDialog *open) {
        OpenPanel panel(open);
        open->setDirectory(home.path());
        open->resize(760, 440);
        open->move(20, 20);
        panel.format->showPopup();
        // The delay lets the dialog's event loop show the opened list before the picture is taken.
        // The callback has returned by then, so the pointer is captured by value, and the reject()
        // inside is what lets present() return.
        QTimer::singleShot(300, [open] {
            test::saveWidgetScreenshot(open, QStringLiteral("export-transcript-panel"));
            open->reject();
        });
    });
    presentTranscript(QStringLiteral("Lecture - Transcript"));
}

// Records what the exports answer, with no dialog of its own.
using test::RecordingFeedback;

// Hands the exports the real dialog as their presenter, passing the title, suggested name, formats
// and timestamp option on unchanged.
ExportSavePanel::Presenter realPanel()
{
    return [](const QString &title, const QString &name, const std::vector<FormatOffer> &formats,
              const TimestampOption &option) { return ExportSavePanel::present(title, name, formats, option); };
}

class ExportActionsWithRealPanelTest : public test::TempHomeTest {
protected:
    RecordingFeedback feedback;
    // Path and title both end in .mp4, while the expected files begin with "Lecture - ", so the
    // export has to drop the extension from the base name.
    std::optional<Video> video = [] {
        Video lecture;
        lecture.id = QStringLiteral("file:///v/Lecture.mp4");
        lecture.filePath = QStringLiteral("/v/Lecture.mp4");
        lecture.title = QStringLiteral("Lecture.mp4");
        return lecture;
    }();
    // The second segment starts at 61 seconds, one minute and one second, which is the "1:01" the
    // plain text check looks for. The first starts at 0 and gives the "00:00:00,000" that opens
    // the subtitles.
    std::vector<TranscriptSegment> transcript{
        {QStringLiteral("s1"), QStringLiteral("v"), 0, 2, QStringLiteral("Welcome to the lecture."), 0},
        {QStringLiteral("s2"), QStringLiteral("v"), 61, 63, QStringLiteral("Now the second part."), 0}};
    std::vector<ChatMessage> chat{
        {QStringLiteral("c1"), QStringLiteral("v"), QStringLiteral("user"), QStringLiteral("What is covered?"), 0},
        {QStringLiteral("c2"), QStringLiteral("v"), QStringLiteral("assistant"), QStringLiteral("Two parts."), 1}};

    // Picks `format` in the open dialog and saves into the home folder.
    void saveAs(int format)
    {
        // This only registers the callback, so saveAs() must come before the export that opens the
        // dialog. It runs after saveAs() has returned, which is why format is captured by value.
        test::whenFileDialogOpens([this, format](QFileDialog *open) {
            OpenPanel panel(open);
            test::chooseWithKeys(panel.format, format);
            panel.saveIn(home.path());
        });
    }
};

TEST_F(ExportActionsWithRealPanelTest, TranscriptIsWrittenInEachFormatAndRevealed)
{
    struct Case {
        int format;
        const char *fileName;
        std::function<void(const QString &path)> check;
    };
    // The indexes follow the order of transcriptFormats(). A .docx file is a ZIP archive, which
    // begins with the bytes PK, so that signature stands for the Word case without unpacking it.
    const Case cases[]{
        {0, "Lecture - Transcript.txt",
         [](const QString &path) {
             const QByteArray text = test::readFile(path);
             EXPECT_TRUE(text.startsWith("Lecture")) << text.toStdString();
             EXPECT_TRUE(text.contains("1:01")) << text.toStdString();
         }},
        {1, "Lecture - Transcript.docx", [](const QString &path) { EXPECT_TRUE(test::readFile(path).startsWith("PK")); }},
        {2, "Lecture - Transcript.pdf",
         [](const QString &path) {
             // Text in a PDF may be compressed or stored as glyph codes, so the page is read back
             // through QPdfDocument instead of searching the raw bytes.
             QPdfDocument pdf;
             pdf.load(path);
             EXPECT_TRUE(pdf.getAllText(0).text().contains(QStringLiteral("Welcome to the lecture.")));
         }},
        {3, "Lecture - Transcript.srt",
         [](const QString &path) {
             const QByteArray text = test::readFile(path);
             EXPECT_TRUE(text.startsWith("1\n00:00:00,000 --> ")) << text.toStdString();
             EXPECT_FALSE(text.contains("Lecture\n")) << "subtitles carry no title line";
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fileName);
        // The recorder lives for the whole test, so it is emptied for each case; the comparison
        // below then demands exactly one reveal, with this path.
        feedback.revealed.clear();
        saveAs(c.format);
        VideoExports::exportTranscript(video, [&] { return transcript; }, realPanel(), feedback);
        const QString path = home.path() + u'/' + QString::fromUtf8(c.fileName);
        ASSERT_EQ(feedback.revealed, std::vector<QString>{path});
        c.check(path);
    }
    EXPECT_TRUE(feedback.alerts.empty());
}

TEST_F(ExportActionsWithRealPanelTest, ChatIsWrittenInEachFormatAndRevealed)
{
    // These indexes belong to chatFormats() and differ from the transcript list: 2 is Word here
    // but PDF there.
    const std::vector<std::pair<int, const char *>> cases{
        {0, "Lecture - Chat.md"}, {1, "Lecture - Chat.txt"}, {2, "Lecture - Chat.docx"}};
    for (const auto &[format, fileName] : cases) {
        SCOPED_TRACE(fileName);
        feedback.revealed.clear();
        saveAs(format);
        VideoExports::exportChat(video, [&] { return chat; }, realPanel(), feedback);
        const QString path = home.path() + u'/' + QString::fromUtf8(fileName);
        ASSERT_EQ(feedback.revealed, std::vector<QString>{path});
        const QByteArray bytes = test::readFile(path);
        // The message text of a .docx sits inside the archive, so only the ZIP signature is
        // checked; Markdown and plain text can be searched directly.
        if (format == 2)
            EXPECT_TRUE(bytes.startsWith("PK"));
        else
            EXPECT_TRUE(bytes.contains("What is covered?"));
    }
}

TEST_F(ExportActionsWithRealPanelTest, WithoutAVideoTheBaseNameIsQuillora)
{
    test::whenFileDialogOpens([](QFileDialog *open) {
        EXPECT_EQ(OpenPanel(open).name->text(), QStringLiteral("Quillora - Transcript.txt"));
        open->reject();
    });
    // Without a video the dialog still opens, under the fallback base name. The callback cancels
    // it, so nothing may be revealed afterwards.
    VideoExports::exportTranscript(std::nullopt, [&] { return transcript; }, realPanel(), feedback);
    EXPECT_TRUE(feedback.revealed.empty());
}

} // namespace
} // namespace quillora
