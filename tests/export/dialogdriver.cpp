/*
 * Operates modal dialogs and combo boxes from a test and saves pictures of them. The waiting
 * functions return at once and leave a timer behind, so they must be called before the code that
 * opens the dialog; its own event loop then runs the timer.
 */
#include "dialogdriver.h"

#include "support/waitceiling.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace quillora::test {

namespace {

// Each shot looks once and schedules the next. The shared pointer keeps the callback alive after
// the caller has returned, and the copied deadline still means the same moment.
void poll(const std::shared_ptr<std::function<void(QWidget *)>> &act, QDeadlineTimer deadline)
{
    QTimer::singleShot(20, [act, deadline] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            (*act)(modal);
            return;
        }
        if (deadline.hasExpired()) {
            ADD_FAILURE() << "no modal dialog opened";
            return;
        }
        poll(act, deadline);
    });
}

} // namespace

void whenModalOpens(const std::function<void(QWidget *)> &act)
{
    poll(std::make_shared<std::function<void(QWidget *)>>(act), QDeadlineTimer(test::waitCeiling()));
}

void whenFileDialogOpens(const std::function<void(QFileDialog *)> &act)
{
    whenModalOpens([act](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog) {
            ADD_FAILURE() << "the modal widget is no file dialog";
            // A modal left open would keep its event loop, and with it the test, waiting.
            modal->close();
            return;
        }
        act(dialog);
    });
}

void chooseWithKeys(QComboBox *combo, int index)
{
    // The loops end only on `index` itself, so it must be an item the arrow keys can reach.
    while (combo->currentIndex() < index)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index)
        QTest::keyClick(combo, Qt::Key_Up);
}

QString saveWidgetScreenshot(QWidget *widget, const QString &name, int margin)
{
    QApplication::processEvents();
    const QString folder = QStringLiteral(QUILLORA_SCREENSHOTS_DIR);
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name + QStringLiteral(".png");
    // A popup is a window of its own, so its frame is joined to the widget's and the area is
    // grabbed from the screen.
    QRect area = widget->frameGeometry();
    if (QWidget *popup = QApplication::activePopupWidget())
        area = area.united(popup->frameGeometry());
    area.adjust(-margin, -margin, margin, margin);
    const QPixmap shot = widget->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const bool saved = !shot.isNull() && shot.save(path);
    EXPECT_TRUE(saved) << "could not save the screenshot " << path.toStdString();
    return saved ? path : QString();
}

} // namespace quillora::test
