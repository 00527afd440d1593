#include "recording/mirror/windowmirror.h"

#include "helperwindow.h"
#include "support/eventually.h"
#include "support/qmltesting.h"
#include "support/screenshot.h"
#include "support/waitceiling.h"

#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace quillora::test {
namespace {

// A mirror view wider than the window it shows, as the live page's is, over the real
// mirror of another program's window on the suite's X server.
class MirrorViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meeting.id());
        host = createFromText(*engine, R"(
            import QtQuick
            import Quillora.Recording
            Window {
                id: host
                required property WindowMirror mirror
                width: 600
                height: 200
                color: "#ececec"
                MirrorView {
                    objectName: "mirrorView"
                    anchors.fill: parent
                    surface: host.mirror.surface
                }
            })",
                              {{QStringLiteral("mirror"), QVariant::fromValue(&mirror)}});
        window = qobject_cast<QQuickWindow *>(host.get());
        ASSERT_TRUE(window);
        ASSERT_TRUE(showAndWait(*window));
    }
    void TearDown() override { mirror.stop(); }

    // Picks the meeting's window in the mirror's picker and waits for its first frame.
    void mirrorTheMeeting()
    {
        mirror.pickWindow();
        WindowPickerModel *picker = mirror.pickerModel();
        ASSERT_TRUE(picker && picker->isShown());
        for (int row = 0; row < picker->rowCount(); ++row) {
            if (picker->data(picker->index(row), WindowPickerModel::TitleRole) == QStringLiteral("Weekly sync"))
                picker->pick(row);
        }
        ASSERT_TRUE(QTest::qWaitFor([this] { return !mirror.surface().isNull(); }, test::waitCeiling()));
    }
    QColor shownAt(int x, int y) const { return window->grabWindow().pixelColor(x, y); }

    HelperWindow meeting{QStringLiteral("Weekly sync"), QColor(0x2d8cff), QSize(400, 300)};
    WindowMirror mirror;
    std::unique_ptr<QQmlEngine> engine = makeQmlEngine();
    std::unique_ptr<QObject> host;
    QQuickWindow *window = nullptr;
};

TEST_F(MirrorViewTest, WithoutASurfaceItIsBlack)
{
    EXPECT_EQ(shownAt(300, 100), QColor(Qt::black));
    EXPECT_EQ(shownAt(5, 5), QColor(Qt::black));
}

TEST_F(MirrorViewTest, ShowsTheWindowFittedInsideBlackBars)
{
    mirrorTheMeeting();

    // 400 × 300 fitted into 600 × 200 is 266 × 200, centred: black bars of 167 on each side.
    EXPECT_EVENTUALLY_EQ(shownAt(300, 100), QColor(0x2d8cff));
    saveScreenshot(*window, QStringLiteral("mirror-view"));
    EXPECT_EQ(shownAt(170, 100), QColor(0x2d8cff));
    EXPECT_EQ(shownAt(160, 100), QColor(Qt::black));
    EXPECT_EQ(shownAt(440, 100), QColor(Qt::black));

    // Each new frame is shown.
    meeting.setColour(QColor(0xff8800));
    EXPECT_TRUE(QTest::qWaitFor([this] { return shownAt(300, 100) == QColor(0xff8800); }, test::waitCeiling()));

    // A stopped mirror shows black.
    mirror.stop();
    EXPECT_TRUE(QTest::qWaitFor([this] { return shownAt(300, 100) == QColor(Qt::black); }, test::waitCeiling()));
}

} // namespace
} // namespace quillora::test
