/*
 * Checks that transcript and chat exports ask for a file name, write the chosen format and report
 * the result. A scripted presenter stands in for the save panel: it logs what it was asked and
 * returns the fixture's answer, where an empty answer means the user cancelled. Alerts and
 * revealed paths land in a recording feedback object, so a test can tell a cancel, a success and a
 * failure apart. Tests that write must set the answer before calling the export, and their paths
 * lie under the temporary home.
 */
#include "export/videoexports.h"

#include "support/temphome.h"

#include "qstringprinter.h"
#include "recordingfeedback.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace quillora {
namespace {

// The title doubles as the end of the id and of the path, so an extension in it appears in all
// three fields.
Video videoTitled(const QString &title)
{
    Video video;
    video.id = QStringLiteral("file:///v/") + title;
    video.filePath = QStringLiteral("/v/") + title;
    video.title = title;
    return video;
}

TEST(VideoExportsTest, DisplayTitleDropsOneKnownMediaExtensionExactly)
{
    // Matching goes by exact spelling: "MOV" and "mp4" are dropped but the mixed "Mp4" stays. One
    // extension goes at most, so "a.mov.mp4" keeps its ".mov", and an ending that is not a listed
    // video type, such as ".2" or ".mp3", is part of the title.
    const std::vector<std::pair<const char *, const char *>> cases{
        {"lecture.mp4", "lecture"},       {"clip.Mp4", "clip.Mp4"},   {"a.mov.mp4", "a.mov"},
        {"Talk.MOV", "Talk"},             {"talk.webm", "talk"},     {"Lecture v1.2", "Lecture v1.2"},
        {"song.mp3", "song.mp3"},
    };
    for (const auto &[title, expected] : cases) {
        SCOPED_TRACE(title);
        EXPECT_EQ(VideoExports::displayTitle(videoTitled(QString::fromUtf8(title))), QString::fromUtf8(expected));
    }
    // With no video there is no title to use, so the application name takes its place.
    EXPECT_EQ(VideoExports::displayTitle(std::nullopt), QStringLiteral("Quillora"));
}

// Records what the exports ask of the user and answer.
using test::RecordingFeedback;

// One request to the panel, copied out so that it can be checked after the export has returned.
struct PanelCall {
    QString title;
    QString suggestedName;
    std::vector<QString> labels;
    bool hasOption = false;
};

class VideoExportsActionTest : public test::TempHomeTest {
protected:
    RecordingFeedback feedback;
    std::vector<PanelCall> calls;
    // Empty until a test sets it, which the exports see as a cancelled panel.
    std::optional<ExportSavePanel::Choice> answer;
    std::vector<TranscriptSegment> transcript{{QStringLiteral("s1"), QStringLiteral("v"), 0, 2, QStringLiteral("Hello there."), 0}};
    std::vector<ChatMessage> chat{{QStringLiteral("c1"), QStringLiteral("v"), QStringLiteral("user"), QStringLiteral("Why?"), 0}};

    // The returned callback holds a pointer to the fixture and reads the answer when it is called,
    // not when it is made. It must therefore not outlive the test.
    ExportSavePanel::Presenter presenter()
    {
        return [this](const QString &title, const QString &name, const std::vector<FormatOffer> &formats,
                      const TimestampOption &option) {
            // Keeps just whether a timestamp option was offered, not what it contains.
            PanelCall call{title, name, {}, static_cast<bool>(option)};
            for (const FormatOffer &format : formats)
                call.labels.push_back(format.label);
            calls.push_back(call);
            return answer;
        };
    }
};

TEST_F(VideoExportsActionTest, TranscriptPanelIsAskedWithTheDisplayTitleAndNothingHappensOnCancel)
{
    // No answer is set here, so the panel is shown once and then cancelled.
    VideoExports::exportTranscript(videoTitled(QStringLiteral("Lecture.mp4")), [&] { return transcript; },
                                   presenter(), feedback);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].title, QStringLiteral("Export Transcript"));
    EXPECT_EQ(calls[0].suggestedName, QStringLiteral("Lecture - Transcript"));
    // The order matters as well as the wording: a choice names its format by position from 0, so 3
    // means subtitles in the tests below.
    EXPECT_EQ(calls[0].labels, (std::vector<QString>{QStringLiteral("Plain Text (.txt)"),
                                                     QStringLiteral("Word Document (.docx)"),
                                                     QStringLiteral("PDF (.pdf)"), QStringLiteral("Subtitles (.srt)")}));
    EXPECT_TRUE(calls[0].hasOption);
    EXPECT_TRUE(feedback.alerts.empty());
    EXPECT_TRUE(feedback.revealed.empty());

    // The log still holds the transcript's request, so the chat's is the second entry, at index 1.
    VideoExports::exportChat(std::nullopt, [&] { return chat; }, presenter(), feedback);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].title, QStringLiteral("Export Chat"));
    EXPECT_EQ(calls[1].suggestedName, QStringLiteral("Quillora - Chat"));
    EXPECT_FALSE(calls[1].hasOption);
}

TEST_F(VideoExportsActionTest, EmptyListsAskNothing)
{
    // The presenter logs a request even when it answers with a cancel, so an empty log shows that
    // the panel was not reached at all.
    VideoExports::exportTranscript(videoTitled(QStringLiteral("a")), [] { return std::vector<TranscriptSegment>{}; },
                                   presenter(), feedback);
    VideoExports::exportChat(videoTitled(QStringLiteral("a")), [] { return std::vector<ChatMessage>{}; }, presenter(),
                             feedback);
    EXPECT_TRUE(calls.empty());
}

TEST_F(VideoExportsActionTest, TheListIsReadAgainAfterTheDialog)
{
    const QString path = home.path() + QStringLiteral("/t.srt");
    answer = ExportSavePanel::Choice{path, 3, true};
    int reads = 0;
    // The first read returns the original text and later reads the changed one. Finding the
    // changed text in the file proves that the export wrote a list fetched after the panel closed,
    // not the one it had before asking.
    VideoExports::exportTranscript(videoTitled(QStringLiteral("a")), [&] {
        ++reads;
        auto segments = transcript;
        if (reads > 1)
            segments[0].text = QStringLiteral("Changed while the dialog was open.");
        return segments;
    }, presenter(), feedback);
    EXPECT_TRUE(test::readFile(path).contains("Changed while the dialog was open."));
    EXPECT_EQ(feedback.revealed, std::vector<QString>{path});
}

TEST_F(VideoExportsActionTest, FailedWriteShowsTheErrorAndRevealsNothing)
{
    // The parent folder is not created, so opening the file fails whichever format is chosen.
    const QString path = home.path() + QStringLiteral("/missing folder/t.txt");
    for (int format : {0, 1, 2, 3}) {
        SCOPED_TRACE(format);
        // Cleared on each round so that the count of 1 below belongs to the current format alone.
        feedback.alerts.clear();
        answer = ExportSavePanel::Choice{path, format, true};
        VideoExports::exportTranscript(videoTitled(QStringLiteral("a")), [&] { return transcript; }, presenter(),
                                       feedback);
        ASSERT_EQ(feedback.alerts.size(), 1u);
        EXPECT_EQ(feedback.alerts[0].style, Alert::Style::warning);
        EXPECT_TRUE(feedback.alerts[0].text.contains(QStringLiteral("“t.txt”"))) << feedback.alerts[0].text.toStdString();
    }
    // The alerts are not cleared before this export: one is left from format 3 and the chat adds
    // its own, which makes 2.
    answer = ExportSavePanel::Choice{path, 2, true};
    VideoExports::exportChat(videoTitled(QStringLiteral("a")), [&] { return chat; }, presenter(), feedback);
    EXPECT_EQ(feedback.alerts.size(), 2u);
    EXPECT_TRUE(feedback.revealed.empty());
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
} // namespace quillora
