/*
 * Loads the ControlsBar component from inline QML and checks it in three states: nothing open, a
 * local video inside a playlist, and a YouTube video. A test changes the player model, then finds
 * items by object name and reads their visibility, text and width, or sends mouse events into the
 * window. The bar may follow the model with a delay, so a test first waits for the expected
 * controls to appear and only then makes its one-time checks.
 */
#include "player/playerfixture.h"
#include "support/eventually.h"
#include "support/qmltesting.h"
#include "support/screenshot.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quillora {
namespace {

QString idOf(const QString &path) { return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded); }

// The controls bar alone in a window as wide as the player column, over a player
// model with fake players.
class ControlsBarViewTest : public test::PlayerTest {
protected:
    void SetUp() override
    {
        // Has to run before the window is created, which takes the model's pointer for its
        // required viewModel property.
        PlayerTest::SetUp();
        window = test::createFromText(*engine, R"(
import QtQuick
import Quillora.Player
import Quillora.Ui
Window {
    id: win
    required property QtObject viewModel
    width: 840; height: 56
    color: ThemeManager.backgroundColor
    ControlsBar {
        objectName: "controlsBar"
        width: parent.width
        viewModel: win.viewModel
    }
})",
                                      {{"viewModel", QVariant::fromValue<QObject *>(model.get())}});
        // Checked before quickWindow(), which dereferences the window without a test of its own.
        ASSERT_TRUE(window);
        ASSERT_TRUE(test::showAndWait(quickWindow()));
    }
    void TearDown() override
    {
        // The QML holds the model by raw pointer, so the window goes before the base fixture is
        // taken down.
        window.reset();
        PlayerTest::TearDown();
    }

    QQuickWindow &quickWindow() { return *qobject_cast<QQuickWindow *>(window.get()); }
    QQuickItem *named(const char *name)
    {
        // A missing item is recorded with its name but does not stop the test, and null is
        // returned; callers use the result at once, so the name must exist in the bar.
        auto *found = test::findNamed<QQuickItem>(window.get(), QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    bool shown(const char *name) { return named(name)->isVisible(); }
    // Gives the scene point at a share of the item's width and half its height: 0.75 on an item
    // 800 wide is 600 from its left edge. Mouse events need whole pixels, hence the rounding.
    QPoint centreOf(QQuickItem *item, double fraction = 0.5)
    {
        return item->mapToScene(QPointF(item->width() * fraction, item->height() / 2)).toPoint();
    }

    // Declared before the window, so it is destroyed after it.
    std::unique_ptr<QQmlEngine> engine = test::makeQmlEngine();
    std::unique_ptr<QObject> window;
};

TEST_F(ControlsBarViewTest, WithNothingOpenTheBarOffersPlaybackAndViewControlsOnly)
{
    for (const char *name : {"backTenButton", "backFiveButton", "playPauseButton", "forwardFiveButton",
                             "forwardTenButton", "timeText", "theaterButton", "rateMenuButton", "muteButton",
                             "volumeSlider"})
        EXPECT_EVENTUALLY_TRUE(shown(name)) << name;
    // Asked after the loop above has waited for the bar; asked earlier, a control that was merely
    // late would pass as hidden.
    for (const char *name : {"previousVideoButton", "nextVideoButton", "playlistPosition", "captureButton",
                             "autoDetectButton", "captionsButton"})
        EXPECT_FALSE(shown(name)) << name;
    EXPECT_EQ(named("timeText")->property("text").toString(), QStringLiteral("0:00 / 0:00"));
    EXPECT_EQ(named("playedPart")->width(), 0);
    test::saveScreenshot(quickWindow(), QStringLiteral("controls-bar-nothing-open"));

    // The signal is named by text because QQuickItem has no such member to point to. The spy must
    // exist before the click.
    QSignalSpy toggled(named("controlsBar"), SIGNAL(theaterModeToggled()));
    QTest::mouseClick(&quickWindow(), Qt::LeftButton, {}, centreOf(named("theaterButton")));
    EXPECT_EQ(toggled.count(), 1);
}

TEST_F(ControlsBarViewTest, ALocalVideoInAPlaylistShowsItsPlaceAndTheScrubberSeeks)
{
    std::vector<Video> videos;
    for (const char *name : {"one.mp4", "two.mp4", "three.mp4"}) {
        const QString path = makeFile(QString::fromUtf8(name));
        videos.push_back(Video{idOf(path), path, name, 60, 0, 1, 1, QFile::encodeName(path)});
        ASSERT_TRUE(db->insertVideo(videos.back()).ok());
    }
    ASSERT_TRUE(db->savePlaylist(Playlist{"course", "Course", std::nullopt, std::nullopt, 0, 1}).ok());
    for (const Video &video : videos)
        ASSERT_TRUE(db->addVideoToPlaylist("course", video.id).ok());
    addSegment(videos[1].id, "s1", 0, "Hello");
    model->openVideo(videos[1]);
    model->loadTranscript();
    model->setShowCaptions(true);
    model->setDuration(600);
    model->setCurrentTime(150);

    for (const char *name : {"previousVideoButton", "nextVideoButton", "playlistPosition", "captureButton",
                             "autoDetectButton", "captionsButton"})
        EXPECT_EVENTUALLY_TRUE(shown(name)) << name;
    EXPECT_EQ(named("playlistPosition")->property("text").toString(), QStringLiteral("2/3"));
    EXPECT_EQ(named("timeText")->property("text").toString(), QStringLiteral("2:30 / 10:00"));
    // 150 of 600 seconds is a quarter of the bar; half a pixel is left for rounding.
    EXPECT_NEAR(named("playedPart")->width(), named("progressBar")->width() / 4, 0.5);
    test::saveScreenshot(quickWindow(), QStringLiteral("controls-bar-local-playlist"));

    QQuickItem *scrubber = named("scrubber");
    EXPECT_EQ(scrubber->cursor().shape(), Qt::PointingHandCursor);
    // The press alone seeks to half of 600 seconds, 300, and the drag to three quarters, 450. Even
    // on a scrubber as wide as the window, 840 pixels, one pixel is about 0.7 seconds, so the
    // checks allow 3.
    QTest::mousePress(&quickWindow(), Qt::LeftButton, {}, centreOf(scrubber, 0.5));
    QTest::mouseMove(&quickWindow(), centreOf(scrubber, 0.75));
    QTest::mouseRelease(&quickWindow(), Qt::LeftButton, {}, centreOf(scrubber, 0.75));
    ASSERT_GE(player->seeks.size(), 2u);
    EXPECT_NEAR(player->seeks.front(), 300, 3);
    EXPECT_NEAR(player->seeks.back(), 450, 3);

    QTest::mouseClick(&quickWindow(), Qt::LeftButton, {}, centreOf(named("nextVideoButton")));
    EXPECT_EQ(model->currentVideo()->id, videos[2].id);
    // The third of three videos has no successor.
    EXPECT_FALSE(named("nextVideoButton")->isEnabled());
}

TEST_F(ControlsBarViewTest, AWebVideoOffersCaptureButNoAutoDetection)
{
    model->openYouTubeVideo(QStringLiteral("dQw4w9WgXcQ"), QStringLiteral("A talk"));
    model->setDuration(212);
    model->setCurrentTime(61);
    EXPECT_EVENTUALLY_TRUE(shown("captureButton"));
    EXPECT_FALSE(shown("autoDetectButton"));
    EXPECT_FALSE(shown("previousVideoButton"));
    // 61 seconds is 1:01 and 212 is 3 * 60 + 32; only the seconds are padded.
    EXPECT_EQ(named("timeText")->property("text").toString(), QStringLiteral("1:01 / 3:32"));
    test::saveScreenshot(quickWindow(), QStringLiteral("controls-bar-web-video"));
}

} // namespace
} // namespace quillora
