/*
 * Drives the real import picker and result alert with synthetic clicks and keys, then checks what
 * each hands back to its caller. Both calls block in an event loop until answered, so a test first
 * arms whenPickerOpens or whenModalOpens and only then makes the call. The armed callback runs
 * inside that loop and has to end it, by a key, a button or closing the window.
 */
#include "export/libraryimport/libraryimportcommand.h"
#include "export/libraryimport/libraryimportmessages.h"
#include "export/libraryimport/libraryimportpickermodel.h"
#include "support/qmltesting.h"
#include "support/screenshot.h"
#include "support/waitceiling.h"

#include "dialogdriver.h"
#include "qstringprinter.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace quillora::test {
namespace {

using LibraryImporter::SourceVideo;

// The rows differ in source, note count (3, 1 and 0), transcript and opening date, which the last
// one lacks; the second has a very long title.
std::vector<SourceVideo> otherVideos()
{
    // Noon local time keeps the shown date at March 4 in whatever zone the test runs.
    const QDateTime march4(QDate(2025, 3, 4), QTime(12, 0), Qt::LocalTime);
    return {
        {QStringLiteral("youtube:a"), QStringLiteral("Linear algebra, lecture 1"), true, 3, true, march4},
        {QStringLiteral("file:///v/seminar.mp4"), QStringLiteral("Recorded seminar on eigenvalues and their many uses "
                                                                 "in physics, statistics and engineering"),
         false, 1, false, march4.addDays(-40)},
        {QStringLiteral("youtube:b"), QStringLiteral("Eigenvalues explained"), true, 0, false, std::nullopt},
    };
}

// The tests hold no pointer to the picker, so it is found by title among the visible windows; null
// until one shows.
QQuickWindow *pickerWindow()
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (auto *quick = qobject_cast<QQuickWindow *>(window); quick && quick->isVisible()
            && quick->title() == LibraryImportMessages::pickerTitle())
            return quick;
    }
    return nullptr;
}

// Runs `act` on the picker window once it shows; fails after 5 s.
void whenPickerOpens(const std::function<void(QQuickWindow *)> &act)
{
    auto poll = std::make_shared<std::function<void(int)>>();
    *poll = [act, poll](int left) {
        // Being visible is not enough: input is sent only once the window system has exposed the
        // window.
        if (QQuickWindow *window = pickerWindow(); window && window->isExposed()) {
            act(window);
            return;
        }
        if (left == 0) {
            ADD_FAILURE() << "no picker opened";
            return;
        }
        QTimer::singleShot(20, [poll, left] { (*poll)(left - 1); });
    };
    // One look every 20 ms, so a ceiling of 5000 allows 250 repeats after the first look.
    QTimer::singleShot(20, [poll] { (*poll)(test::waitCeiling() / 20); });
}

void click(QQuickWindow *window, const char *name)
{
    QQuickItem *target = findInVisualTree(window->contentItem(), QString::fromUtf8(name));
    ASSERT_TRUE(target) << name;
    QTest::mouseClick(window, Qt::LeftButton, {}, target->mapToScene(QPointF(12, target->height() / 2)).toPoint());
}

class LibraryImportPickerTest : public ::testing::Test {
protected:
    // Expected texts such as “Mar 4, 2025” depend on the default locale, so it is fixed here and
    // set to C afterwards.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(LibraryImportPickerTest, ThePickerGivesTheChosenVideosOnImport)
{
    whenPickerOpens([](QQuickWindow *window) {
        EXPECT_EQ(window->modality(), Qt::ApplicationModal);
        EXPECT_EQ(window->size(), QSize(560, 520));
        EXPECT_FALSE(window->flags() & Qt::WindowCloseButtonHint);
        QQuickItem *button = findInVisualTree(window->contentItem(), QStringLiteral("confirmButton"));
        ASSERT_TRUE(button);
        EXPECT_EQ(button->property("text").toString(), QStringLiteral("Import 3 Videos"));
        QQuickItem *details = findInVisualTree(window->contentItem(), QStringLiteral("rowDetails"));
        ASSERT_TRUE(details);
        EXPECT_EQ(details->property("text").toString(), QStringLiteral("YouTube · 3 notes · transcript · Mar 4, 2025"));
        // Rows count from 0, so this unticks the seminar and leaves youtube:a and youtube:b for
        // the final set.
        click(window, "videoCheckBox1");
        EXPECT_EQ(button->property("text").toString(), QStringLiteral("Import 2 Videos"));
        EXPECT_FALSE(findInVisualTree(window->contentItem(), QStringLiteral("selectAllBox"))->property("checked").toBool());
        QTest::qWait(200);
        saveScreenshot(*window, QStringLiteral("library-import-picker"));
        QTest::keyClick(window, Qt::Key_Return);
    });
    const auto chosen = LibraryImportDialogs::pick(otherVideos());
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, (QSet<QString>{QStringLiteral("youtube:a"), QStringLiteral("youtube:b")}));
}

TEST_F(LibraryImportPickerTest, EscapeOrTheWindowClosingCancels)
{
    // All rows start ticked, so one click on the box clears them, and Escape is what ends the
    // call.
    whenPickerOpens([](QQuickWindow *window) {
        click(window, "selectAllBox");
        QTest::keyClick(window, Qt::Key_Return);
        EXPECT_TRUE(window->isVisible()) << "Return does nothing with none selected";
        QTest::keyClick(window, Qt::Key_Escape);
    });
    EXPECT_FALSE(LibraryImportDialogs::pick(otherVideos()));

    whenPickerOpens([](QQuickWindow *window) { window->close(); });
    EXPECT_FALSE(LibraryImportDialogs::pick(otherVideos()));
}

TEST(LibraryImportAlertTest, TheResultAlertOffersARestart)
{
    QString pressed;
    whenModalOpens([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_TRUE(box);
        // With the box as the timer's context, the callback is dropped if the box is destroyed
        // first.
        QTimer::singleShot(300, box, [box, &pressed] {
            saveWidgetScreenshot(box, QStringLiteral("library-import-result"), 8);
            // Any count but two gives null and fails the assertion below. Taking the escape button
            // also checks that Esc means Later.
            auto *later = qobject_cast<QPushButton *>(box->buttons().size() == 2 ? box->escapeButton() : nullptr);
            ASSERT_TRUE(later);
            pressed = later->text();
            later->click();
        });
    });
    DesktopFeedback feedback;
    EXPECT_EQ(feedback.showAlert(LibraryImportMessages::result({2, 3, 1})), 1);
    EXPECT_EQ(pressed, QStringLiteral("Later"));
}

} // namespace
} // namespace quillora::test
