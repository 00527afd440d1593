/*
 * Checks the uninstall sheet's model from three sides: the file it saves, the command it shows,
 * and what the script does when bash runs it. The fixture tests queue a path in a scripted save
 * dialog, trigger the save, then compare the file on disk with the model's state and the recorded
 * alerts. Quoting is tested without a fixture, by letting bash undo it and comparing the result
 * with the path. The last suite runs the script in a separate home, so it and the quoting test
 * need bash on the PATH.
 */
#include "fakeexportdialogs.h"
#include "settingsviewfixture.h"

#include "settingswindow/uninstallmodel.h"
#include "support/readonlyfile.h"
#include "support/waitceiling.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace quillora {
namespace {

// The exact bytes a saved script must hold, with no line break after the last line. In the script,
// ${XDG_DATA_HOME:-...} falls back to the folder under HOME when the variable is unset or empty,
// the double quotes keep a path with blanks in one piece, and -- stops rm from reading a path as
// an option.
const QByteArray expectedScript = "#!/bin/bash\n"
                                  "echo \"Removing Quillora data...\"\n"
                                  "rm -rf -- \"${XDG_DATA_HOME:-$HOME/.local/share}/Quillora\"\n"
                                  "rm -rf -- \"${XDG_CACHE_HOME:-$HOME/.cache}/Quillora\"\n"
                                  "rm -rf -- \"${XDG_CONFIG_HOME:-$HOME/.config}/Quillora\"\n"
                                  "echo \"\"\n"
                                  "echo \"Quillora data removed.\"\n"
                                  "echo \"\"\n"
                                  "echo \"Cleanup complete!\"";

// The mask 07777 keeps the setuid, setgid and sticky bits too, so a match with 0755 also shows
// that those are off. A failed stat gives 0, which makes a missing file fail the comparison
// instead of passing unnoticed.
unsigned modeOf(const QString &path)
{
    struct stat info {};
    return stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The uninstall sheet's model over a save dialog and alerts the test holds.
class UninstallModelTest : public test::SettingsWindowTest {
protected:
    // The answer is queued before the save because the model asks the dialog during that call. The
    // path comes back whether or not the save worked, so callers check the outcome themselves.
    QString saveTo(const QString &path)
    {
        dialog.answers.append(path);
        model.saveUninstallScript();
        return path;
    }

    // The dialog and the feedback stand before the model because members are built in declaration
    // order and the model's initialiser uses both. They are also destroyed after it.
    test::ScriptedSaveDialog dialog;
    test::RecordingFeedback feedback;
    UninstallModel model{dialog, feedback};
};

TEST_F(UninstallModelTest, TheScriptIsSavedByteForByteAndExecutable)
{
    ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/Desktop")));

    const QString path = saveTo(home.path() + QStringLiteral("/Desktop/uninstall-quillora.sh"));

    // Stops the test here if the dialog was not asked exactly once, since the next lines index the
    // first request.
    ASSERT_EQ(dialog.requests.size(), 1u);
    EXPECT_EQ(dialog.requests[0].suggestedName, QStringLiteral("uninstall-quillora.sh"));
    EXPECT_EQ(dialog.requests[0].nameFilters, QStringList{"Shell script (*.sh)"});
    EXPECT_EQ(dialog.requests[0].defaultSuffix, QStringLiteral("sh"));
    EXPECT_EQ(test::readFile(path), expectedScript);
    // Pins the length of the expected text itself, so an edit made alike in the script and in the
    // constant above still shows up here if it changes the size.
    EXPECT_EQ(expectedScript.size(), 281);
    EXPECT_EQ(modeOf(path), 0755u);
    EXPECT_TRUE(model.scriptGenerated());
    EXPECT_EQ(model.savedLine(), QStringLiteral("Script saved to: ") + path);
    EXPECT_TRUE(feedback.alerts.empty());
}

TEST_F(UninstallModelTest, SavingOverAFileReplacesItWholeAndASecondSaveShowsOnlyItsPath)
{
    const QString first = home.path() + QStringLiteral("/uninstall-quillora.sh");
    // The old content is longer than the script: if the save did not cut the file down, 4096 - 281
    // = 3815 bytes of x would remain after it.
    test::writeFile(first, QByteArray(4096, 'x'));
    // Starting from mode 0600 shows that the save sets 0755 itself; keeping the old file's
    // permissions would fail below.
    QFile::setPermissions(first, QFile::ReadOwner | QFile::WriteOwner);
    saveTo(first);
    EXPECT_EQ(test::readFile(first), expectedScript);
    EXPECT_EQ(modeOf(first), 0755u);

    const QString second = home.path() + QStringLiteral("/elsewhere.sh");
    saveTo(second);

    EXPECT_EQ(model.scriptPath(), second);
    EXPECT_EQ(model.runCommand(), QStringLiteral("Run it in a terminal: bash \"%1\"").arg(second));
    // The model remembers just the latest path, yet the file saved earlier must still be there,
    // whole and executable.
    for (const QString &path : {first, second}) {
        EXPECT_EQ(test::readFile(path), expectedScript) << path.toStdString();
        EXPECT_EQ(modeOf(path), 0755u) << path.toStdString();
    }
}

TEST_F(UninstallModelTest, ACancelledDialogLeavesTheSheetAsItWas)
{
    // Cancelling is tried in both states: here before anything was saved, and below after a save,
    // whose path must survive.
    model.saveUninstallScript();
    EXPECT_FALSE(model.scriptGenerated());
    EXPECT_EQ(model.scriptPath(), QString());

    const QString saved = saveTo(home.path() + QStringLiteral("/uninstall-quillora.sh"));
    model.saveUninstallScript();

    EXPECT_EQ(model.scriptPath(), saved);
    EXPECT_TRUE(model.scriptGenerated());
    EXPECT_TRUE(feedback.alerts.empty());
}

TEST_F(UninstallModelTest, AFolderThatCannotBeWrittenGivesAnAlertAndNoSavedState)
{
    const QString folder = home.path() + QStringLiteral("/Locked");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/uninstall-quillora.sh");
    {
        // The guard's block ends right after the save, so the lock covers the attempt and nothing
        // else. If the lock did not take hold, the save could succeed and the test would prove
        // nothing, hence the assertion.
        test::ReadOnlyFile locked(folder);
        ASSERT_TRUE(locked.active());

        saveTo(path);
    }
    // The owner needs the right to search the folder again before the last check: exists() is also
    // false for a file in a folder that cannot be searched, which would let that check pass for
    // the wrong reason.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    ASSERT_EQ(feedback.alerts.size(), 1u);
    EXPECT_EQ(feedback.alerts[0].style, Alert::Style::warning);
    EXPECT_TRUE(feedback.alerts[0].text.contains(QStringLiteral("uninstall-quillora.sh"))) << feedback.alerts[0].text.toStdString();
    EXPECT_FALSE(model.scriptGenerated());
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(UninstallCommandTest, TheShownCommandPastesToTheExactPath)
{
    enum class Quotes { Double, Single, Escaped };
    struct Case {
        const char *path;
        Quotes quotes;
    };
    // Double quotes serve as long as the path holds nothing special inside them, which is why a
    // lone apostrophe stays in that group. A double quote, $, backtick, backslash or ! calls for
    // single quotes, and a control character for $'...', whatever else the path contains. The
    // bytes c2 85 are U+0085, a control character beyond ASCII.
    const Case cases[] = {
        {"/home/ann/uninstall-quillora.sh", Quotes::Double},
        {"/home/ann/My Scripts/uninstall quillora.sh", Quotes::Double},
        {"/home/ann/it's/uninstall-quillora.sh", Quotes::Double},
        {"/home/ann/say \"hi\"/u.sh", Quotes::Single},
        {"/home/ann/$HOME/u.sh", Quotes::Single},
        {"/home/ann/`date`/u.sh", Quotes::Single},
        {"/home/ann/back\\slash/u.sh", Quotes::Single},
        {"/home/ann/wow!/u.sh", Quotes::Single},
        {"/home/ann/it's $5 and \"!\"/u.sh", Quotes::Single},
        // A terminal without bracketed paste completes at a tab and runs the line at a line break.
        {"/home/ann/a\tb/u.sh", Quotes::Escaped},
        {"/home/ann/two\nlines; rm -rf ~/u.sh", Quotes::Escaped},
        {"/home/ann/cr\r/u.sh", Quotes::Escaped},
        {"/home/ann/\x1b[31mred/u.sh", Quotes::Escaped},
        {"/home/ann/del\x7f/u.sh", Quotes::Escaped},
        {"/home/ann/next\xc2\x85line/u.sh", Quotes::Escaped},
        {"/home/ann/it's\ta \\ $x `y` \"z\" !/u.sh", Quotes::Escaped},
        {"/home/ann/Vorlesung \xc3\xbc\xf0\x9f\x93\x9a\t/u.sh", Quotes::Escaped},
    };
    for (const Case &c : cases) {
        const QString path = QString::fromUtf8(c.path);
        SCOPED_TRACE(c.path);
        const QString quoted = UninstallModel::shellQuoted(path);
        const QString opening = c.quotes == Quotes::Double ? QStringLiteral("\"")
                                : c.quotes == Quotes::Single ? QStringLiteral("'")
                                                             : QStringLiteral("$'");
        EXPECT_TRUE(quoted.startsWith(opening)) << quoted.toStdString();
        // Other_Control covers the ASCII controls, DEL and U+0080 to U+009F. The emoji passes
        // because its two UTF-16 halves are in the surrogate category.
        EXPECT_FALSE(std::any_of(quoted.cbegin(), quoted.cend(),
                                 [](QChar character) { return character.category() == QChar::Other_Control; }))
            << "the command shown holds no control character";

        QProcess syntax;
        // With -n bash parses the command without running it. History expansion is off in such a
        // non-interactive shell, so the effect of ! is covered by the expected quote style alone.
        syntax.start(QStringLiteral("bash"), {QStringLiteral("-n"), QStringLiteral("-c"), QStringLiteral("bash ") + quoted});
        ASSERT_TRUE(syntax.waitForFinished(test::waitCeiling()));
        EXPECT_EQ(syntax.exitCode(), 0);
        QProcess echo;
        // printf %s adds no line break, so the output must equal the path exactly. Were a blank
        // left unquoted, printf would join the separate words without it, and "My Scripts" would
        // come back as "MyScripts".
        echo.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("printf %s ") + quoted});
        ASSERT_TRUE(echo.waitForFinished(test::waitCeiling()));
        EXPECT_EQ(QString::fromUtf8(echo.readAllStandardOutput()), path);
    }
}

// The script run for real, in a home of its own, with and without the XDG variables.
class UninstallScriptRunTest : public test::SettingsWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(UninstallScriptRunTest, ItRemovesQuillorasThreeFoldersAndNothingBeside)
{
    const bool xdgSet = GetParam();
    const QString runHome = home.path() + QStringLiteral("/run-home");
    const QString data = xdgSet ? runHome + QStringLiteral("/xdg-data") : runHome + QStringLiteral("/.local/share");
    const QString cache = xdgSet ? runHome + QStringLiteral("/xdg-cache") : runHome + QStringLiteral("/.cache");
    const QString config = xdgSet ? runHome + QStringLiteral("/xdg-config") : runHome + QStringLiteral("/.config");
    const QStringList removed = {data + "/Quillora/quillora.sqlite", data + "/Quillora/huggingface/blob",
                                 cache + "/Quillora/huggingface/old", config + "/Quillora/Quillora.conf"};
    // Near misses that a looser rm would take along: a name that starts with Quillora, one that
    // ends with it, the same name outside the three base folders, and a huggingface folder that is
    // not inside Quillora's.
    const QStringList kept = {data + "/Quillora-old/keep", data + "/NotQuillora/keep",
                              runHome + "/Documents/Quillora/Lecture 01.md", data + "/keyrings/login.keyring",
                              cache + "/huggingface/other-app"};
    for (const QString &file : removed + kept)
        test::writeFile(file, "x");
    const QString script = home.path() + QStringLiteral("/uninstall-quillora.sh");
    test::writeFile(script, UninstallModel::scriptText().toUtf8());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Must stay ahead of the run: without it the script's rm -rf would work on whatever HOME the
    // test process has.
    environment.insert(QStringLiteral("HOME"), runHome);
    // Removed in both variants, because an inherited value would take precedence over HOME and
    // lead the script out of the test's folders.
    for (const char *name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
        environment.remove(QString::fromLatin1(name));
    if (xdgSet) {
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    }
    QProcess bash;
    bash.setProcessEnvironment(environment);
    // The script is passed to bash as an argument, so the file needs no execute permission here.
    bash.start(QStringLiteral("bash"), {script});
    ASSERT_TRUE(bash.waitForFinished(test::waitCeiling()));

    EXPECT_EQ(bash.exitCode(), 0);
    EXPECT_EQ(bash.readAllStandardOutput(), "Removing Quillora data...\n\nQuillora data removed.\n\nCleanup complete!\n");
    // The folders themselves have to be gone, not just the files that were put in them.
    for (const QString &folder : {data + "/Quillora", cache + "/Quillora", config + "/Quillora"})
        EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
    for (const QString &file : kept)
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
}

// Bool() supplies false and true, and the lambda turns them into the test name endings Unset and
// Set.
INSTANTIATE_TEST_SUITE_P(XdgFolders, UninstallScriptRunTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("Set") : std::string("Unset");
                         });

} // namespace
} // namespace quillora
