/*
 * Drives the picker's QML window with mouse and key events and checks the answers that come back.
 * The fixture loads the dialog over a WindowPickerModel, presents an observer whose three
 * callbacks write their answers into one string list, and waits until the window is exposed and
 * active before a test sends input. Items are found by object name in the visual tree, so the
 * names in the QML are part of what is tested. The answers are compared as strings, in the order
 * they came.
 */
#include "recording/mirror/windowpickermodel.h"

#include "helperwindow.h"
#include "support/qmltesting.h"
#include "support/screenshot.h"
#include "support/waitceiling.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Quillora_RecordingPlugin)
Q_IMPORT_QML_PLUGIN(Quillora_UiPlugin)

namespace quillora::test {
namespace {

// The picker dialog on the suite's X server, over the real list of its windows: two
// helper windows of other processes, as a meeting and a document would be.
class WindowPickerDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The helpers need their ids before present(), which is when the model reads its list of
        // windows.
        ASSERT_TRUE(meeting.id() && document.id());
        dialog = createFromUrl(*engine, QUrl(QStringLiteral("qrc:/qt/qml/Quillora/Recording/qml/WindowPickerDialog.qml")),
                               {{QStringLiteral("picker"), QVariant::fromValue(&picker)}});
        window = qobject_cast<QQuickWindow *>(dialog.get());
        ASSERT_TRUE(window);
        EXPECT_FALSE(window->isVisible()) << "hidden until the picker is shown";
        picker.present(std::make_shared<PickerObserver>(
            [this](const WindowTarget &target) { answers.append(QStringLiteral("picked %1").arg(target.windowId)); },
            [this] { answers.append(QStringLiteral("cancelled")); },
            [this](const QString &text) { answers.append(text); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, test::waitCeiling()));
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, test::waitCeiling()));
    }
    QQuickItem *item(const QString &name) const { return findInVisualTree(window->contentItem(), name); }
    // The row showing `title`, found through its title label.
    QQuickItem *rowTitled(const QString &title) const
    {
        // The order of the rows is left open, so each row is looked at in turn. A row whose item
        // is not found is skipped, and a title on no row gives nullptr, which the callers assert
        // against.
        for (int row = 0; row < picker.rowCount(); ++row) {
            QQuickItem *candidate = item(QStringLiteral("windowRow%1").arg(row));
            if (candidate && findInVisualTree(candidate, QStringLiteral("windowTitle"))->property("text") == title)
                return candidate;
        }
        return nullptr;
    }
    void click(QQuickItem *target) const
    {
        // A failed ASSERT returns from click() alone; the calling test goes on and then fails on
        // its missing answer too.
        ASSERT_TRUE(target);
        QTest::mouseClick(window, Qt::LeftButton, {}, target->mapToScene(target->boundingRect().center()).toPoint());
    }

    // Members are destroyed in reverse order: the dialog goes before the engine that made it and
    // before the picker it points to. Moving the picker below the dialog would leave the dialog
    // with a dangling pointer for a moment.
    HelperWindow meeting{QStringLiteral("Weekly sync — Zoom Meeting"), QColor(0x2d8cff), QSize(640, 360)};
    HelperWindow document{QStringLiteral("Lecture 4 notes.pdf — Document Viewer"), Qt::white, QSize(400, 300)};
    WindowPickerModel picker;
    std::unique_ptr<QQmlEngine> engine = makeQmlEngine();
    std::unique_ptr<QObject> dialog;
    QQuickWindow *window = nullptr;
    QStringList answers;
};

TEST_F(WindowPickerDialogTest, ListsOtherProgramsWindowsAndPicksTheOneClicked)
{
    EXPECT_EQ(window->title(), QStringLiteral("Choose a Window"));
    EXPECT_EQ(item(QStringLiteral("pickerHeading"))->property("text"), QStringLiteral("Choose the window to show in Quillora"));
    QQuickItem *meetingRow = rowTitled(QStringLiteral("Weekly sync — Zoom Meeting"));
    QQuickItem *documentRow = rowTitled(QStringLiteral("Lecture 4 notes.pdf — Document Viewer"));
    ASSERT_TRUE(meetingRow && documentRow);
    EXPECT_EQ(findInVisualTree(meetingRow, QStringLiteral("windowApplication"))->property("text"),
              QStringLiteral("QuilloraTestWindow"));
    EXPECT_FALSE(item(QStringLiteral("noWindowsNote"))->isVisible());
    QTest::qWait(200);
    saveScreenshot(*window, QStringLiteral("window-picker"));

    click(documentRow);

    // The id tells the two rows apart: a click that landed on the meeting's row would give the
    // meeting's id here.
    EXPECT_EQ(answers, QStringList({QStringLiteral("picked %1").arg(document.id())}));
    // The answer is there as soon as the click returns, while hiding the window is given time.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->isVisible(); }, test::waitCeiling()));
}

TEST_F(WindowPickerDialogTest, ReturnPicksTheCurrentRowWithTheKeyboard)
{
    QTest::keyClick(window, Qt::Key_Down);
    QTest::keyClick(window, Qt::Key_Return);

    ASSERT_EQ(answers.size(), 1);
    // Which row is current after Down depends on the order of the list, so just the kind of answer
    // is checked.
    EXPECT_TRUE(answers[0].startsWith(QStringLiteral("picked ")));
}

TEST_F(WindowPickerDialogTest, CancelOrEscapeCancels)
{
    click(item(QStringLiteral("cancelButton")));
    EXPECT_EQ(answers, QStringList({QStringLiteral("cancelled")}));
    // Gone from the screen before it is shown again: a window still unmapping counts as
    // exposed and active, and Escape sent to it then meets no active window.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->isVisible() && !window->isExposed(); }, test::waitCeiling()));

    // The same model is presented a second time with a new observer. Its pick and failure
    // callbacks do nothing, so a second entry in the answers can come from a cancel alone.
    picker.present(std::make_shared<PickerObserver>([](const WindowTarget &) {},
                                                    [this] { answers.append(QStringLiteral("cancelled again")); },
                                                    [](const QString &) {}));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, test::waitCeiling()));
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, test::waitCeiling()));
    QTest::keyClick(window, Qt::Key_Escape);
    // value(1) gives an empty string when no second answer came, so the comparison fails instead
    // of reading past the end.
    EXPECT_EQ(answers.value(1), QStringLiteral("cancelled again"));
}

} // namespace
} // namespace quillora::test
