/*
 * Checks saving a text through a save dialog: a test presets the fake dialog's answer, calls
 * saveTextFile, then looks at the recorded requests, the alerts and the disk. Nothing is waited
 * for, so the write and any alert have to be done when the call returns. The fakes are fixture
 * members, so they start fresh with each test.
 */
#include "export/savetextfile.h"

#include "exportfakes.h"
#include "support/temphome.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace quillora {
namespace {

class SaveTextFileTest : public test::TempHomeTest {
protected:
    test::FakeSaveDialog dialog;
    test::RecordingFeedback feedback;
};

TEST_F(SaveTextFileTest, TheDialogOffersPlainTextUnderTheSuggestedNameAndCancelWritesNothing)
{
    // The dialog is given no answer, which stands for a cancel.
    saveTextFile(QStringLiteral("text"), QStringLiteral("lecture.mp4 - Obsidian.md"), dialog, feedback);
    ASSERT_EQ(dialog.requests.size(), 1u);
    EXPECT_EQ(dialog.requests[0].suggestedName, QStringLiteral("lecture.mp4 - Obsidian.md"));
    ASSERT_EQ(dialog.requests[0].nameFilters.size(), 1);
    EXPECT_TRUE(dialog.requests[0].nameFilters[0].contains(QStringLiteral("*.txt")));
    EXPECT_TRUE(QDir(home.path()).entryList({QStringLiteral("*.md")}, QDir::Files).isEmpty());
    EXPECT_TRUE(feedback.alerts.empty());
}

TEST_F(SaveTextFileTest, TheTextIsWrittenAsUtf8)
{
    const QString path = home.path() + QStringLiteral("/cards.txt");
    test::writeFile(path, "an older file that is replaced whole");
    dialog.answer = path;
    saveTextFile(QStringLiteral("Grüße\tÉté — ✓\n"), QStringLiteral("cards.txt"), dialog, feedback);
    // The literal is split after \x9F because a hex escape takes up the hex digits that follow it,
    // and the letter e is one.
    EXPECT_EQ(test::readFile(path), QByteArray("Gr\xC3\xBC\xC3\x9F" "e\t\xC3\x89t\xC3\xA9 \xE2\x80\x94 \xE2\x9C\x93\n"));
    EXPECT_TRUE(feedback.alerts.empty());
    EXPECT_TRUE(feedback.revealed.empty()) << "the plain-text save shows no file";
}

TEST_F(SaveTextFileTest, AFailedWriteAlertsAndLeavesTheTargetAsItWas)
{
    // Two failures that don't rest on permissions: a file can't replace a folder with something in
    // it, and the other target has no parent folder.
    const QString folderTarget = home.path() + QStringLiteral("/a folder.md");
    QDir().mkpath(folderTarget + QStringLiteral("/inside"));
    const QString missing = home.path() + QStringLiteral("/no such folder/note.md");
    for (const QString &target : {folderTarget, missing}) {
        SCOPED_TRACE(target.toStdString());
        // Both rounds share one feedback, so without this the second would count two alerts.
        feedback.alerts.clear();
        dialog.answer = target;
        saveTextFile(QStringLiteral("the note"), QStringLiteral("note.md"), dialog, feedback);
        ASSERT_EQ(feedback.alerts.size(), 1u) << "the user learns the note was not saved";
        EXPECT_EQ(feedback.alerts[0].style, Alert::Style::warning);
        EXPECT_TRUE(feedback.alerts[0].text.contains(QFileInfo(target).fileName()))
            << feedback.alerts[0].text.toStdString();
    }
    EXPECT_TRUE(QFileInfo(folderTarget).isDir());
    EXPECT_TRUE(QFileInfo::exists(folderTarget + QStringLiteral("/inside")));
    EXPECT_FALSE(QFileInfo::exists(missing));
    // The wildcards on both sides and the Hidden flag also find a temporary file named after the
    // target, such as one with a leading dot.
    EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral("*a folder.md*")}, QDir::AllEntries | QDir::Hidden),
              QStringList{QStringLiteral("a folder.md")})
        << "no temporary file stays behind";
}

} // namespace
} // namespace quillora
