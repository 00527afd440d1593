/*
 * Drives the uninstall sheet through its QML window. A click on the save button reaches a real
 * UninstallModel, which takes its path from a scripted dialog, and the tests then read what the
 * sheet displays. The model is attached after the window has been loaded, so each test begins with
 * a sheet that has not saved anything.
 */
#include "fakeexportdialogs.h"
#include "settingsviewfixture.h"

#include "settingswindow/uninstallmodel.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quillora {
namespace {

// The uninstall sheet on its own, over a save dialog the test answers.
class UninstallViewTest : public test::SettingsViewTest {
protected:
    void SetUp() override
    {
        show(R"(
            import QtQuick
            import Quillora.SettingsWindow
            UninstallView {
                visible: true
            }
        )");
        quickWindow().setProperty("model", QVariant::fromValue(&model));
    }

    // Both are declared ahead of the model, whose initialiser uses them.
    test::ScriptedSaveDialog dialog;
    test::RecordingFeedback feedback;
    UninstallModel model{dialog, feedback};
};

TEST_F(UninstallViewTest, BeforeAndAfterSavingToAPathWithBlanks)
{
    EXPECT_EQ(quickWindow().size(), QSize(450, 420));
    EXPECT_FALSE(isShown(QStringLiteral("scriptSavedBox")));
    screenshot(QStringLiteral("settings-uninstall-before-saving"));

    const QString folder = home.path() + QStringLiteral("/My Scripts");
    QDir().mkpath(folder);
    dialog.answers.append(folder + QStringLiteral("/uninstall quillora.sh"));
    click(item(QStringLiteral("saveCleanupScriptButton")));

    ASSERT_TRUE(isShown(QStringLiteral("scriptSavedBox")));
    EXPECT_EQ(textOf(QStringLiteral("runCommand")),
              QStringLiteral("Run it in a terminal: bash \"%1/uninstall quillora.sh\"").arg(folder));
    screenshot(QStringLiteral("settings-uninstall-saved"));
}

// Whatever the path's length, the closing quote wraps with the end of the path,
// never onto a line of its own.
TEST_F(UninstallViewTest, TheCommandsClosingQuoteNeverStandsAloneOnALine)
{
    QQuickItem *command = nullptr;
    int wrappedCommands = 0;
    // Each round makes the path one character longer, which moves the end of the command step by
    // step across the point where the line wraps.
    for (int extra = 0; extra < 80; ++extra) {
        SCOPED_TRACE(extra);
        const QString folder = home.path() + QStringLiteral("/s") + QString(extra, QLatin1Char('x'));
        QDir().mkpath(folder);
        dialog.answers.append(folder + QStringLiteral("/uninstall-quillora.sh"));
        click(item(QStringLiteral("saveCleanupScriptButton")));
        command = item(QStringLiteral("runCommand"));
        ASSERT_TRUE(command);
        // Lets pending events run, so the text is laid out for the new path before its positions
        // are read.
        QCoreApplication::processEvents();

        // The command ends in .sh", so position length - 1 is the closing quote and length - 2 the
        // h before it. Equal y values mean that both are on the same line.
        const int length = command->property("length").toInt();
        QRectF last, beforeLast;
        QMetaObject::invokeMethod(command, "positionToRectangle", Q_RETURN_ARG(QRectF, last), Q_ARG(int, length - 1));
        QMetaObject::invokeMethod(command, "positionToRectangle", Q_RETURN_ARG(QRectF, beforeLast),
                                  Q_ARG(int, length - 2));
        EXPECT_EQ(last.y(), beforeLast.y()) << command->property("text").toString().toStdString();
        if (command->property("lineCount").toInt() > 1)
            ++wrappedCommands;
    }
    // On a single line the check above holds trivially, so more than 30 of the 80 commands must
    // really have wrapped.
    EXPECT_GT(wrappedCommands, 30) << "the paths were long enough to wrap";
    screenshot(QStringLiteral("settings-uninstall-long-path"));
}

TEST_F(UninstallViewTest, EscapeDismissesIt)
{
    // The spy has to be listening before the key is pressed, and it finds the signal by name at
    // run time.
    QSignalSpy dismissed(window.get(), SIGNAL(dismissed()));

    QTest::keyClick(&quickWindow(), Qt::Key_Escape);

    EXPECT_EQ(dismissed.size(), 1);
    EXPECT_FALSE(quickWindow().isVisible());
}

} // namespace
} // namespace quillora
