/*
 * Checks that one video surface at a time holds the player's picture and gives it up when it is
 * hidden, handed another player or destroyed. The first test runs a real GStreamer player on a
 * local stream and counts the frames reaching each surface's sink. The second swaps in fake
 * players that record which sink they were given, so registering and releasing can be checked
 * without any video. Both find the sink through the object named liveVideoOutput inside the
 * surface.
 */
#include "live/gstreamerliveplayer.h"

#include "fakeliveplayer.h"
#include "support/livestreamfixture.h"
#include "support/qmltesting.h"
#include "support/screenshot.h"
#include "support/temphome.h"
#include "support/waitceiling.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace quillora {
namespace {

const QUrl kSurface(QStringLiteral("qrc:/qt/qml/Quillora/Live/qml/LiveVideoSurface.qml"));
// The directory macro has to be a string literal, since it is joined to the file name at compile
// time.
const QUrl kSurfaceHost = QUrl::fromLocalFile(QStringLiteral(QUILLORA_LIVE_TEST_QML_DIR "/SurfaceHost.qml"));

// The surfaces in a window of their own, over a real player.
class LiveVideoSurfaceTest : public test::TempHomeTest {
protected:
    // Returns once the window is exposed and has drawn at least one frame, so a test can start
    // playback on a surface that is already live. QML load errors are reported one by one before
    // the root object is required, which keeps their text in the output.
    void showHost()
    {
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view->setInitialProperties({{"player", QVariant::fromValue(static_cast<LivePlayer *>(&player))}});
        view->setSource(kSurfaceHost);
        for (const QQmlError &error : view->errors())
            ADD_FAILURE() << error.toString().toStdString();
        ASSERT_TRUE(view->rootObject());
        // The spy exists before show() so that an early first frame is counted. wait() only sees
        // later signals, hence the check of count() before it below.
        QSignalSpy rendered(view.get(), &QQuickWindow::frameSwapped);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), test::waitCeiling()));
        ASSERT_TRUE(rendered.count() > 0 || rendered.wait(test::waitCeiling()));
    }

    // The sink of a surface's video output.
    QVideoSink *sinkOf(const char *surface) const
    {
        auto *item = view->rootObject()->findChild<QQuickItem *>(QString::fromUtf8(surface));
        auto *output = item ? item->findChild<QObject *>(QStringLiteral("liveVideoOutput")) : nullptr;
        EXPECT_NE(output, nullptr) << surface;
        return output ? output->property("videoSink").value<QVideoSink *>() : nullptr;
    }

    // Declared before the view, so it is destroyed after it: the QML in the view holds a pointer
    // to this player until the end.
    GStreamerLivePlayer player;
    std::unique_ptr<QQuickView> view;
};

TEST_F(LiveVideoSurfaceTest, TheShownSurfaceTakesThePictureAndAHiddenOneGivesItBack)
{
    // GIVEN the window on screen before playback starts
    showHost();
    auto stream = test::LiveStreamFixture::live();
    ASSERT_TRUE(stream);
    // The spy is attached before play() so that it counts from the first frame.
    QSignalSpy toLeft(sinkOf("left"), &QVideoSink::videoFrameChanged);
    player.setSource(QUrl(stream->playlistUrl()));
    player.play();

    // THEN the one surface shows the stream
    ASSERT_TRUE(QTest::qWaitFor([&] { return toLeft.count() >= 5; }, test::waitCeiling())) << "no frame reached the surface";
    // Frames reaching the sink do not prove that they are drawn, so a pixel of the window itself
    // has to turn from black. It is polled because drawing trails delivery.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->grabWindow().pixelColor(160, 120) != QColor(Qt::black); },
                                test::waitCeiling()))
        << "the surface draws no picture";
    const QString shot = test::saveScreenshot(*view, QStringLiteral("live-video-surface"));

    // WHEN a second surface appears, it takes the picture
    view->rootObject()->setProperty("rightShown", true);
    QVideoSink *right = sinkOf("right");
    ASSERT_NE(right, nullptr);
    QSignalSpy toRight(right, &QVideoSink::videoFrameChanged);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toRight.count() >= 3; }, test::waitCeiling()));
    // Frames delivered to the left during the hand-over are fine, so counting restarts once the
    // right has three. After that, 400 ms must pass without one.
    toLeft.clear();
    QTest::qWait(400);
    EXPECT_EQ(toLeft.count(), 0) << "both surfaces show the stream";

    // WHEN the second goes away while the stream plays, and the first is shown again,
    // the first has it back
    view->rootObject()->setProperty("rightShown", false);
    auto *left = view->rootObject()->findChild<QQuickItem *>(QStringLiteral("left"));
    // Hiding and showing the left makes it register with the player again. Its count was still 0,
    // so the three frames awaited are new ones.
    left->setVisible(false);
    left->setVisible(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return toLeft.count() >= 3; }, test::waitCeiling()));
}

TEST_F(LiveVideoSurfaceTest, ASurfaceHoldsThePictureOnlyWhileItIsShown)
{
    using Call = test::FakeLivePlayer::SinkCall;
    test::FakeLivePlayer fake;
    test::FakeLivePlayer replacement;
    auto engine = test::makeQmlEngine();
    // The variant has to carry a LivePlayer pointer, not one to the fake's own type, hence the
    // cast.
    auto surface = test::createFromUrl(*engine, kSurface, {{"player", QVariant::fromValue(static_cast<LivePlayer *>(&fake))}});
    ASSERT_TRUE(surface);
    auto *item = qobject_cast<QQuickItem *>(surface.get());
    QVideoSink *sink = item->findChild<QObject *>(QStringLiteral("liveVideoOutput"))->property("videoSink").value<QVideoSink *>();
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(fake.displaySink, sink) << "a shown surface registers";

    item->setVisible(false);
    EXPECT_EQ(fake.displaySink, nullptr) << "a hidden surface releases";
    item->setVisible(true);
    EXPECT_EQ(fake.displaySink, sink);

    // Changing the player of a shown surface has to do two things: release the sink from the old
    // player and register it with the new one.
    item->setProperty("player", QVariant::fromValue(static_cast<LivePlayer *>(&replacement)));
    EXPECT_EQ(fake.displaySink, nullptr) << "the replaced player keeps the surface";
    EXPECT_EQ(replacement.displaySink, sink);

    // Forget the calls made so far, so that the list compared below holds just what destruction
    // causes: one release, naming the same sink. The sink pointer is only compared there, not
    // used, as the surface is gone.
    replacement.sinkCalls.clear();
    surface.reset();
    EXPECT_EQ(replacement.sinkCalls, (QList<std::pair<Call, QVideoSink *>>{{Call::Release, sink}}));
}

} // namespace
} // namespace quillora
