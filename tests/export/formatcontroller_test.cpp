/*
 * Checks the rules behind the export dialog without opening one: how the file name follows the
 * format, when the timestamp checkbox is enabled and what its state means. FormatController is
 * built from a format list and an optional predicate on the format index. formatChanged() takes
 * the current name and answers with the new one and the checkbox state, so the tests chain format
 * changes by passing each result back in. The last test compares the FileTypes entries with the
 * MIME types and suffixes expected of them.
 */
#include "export/formatcontroller.h"
#include "export/videoexports.h"

#include "qstringprinter.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

FormatController transcriptController()
{
    return FormatController(VideoExports::transcriptFormats(), [](int index) { return index != 3; });
}

TEST(FormatControllerTest, FormatChangesRewriteTheNameByTheKnownExtensionOnly)
{
    struct Step {
        const char *name;
        int index;
        const char *expected;
    };
    // Each run feeds the name it got into the next step, as the name field does.
    const std::vector<std::pair<const char *, std::vector<Step>>> runs{
        {"Lecture - Transcript",
         {{"first format applied at once", 0, "Lecture - Transcript.txt"},
          {"to PDF", 2, "Lecture - Transcript.pdf"},
          {"to subtitles", 3, "Lecture - Transcript.srt"},
          {"to Word", 1, "Lecture - Transcript.docx"}}},
        {"typed without extension", {{"gains the extension", 2, "typed without extension.pdf"}}},
        {"Lecture v1.2 - Transcript",
         {{"a dot inside is part of the name", 0, "Lecture v1.2 - Transcript.txt"},
          {"and stays on the next change", 2, "Lecture v1.2 - Transcript.pdf"}}},
        {"Talk.srt", {{"another format's extension is replaced", 0, "Talk.txt"}}},
        {"archive.tar.gz", {{"a two-part extension goes whole", 2, "archive.pdf"}}},
    };
    // The controller is const and shared by all the runs, so the name is the only thing carried
    // from step to step.
    const FormatController controller = transcriptController();
    for (const auto &[start, steps] : runs) {
        QString name = QString::fromUtf8(start);
        for (const Step &step : steps) {
            SCOPED_TRACE(step.name);
            // Only a known extension is taken off before the new one is added. "Talk.srt" becomes
            // "Talk.txt" and "archive.tar.gz" becomes "archive.pdf", but what follows the dot in
            // "Lecture v1.2 - Transcript" is no known extension, so ".txt" is appended to the
            // whole name.
            name = controller.formatChanged(step.index, name).fileName;
            EXPECT_EQ(name, QString::fromUtf8(step.expected));
        }
    }
}

TEST(FormatControllerTest, TypeWithoutSuffixLeavesTheNameAlone)
{
    // With an empty suffix there is nothing to put in its place, so even the known .txt must stay.
    const FormatController controller({{QStringLiteral("Any"), FileType{{}, {}}}}, {});
    EXPECT_EQ(controller.formatChanged(0, QStringLiteral("Notes.txt")).fileName, QStringLiteral("Notes.txt"));
}

TEST(FormatControllerTest, CheckboxIsEnabledExactlyForTheFormatsTheOptionAccepts)
{
    const FormatController controller = transcriptController();
    const std::vector<bool> expected{true, true, true, false};
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(controller.formatChanged(index, QStringLiteral("a")).checkboxEnabled, expected[index]);
    }
    const FormatController chat(VideoExports::chatFormats(), {});
    EXPECT_FALSE(chat.hasCheckbox());
    // No value, rather than false, tells a missing checkbox from a disabled one.
    EXPECT_EQ(chat.formatChanged(0, QStringLiteral("a")).checkboxEnabled, std::nullopt);
}

TEST(FormatControllerTest, TimestampsAreWantedUnlessAnEnabledCheckboxIsOff)
{
    struct Case {
        const char *name;
        bool withOption;
        int index;
        bool checkboxOn;
        bool expected;
    };
    // The box counts only where the option accepts the format. Index 0 with the box off is the one
    // case that gives false; index 3 gives true with the box off, and so does a controller without
    // an option.
    const Case cases[]{
        {"enabled and on", true, 0, true, true},
        {"enabled and off", true, 0, false, false},
        {"disabled (subtitles) and off", true, 3, false, true},
        {"hidden (no option)", false, 0, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FormatController controller(VideoExports::transcriptFormats(),
                                          c.withOption ? TimestampOption([](int i) { return i != 3; }) : nullptr);
        EXPECT_EQ(controller.timestamps(c.index, c.checkboxOn), c.expected);
    }
}

TEST(FileTypesTest, ExportTypesComeFromTheMimeDatabaseWithTheirSuffixes)
{
    const std::vector<std::tuple<const FileType *, const char *, const char *>> types{
        {&FileTypes::plainText(), "text/plain", "txt"},
        {&FileTypes::word(), "application/vnd.openxmlformats-officedocument.wordprocessingml.document", "docx"},
        {&FileTypes::pdf(), "application/pdf", "pdf"},
        {&FileTypes::subtitles(), "application/x-subrip", "srt"},
        {&FileTypes::markdown(), "text/markdown", "md"},
    };
    for (const auto &[type, mime, suffix] : types) {
        SCOPED_TRACE(mime);
        // The MIME database answers an unknown type with an invalid one whose name is empty, so
        // this also shows that the lookup succeeded.
        EXPECT_EQ(type->mimeType.name(), QString::fromUtf8(mime));
        EXPECT_EQ(type->suffix, QString::fromUtf8(suffix));
        EXPECT_TRUE(type->mimeType.suffixes().contains(type->suffix));
    }
}

} // namespace
} // namespace quillora
