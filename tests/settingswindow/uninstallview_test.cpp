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
              QStringLiteral("Run it in Terminal: bash \"%1/uninstall quillora.sh\"").arg(folder));
    screenshot(QStringLiteral("settings-uninstall-saved"));
}

TEST_F(UninstallViewTest, EscapeDismissesIt)
{
    QSignalSpy dismissed(window.get(), SIGNAL(dismissed()));

    QTest::keyClick(&quickWindow(), Qt::Key_Escape);

    EXPECT_EQ(dismissed.size(), 1);
    EXPECT_FALSE(quickWindow().isVisible());
}

} // namespace
} // namespace quillora
