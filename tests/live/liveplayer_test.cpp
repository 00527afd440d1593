#include "live/displaytick.h"
#include "live/framepng.h"
#include "live/gstreamerliveplayer.h"

#include "support/livestreamfixture.h"
#include "support/logcapture.h"
#include "support/temphome.h"
#include "support/waitceiling.h"
#include "transcription/sources/awaittask.h"

#include <QElapsedTimer>
#include <QImage>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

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

TEST_F(LivePlayerTest, AnAddressThatFailsOnceIsOpenedAgainWithoutAWord)
{
    stream = test::LiveStreamFixture::live();
    ASSERT_TRUE(stream);
    const test::LogCapture log;
    QSignalSpy failures(&player, &LivePlayer::playbackFailed);
    QSignalSpy first(&player, &LivePlayer::firstFrameArrived);

    stream->failNextRequests(1);
    player.setSource(QUrl(stream->playlistUrl()));
    player.play();

    ASSERT_TRUE(first.count() > 0 || first.wait(test::waitCeiling()));
    EXPECT_EQ(failures.count(), 0);
    EXPECT_EQ(log.lines("quillora.live").filter(QStringLiteral("again in a fresh pipeline")).size(), 1);
}

TEST_F(LivePlayerTest, AnAddressThatKeepsFailingIsReportedOnceWithItsCauseAfterTwoFreshTries)
{
    stream = test::LiveStreamFixture::live();
    ASSERT_TRUE(stream);
    const test::LogCapture log;
    QSignalSpy failures(&player, &LivePlayer::playbackFailed);

    player.setSource(QUrl(stream->server().baseUrl() + QStringLiteral("/gone.m3u8")));
    player.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures.count() > 0; }, test::waitCeiling()));
    EXPECT_EQ(failures.first().first().toString(), QStringLiteral("the address could not be opened"));
    EXPECT_EQ(log.lines("quillora.live").filter(QStringLiteral("again in a fresh pipeline")).size(), 2);
    EXPECT_EQ(stream->server().requestsTo(QStringLiteral("/gone.m3u8")).size(), 3);

    // Play tries again, with tries of its own, and the report comes once more.
    player.play();
    EXPECT_TRUE(QTest::qWaitFor([&] { return failures.count() == 2; }, test::waitCeiling())) << failures.count();
    EXPECT_EQ(stream->server().requestsTo(QStringLiteral("/gone.m3u8")).size(), 6);
    EXPECT_FALSE(player.hasFrame());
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

TEST_F(LivePlayerTest, ThePictureGoesBackToTheSurfaceBeforeWhenANewerOneIsReleased)
{
    ASSERT_TRUE(playUntilFirstFrame());
    QVideoSink grid;
    QVideoSink focus;
    QVideoSink strip;
    QSignalSpy toGrid(&grid, &QVideoSink::videoFrameChanged);
    QSignalSpy toFocus(&focus, &QVideoSink::videoFrameChanged);

    // The order of a return from focus mode: the grid's surface is shown again, a
    // thumbnail is made and hidden at once, and the focus view goes last.
    const struct {
        const char *name;
        std::vector<std::pair<bool, QVideoSink *>> calls; // registered (true) or released
        QVideoSink *shows;
    } cases[] = {
        {"focus_view_released_after_the_grid_is_back",
         {{true, &grid}, {true, &focus}, {true, &grid}, {false, &focus}}, &grid},
        {"a_thumbnail_made_and_hidden_in_between",
         {{true, &focus}, {true, &grid}, {true, &strip}, {false, &strip}, {false, &focus}}, &grid},
        {"the_newest_released_first", {{true, &grid}, {true, &focus}, {false, &focus}}, &grid},
        {"the_grid_hidden_while_focused", {{true, &grid}, {true, &focus}, {false, &grid}}, &focus},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (QVideoSink *sink : {&grid, &focus, &strip})
            player.releaseDisplaySink(sink);
        for (const auto &[registers, sink] : c.calls) {
            if (registers)
                player.setDisplaySink(sink);
            else
                player.releaseDisplaySink(sink);
        }
        toGrid.clear();
        toFocus.clear();
        QSignalSpy &shown = c.shows == &grid ? toGrid : toFocus;
        QSignalSpy &other = c.shows == &grid ? toFocus : toGrid;
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown.count() >= 10; }, test::waitCeiling())) << "the shown surface froze";
        EXPECT_EQ(other.count(), 0) << "a surface no longer shown took pictures";
    }
}

// Five players on five loopback streams, each showing on its own sink, as the live
// monitor's grid has them.
class FiveLivePlayersTest : public test::TempHomeTest {
protected:
    static constexpr int kPlayers = 5;

    // Plays every stream until each has its first frame; false when one gives none.
    bool playAll()
    {
        for (GStreamerLivePlayer &player : players) {
            streams.push_back(test::LiveStreamFixture::live());
            if (!streams.back())
                return false;
            player.setSource(QUrl(streams.back()->playlistUrl()));
            player.play();
        }
        return QTest::qWaitFor(
            [&] { return std::ranges::all_of(players, [](const auto &player) { return player.hasFrame(); }); },
            test::waitCeiling());
    }

    std::vector<std::unique_ptr<test::LiveStreamFixture>> streams;
    std::array<GStreamerLivePlayer, kPlayers> players;
    std::array<QVideoSink, kPlayers> sinks;
};

TEST_F(FiveLivePlayersTest, TheirPicturesReachTheScreenTogetherOnOneBeat)
{
    ASSERT_TRUE(playAll()) << "a stream gave no frame";

    // Every hand-over is timed; those of one beat come within a few milliseconds.
    QElapsedTimer clock;
    clock.start();
    std::vector<double> handedAtMs;
    std::array<int, kPlayers> changes{};
    std::array<QVideoFrame, kPlayers> shown;
    for (int i = 0; i < kPlayers; ++i) {
        QObject::connect(&sinks[size_t(i)], &QVideoSink::videoFrameChanged, &sinks[size_t(i)],
                         [&, i](const QVideoFrame &frame) {
                             handedAtMs.push_back(double(clock.nsecsElapsed()) / 1e6);
                             if (frame != shown[size_t(i)])
                                 ++changes[size_t(i)];
                             shown[size_t(i)] = frame;
                         });
        players[size_t(i)].setDisplaySink(&sinks[size_t(i)]);
    }

    // Every stream's picture keeps moving on...
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::ranges::all_of(changes, [](int n) { return n >= 12; }); },
                                test::waitCeiling()))
        << "a stream's picture froze";

    // ...while the window is handed pictures at no more moments than the beat has.
    std::ranges::sort(handedAtMs);
    int moments = 0;
    for (size_t k = 0; k < handedAtMs.size(); ++k) {
        if (k == 0 || handedAtMs[k] - handedAtMs[k - 1] > 10.0)
            ++moments;
    }
    const double spanMs = handedAtMs.back() - handedAtMs.front();
    EXPECT_LE(moments, int(spanMs / DisplayTick::kIntervalMs) + 2)
        << handedAtMs.size() << " pictures over " << spanMs << " ms";
}

} // namespace
} // namespace quillora
