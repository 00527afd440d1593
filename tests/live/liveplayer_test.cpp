#include "live/framepng.h"
#include "live/gstreamerliveplayer.h"

#include "support/livestreamfixture.h"
#include "support/temphome.h"
#include "support/waitceiling.h"
#include "transcription/sources/awaittask.h"

#include <QImage>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace quillora {
namespace {

// The real player on the loopback stream.
class LivePlayerTest : public test::TempHomeTest {
protected:
    // Plays the stream until its first frame; false when none comes.
    bool playUntilFirstFrame()
    {
        stream = test::LiveStreamFixture::live();
        if (!stream)
            return false;
        QSignalSpy first(&player, &LivePlayer::firstFrameArrived);
        player.setSource(QUrl(stream->playlistUrl()));
        player.play();
        return first.wait(test::waitCeiling()) && player.hasFrame();
    }

    static std::optional<QImage> capture(const QVideoFrame &frame)
    {
        const std::optional<std::optional<QByteArray>> png = test::awaitTaskWithin(renderFramePng(frame));
        if (!png || !*png)
            return std::nullopt;
        QImage image;
        if (!image.loadFromData(**png, "PNG"))
            return std::nullopt;
        return image;
    }

    static int distinctColours(const QImage &image)
    {
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 4) {
            for (int x = 0; x < image.width(); x += 4)
                colours.insert(image.pixel(x, y));
        }
        return int(colours.size());
    }

    std::unique_ptr<test::LiveStreamFixture> stream;
    GStreamerLivePlayer player;
};

TEST_F(LivePlayerTest, ANewPlayerIsMutedAtFullVolumeAndUnmutingKeepsTheVolume)
{
    EXPECT_TRUE(player.isMuted());
    EXPECT_TRUE(player.audioOutput().isMuted());
    EXPECT_EQ(player.audioOutput().volume(), 1.0f);

    player.setMuted(false);
    EXPECT_FALSE(player.isMuted());
    EXPECT_FALSE(player.audioOutput().isMuted());
    EXPECT_EQ(player.audioOutput().volume(), 1.0f);
}

TEST_F(LivePlayerTest, NoFrameYetGivesNoPicture)
{
    EXPECT_FALSE(player.hasFrame());
    const auto png = test::awaitTaskWithin(renderFramePng(player.latestFrame()));
    ASSERT_TRUE(png) << "the capture did not finish";
    EXPECT_EQ(*png, std::nullopt);
}

TEST_F(LivePlayerTest, ThePlayingStreamsFramesBecomePngsOfItsPicture)
{
    ASSERT_TRUE(playUntilFirstFrame());

    const std::optional<QImage> first = capture(player.latestFrame());
    ASSERT_TRUE(first) << "the first frame gave no PNG";
    EXPECT_EQ(first->size(), stream->pictureSize());
    EXPECT_GT(distinctColours(*first), 8) << "the picture is one colour";

    // The drawn frame number moves on while the stream plays, and the conversion off
    // the GUI thread has not stopped playback.
    const QImage firstPicture = first->convertToFormat(QImage::Format_RGB888);
    std::optional<QImage> later;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            later = capture(player.latestFrame());
            return later && later->convertToFormat(QImage::Format_RGB888) != firstPicture;
        },
        test::waitCeiling()))
        << "the picture did not move on";
    ASSERT_TRUE(later) << "the later frame gave no PNG";
    EXPECT_EQ(later->size(), stream->pictureSize());
    EXPECT_GT(player.currentTimeSeconds(), 0.0);
}

TEST_F(LivePlayerTest, FramesGoToTheLastRegisteredSinkOnly)
{
    ASSERT_TRUE(playUntilFirstFrame());
    QVideoSink first;
    QVideoSink second;
    QSignalSpy toFirst(&first, &QVideoSink::videoFrameChanged);
    QSignalSpy toSecond(&second, &QVideoSink::videoFrameChanged);

    // GIVEN the first registered: it receives the picture
    player.setDisplaySink(&first);
    EXPECT_TRUE(QTest::qWaitFor([&] { return toFirst.count() >= 3; }, test::waitCeiling()));

    // WHEN a second registers, it takes over, and releasing the first changes nothing
    player.setDisplaySink(&second);
    player.releaseDisplaySink(&first);
    toFirst.clear();
    EXPECT_TRUE(QTest::qWaitFor([&] { return toSecond.count() >= 3; }, test::waitCeiling()));
    EXPECT_EQ(toFirst.count(), 0);

    // WHEN the second is released, nothing is forwarded
    player.releaseDisplaySink(&second);
    toSecond.clear();
    QTest::qWait(500);
    EXPECT_EQ(toSecond.count(), 0);
    EXPECT_EQ(toFirst.count(), 0);

    // WHEN a registered sink is destroyed while the stream plays, playback goes on
    auto doomed = std::make_unique<QVideoSink>();
    player.setDisplaySink(doomed.get());
    QTest::qWait(200);
    doomed.reset();
    player.setDisplaySink(&second);
    EXPECT_TRUE(QTest::qWaitFor([&] { return toSecond.count() >= 3; }, test::waitCeiling()));
}

} // namespace
} // namespace quillora
