/*
 * Drives a PlayerViewModel through seeks, rates, volume, failures and playlist steps, then checks
 * what arrived at the web page's bridge, the fake local player and the database. Web commands
 * leave as script text collected by a fake coordinator, while local ones act on the fake player
 * directly. State comes back separately: the page's through setters such as setIsPlaying(), the
 * local player's through report(). Causes of local failures are worked out asynchronously, so
 * those tests poll for the message. Stored positions depend on the fake clock, which moves when a
 * test advances it.
 */
#include "player/webplayer/webplayerscripts.h"
#include "playerfixture.h"
#include "support/eventually.h"
#include "support/testsoundserver.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QThreadPool>

#include <functional>

namespace quillora {
namespace {

using namespace std::chrono_literals;
using test::PlayerTest;

using test::idOf;

TEST(WebPlayerScripts, WriteTheShortestNumberThatReadsBackWithAPointOnWholeNumbers)
{
    // A whole number keeps ".0", so 12 is written as "12.0" and 0 as "0.0"; a number that already
    // has a fraction gets nothing added.
    EXPECT_EQ(scriptNumber(12.0), QStringLiteral("12.0"));
    EXPECT_EQ(scriptNumber(0.0), QStringLiteral("0.0"));
    EXPECT_EQ(scriptNumber(12.25), QStringLiteral("12.25"));
    EXPECT_EQ(scriptNumber(0.1), QStringLiteral("0.1"));
    // Sixteen digits are what this double needs to read back unchanged; fewer would give a
    // different value.
    EXPECT_EQ(scriptNumber(1.0 / 3.0), QStringLiteral("0.3333333333333333"));
    // The exponent form is left as it is, with no ".0" appended.
    EXPECT_EQ(scriptNumber(1e21), QStringLiteral("1e+21"));
    // A rate is a float: its own shortest form, not the double's 1.100000023841858.
    EXPECT_EQ(scriptNumber(1.1f), QStringLiteral("1.1"));
    EXPECT_EQ(scriptNumber(2.0f), QStringLiteral("2.0"));
    EXPECT_EQ(seekScript(12), QStringLiteral("seekTo(12.0)"));
    EXPECT_EQ(playbackRateScript(1.5f), QStringLiteral("setPlaybackRate(1.5)"));
}

// A video-service video open, with the page's bridge in place.
class WebPlaybackTest : public PlayerTest {
protected:
    // The video is opened before the coordinator is set, so commands sent by the tests find both a
    // web source and a bridge.
    void SetUp() override
    {
        PlayerTest::SetUp();
        model->openYouTubeVideo(QStringLiteral("dQw4w9WgXcQ"));
        model->setYoutubeCoordinator(&coordinator);
    }

    // The model is handed this object's address. TearDown in the base fixture destroys the model
    // before the fixture's own members go, so the pointer does not outlive its target during a
    // test.
    test::FakeCoordinator coordinator;
};

TEST_F(WebPlaybackTest, CommandsBecomeThePagesScripts)
{
    model->seek(12);
    model->seek(95.5);
    model->togglePlayPause();
    model->setPlaybackRate(1.5f);

    // The toggle becomes playVideo() because the model still counts as paused: no page has
    // reported playing yet.
    EXPECT_EQ(coordinator.scripts,
              QStringList({"seekTo(12.0)", "seekTo(95.5)", "playVideo()", "setPlaybackRate(1.5)"}));
    // Playing is what the page reports, not what was asked.
    EXPECT_FALSE(model->isPlaying());
    // Seeks for a web video must not leak to the local player, which exists in the model the whole
    // time.
    EXPECT_TRUE(player->seeks.empty());

    // Takes the place of the page's report that it is playing. Only after it does the next toggle
    // choose pauseVideo().
    model->setIsPlaying(true);
    model->togglePlayPause();
    EXPECT_EQ(coordinator.scripts.last(), QStringLiteral("pauseVideo()"));
}

TEST_F(WebPlaybackTest, SeeksToTimesThatAreNotNumbersGoNowhere)
{
    // NaN and both infinities are dropped without a script, since none of them is a time a page
    // could seek to.
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL})
        model->seek(bad);
    // A negative time is finite, so it is not dropped but raised to the start: -4 is sent as 0.0.
    // The single entry expected below proves both rules at once.
    model->seek(-4);
    EXPECT_EQ(coordinator.scripts, QStringList({"seekTo(0.0)"}));
}

TEST_F(WebPlaybackTest, CommandsAreDroppedOnceThePageIsGone)
{
    // The coordinator is still set, but its web view is gone. Seek, toggle and rate must each
    // leave the script list empty.
    coordinator.webViewExists = false;
    model->seek(3);
    model->togglePlayPause();
    model->setPlaybackRate(2);
    EXPECT_TRUE(coordinator.scripts.isEmpty());
}

TEST_F(WebPlaybackTest, VolumeAndMuteReachTheBridge)
{
    model->setVolume(0.5f);
    model->toggleMute();
    model->toggleMute();
    // Muting reaches the bridge as volume 0 and unmuting as the volume chosen before, so the calls
    // read 0.5, 0, 0.5.
    EXPECT_EQ(coordinator.volumes, (std::vector<float>{0.5f, 0.0f, 0.5f}));
}

// A local file open and playing.
class LocalPlaybackTest : public PlayerTest {
protected:
    // Opening alone does not tell the model that playback runs. The report() at the end delivers
    // the fake's state, so each test starts with the model playing and its first toggle is a
    // pause.
    void SetUp() override
    {
        PlayerTest::SetUp();
        path = makeFile("local.mp4");
        model->openLocalFile(QUrl::fromLocalFile(path));
        player->report();
    }

    QString path;
};

TEST_F(LocalPlaybackTest, SeeksLandOnTheExactTimeAndShowAtOnce)
{
    model->seek(12);
    model->seek(std::nan(""));
    model->seek(-2);
    // Three seeks leave two entries: 12 passes through, NaN is dropped and -2 is raised to 0, the
    // same rules as for web videos.
    EXPECT_EQ(player->seeks, (std::vector<double>{12, 0}));

    model->seek(33.125);
    // Neither report() nor a clock step comes between the seek and this check, so the model has to
    // show the target time itself instead of waiting for the next reading.
    EXPECT_EQ(model->currentTime(), 33.125);
}

TEST_F(LocalPlaybackTest, ARateChosenWhilePausedAppliesAtTheNextResume)
{
    model->togglePlayPause();
    ASSERT_FALSE(model->isPlaying());

    // Choosing a rate must not start a paused player. The model remembers 1.5 while the player
    // stays stopped at 1.0, and the resume below hands the remembered rate over.
    model->setPlaybackRate(1.5f);
    EXPECT_FALSE(player->playing);
    EXPECT_EQ(player->currentRate, 1.0f);
    EXPECT_EQ(model->playbackRate(), 1.5f);

    model->togglePlayPause();
    EXPECT_TRUE(model->isPlaying());
    EXPECT_EQ(player->rate(), 1.5f);

    // While playing there is nothing to wait for, so the new rate reaches the player at once.
    model->setPlaybackRate(0.75f);
    EXPECT_EQ(player->rate(), 0.75f);
}

// Two volumes are kept apart here: volume() is what the user chose and survives muting, while the
// player's own volume drops to 0.
TEST_F(LocalPlaybackTest, MuteKeepsTheChosenVolumeForUnmuting)
{
    struct Case {
        const char *name;
        float chosen;
        float afterUnmute;
    };
    // Choosing 0 counts as muted and leaves no audible volume to return to, so unmuting goes to
    // 1.0. With 0.6 chosen, the player goes 0.6, 0, 0.6.
    const Case cases[] = {{"a chosen volume comes back", 0.6f, 0.6f}, {"a chosen silence unmutes at full", 0.0f, 1.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model->setVolume(c.chosen);
        EXPECT_EQ(model->isMuted(), c.chosen == 0.0f);
        // The silent case is muted already; toggling here would unmute it and spoil the check that
        // follows.
        if (!model->isMuted()) {
            model->toggleMute();
            EXPECT_TRUE(model->isMuted());
            EXPECT_EQ(player->currentVolume, 0.0f);
            EXPECT_EQ(model->volume(), c.chosen);
        }
        model->toggleMute();
        EXPECT_FALSE(model->isMuted());
        EXPECT_EQ(model->volume(), c.afterUnmute);
        EXPECT_EQ(player->currentVolume, c.afterUnmute);
    }
}

TEST_F(LocalPlaybackTest, VolumesOutsideTheRangeAreHeldToIt)
{
    // Out-of-range values are clamped, not refused: 1.7 becomes 1 and -0.2 becomes 0, which then
    // counts as muted like a chosen 0.
    model->setVolume(1.7f);
    EXPECT_EQ(model->volume(), 1.0f);
    model->setVolume(-0.2f);
    EXPECT_EQ(model->volume(), 0.0f);
    EXPECT_TRUE(model->isMuted());
    // NaN must not get through as a volume; the model still shows the 0 set before.
    model->setVolume(std::nanf(""));
    EXPECT_EQ(model->volume(), 0.0f);
}

// ---- a file the local player cannot play ----

TEST_F(LocalPlaybackTest, AFailureNamesTheFileAndItsCauseAndStoresNothing)
{
    // With an empty reason the shown sentence ends after the file name, without a colon. The last
    // case keeps its dash, umlaut and ampersand unescaped.
    struct Case {
        const char *name;
        const char *file;
        const char *reason;
        const char *shown;
    };
    const Case cases[] = {
        {"the backend's reason", "local.mp4", "Internal data stream error.",
         "Quillora can't play “local.mp4”: Internal data stream error."},
        {"no reason given", "local.mp4", "", "Quillora can't play “local.mp4”."},
        {"a name as the file system spells it", "Woche 3 – Blätter & Licht.mkv",
         "Your GStreamer installation is missing a plug-in.",
         "Quillora can't play “Woche 3 – Blätter & Licht.mkv”: Your GStreamer installation is missing a plug-in."},
    };
    // The sound server answers: the failure is the file's.
    test::TestSoundServer server;
    // Without an answering server the message would blame the sound server, and no case below
    // would match.
    ASSERT_TRUE(server.isRunning());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // GIVEN the file open and playing
        const QString file = makeFile(QString::fromUtf8(c.file));
        model->openLocalFile(QUrl::fromLocalFile(file));
        player->report();
        ASSERT_TRUE(model->isPlaying());
        // Taken after the open, because opening stores the video's row; from here on the failure
        // must leave that row alone.
        const Video before = storedVideo(idOf(file));
        const auto videos = count("SELECT count(*) FROM videos");
        // Created after the open, so the clearing of the previous case's message is not counted.
        // Exactly one change is then expected, with no interim text in between.
        QSignalSpy changes(model.get(), &PlayerViewModel::playbackFailureChanged);

        // WHEN the player fails
        player->fail(QString::fromUtf8(c.reason));

        // THEN the page names the file and the cause, and shows it stopped
        EXPECT_EVENTUALLY_EQ(model->playbackFailure(), QString::fromUtf8(c.shown));
        EXPECT_EQ(changes.count(), 1);
        EXPECT_FALSE(model->isPlaying());
        // Runs whatever the failure may have queued, so a late write would show up in the row read
        // next.
        drainEvents();
        const Video after = storedVideo(idOf(file));
        EXPECT_EQ(count("SELECT count(*) FROM videos"), videos);
        EXPECT_EQ(after.title, before.title);
        EXPECT_EQ(after.durationSeconds, before.durationSeconds);
        EXPECT_EQ(after.lastPositionSeconds, before.lastPositionSeconds);
        EXPECT_EQ(after.openedAt, before.openedAt);
    }
}

// With the sound server gone the backend fails with the server's words ("Failed to
// connect: Connection refused"), as if the file were at fault: the page says what is.
TEST_F(LocalPlaybackTest, AFailureWhileTheSoundServerIsDownSaysSoNotThatTheFileCannotPlay)
{
    // Nothing exists at this path in the fresh home directory, so the check for a sound server
    // finds no answer. The object must stay alive until the message has appeared.
    const test::SoundServerAddress nowhere(home.path() + QStringLiteral("/no-sound-server/native"));
    player->fail(QStringLiteral("Failed to connect: Connection refused"));

    EXPECT_EVENTUALLY_EQ(model->playbackFailure(),
                         QStringLiteral("“%1” can't be played: the computer's sound server isn't answering (Failed to "
                                        "connect: Connection refused). Press Play once it runs again.")
                             .arg(QFileInfo(path).fileName()));
    EXPECT_FALSE(model->isPlaying());
}

// The cause is found off the GUI thread; an item opened meanwhile shows none of it.
TEST_F(LocalPlaybackTest, ACauseFoundAfterAnotherItemOpenedIsNotShown)
{
    const QString other = makeFile("other.mp4");
    // The other file is opened right after the failure, before the event loop has run, so the
    // cause arrives when its file is no longer the open one.
    player->fail(QStringLiteral("Internal data stream error."));
    model->openLocalFile(QUrl::fromLocalFile(other));

    // Once the probe has ended and its answer has been delivered:
    QThreadPool::globalInstance()->waitForDone();
    // Has to come after the wait: events processed earlier could miss the answer, and the check
    // would pass without having tested anything.
    QCoreApplication::processEvents();
    EXPECT_EQ(model->playbackFailure(), QString());
}

TEST_F(LocalPlaybackTest, AFailureGoesWhenAnotherItemOpensOrTheFilePlaysAgain)
{
    const QString other = makeFile("other.mp4");
    // Stored up front so that the library case finds its row without relying on the case before
    // it.
    ASSERT_TRUE(db->insertVideo(Video{idOf(other), other, "Other", 0, 0, 1, 1, std::nullopt}).ok());
    struct Case {
        const char *name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"another file opened", [&] { model->openLocalFile(QUrl::fromLocalFile(other)); }},
        {"a library video opened", [&] { model->openVideo(storedVideo(idOf(other))); }},
        {"a web video opened", [&] { model->openYouTubeVideo(QStringLiteral("dQw4w9WgXcQ")); }},
        {"the file closed", [&] { model->closeVideo(); }},
        {"Play pressed, and it plays", [&] { model->togglePlayPause(); }},
        {"the player playing again on its own", [&] {
             // Goes around the model: the player restarts by itself and the model learns of it
             // through report(), which must clear the message just as pressing Play does.
             player->play();
             player->report();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // GIVEN the open file failed
        model->openLocalFile(QUrl::fromLocalFile(path));
        player->report();
        player->fail(QStringLiteral("Internal data stream error."));
        // The message has to be on show first, or the emptiness check after the action would prove
        // nothing. That later check does not poll, so clearing must happen within the action
        // itself.
        ASSERT_EVENTUALLY_TRUE(!model->playbackFailure().isEmpty());

        // WHEN
        c.act();

        // THEN
        EXPECT_EQ(model->playbackFailure(), QString());
    }
}

TEST_F(LocalPlaybackTest, ASeekOrAStoppedPlayersReportKeepsTheFailureOnShow)
{
    player->fail(QStringLiteral("Internal data stream error."));
    ASSERT_EVENTUALLY_TRUE(!model->playbackFailure().isEmpty());
    const QString shown = model->playbackFailure();

    model->seek(12);
    // The player is still stopped, so this report brings no news of playing and must not clear the
    // message.
    player->report();

    EXPECT_EQ(model->playbackFailure(), shown);
    EXPECT_FALSE(model->isPlaying());
}

TEST_F(PlayerTest, ALocalFailureReportedWhileAWebVideoIsOpenShowsNothing)
{
    model->openYouTubeVideo(QStringLiteral("dQw4w9WgXcQ"));
    // The local player remains in the model behind a web video, but its error says nothing about
    // the item on show.
    player->fail(QStringLiteral("Internal data stream error."));
    EXPECT_EQ(model->playbackFailure(), QString());
}

// The volume is sent to the player on each open, not once: 0.4 was chosen before any file was
// open, and the mute has to hold for a second file.
TEST_F(PlayerTest, EachLocalOpenIsHeardAtTheVolumeThePageShows)
{
    model->setVolume(0.4f);
    model->openLocalFile(QUrl::fromLocalFile(makeFile("quiet.mp4")));
    EXPECT_EQ(player->currentVolume, 0.4f);

    model->toggleMute();
    player->currentVolume = 1.0f; // a player that starts every item at full volume
    model->openLocalFile(QUrl::fromLocalFile(makeFile("muted.mp4")));
    EXPECT_EQ(player->currentVolume, 0.0f);
    EXPECT_TRUE(model->isMuted());
}

TEST_F(PlayerTest, PlaylistNavigationStopsAtBothEnds)
{
    std::vector<Video> videos;
    for (const char *name : {"one.mp4", "two.mp4", "three.mp4"}) {
        const QString path = makeFile(name);
        // The last field is the bookmark, here the encoded path, as the model gives a local file
        // it opens.
        videos.push_back(Video{idOf(path), path, name, 60, 0, 1, 1, QFile::encodeName(path)});
        ASSERT_TRUE(db->insertVideo(videos.back()).ok());
    }
    ASSERT_TRUE(db->savePlaylist(Playlist{"course", "Course", std::nullopt, std::nullopt, 0, 1}).ok());
    for (const Video &video : videos)
        ASSERT_TRUE(db->addVideoToPlaylist("course", video.id).ok());

    // No playlist is named in the call; the model finds the one that holds the video and its index
    // there, 2 for the third of three.
    model->openVideo(videos[2]);
    EXPECT_TRUE(model->hasPlaylist());
    EXPECT_EQ(model->currentPlaylistIndex(), 2);
    // Stepping past the last video leaves it open instead of wrapping round to the first; the same
    // holds below for stepping back from index 0.
    model->playNextInPlaylist();
    EXPECT_EQ(model->currentVideo()->id, videos[2].id);

    model->playPreviousInPlaylist();
    EXPECT_EQ(model->currentVideo()->id, videos[1].id);
    model->playPreviousInPlaylist();
    EXPECT_EQ(model->currentVideo()->id, videos[0].id);
    EXPECT_EQ(model->property("currentPlaylistIndex").toInt(), 0);
    model->playPreviousInPlaylist();
    EXPECT_EQ(model->currentVideo()->id, videos[0].id);
    model->playNextInPlaylist();
    EXPECT_EQ(model->currentVideo()->id, videos[1].id);
    // Checks that a step also loads the file into the player, not just the model's current video.
    EXPECT_EQ(player->source, QUrl::fromLocalFile(videos[1].filePath));
}

TEST_F(PlayerTest, AVideoInNoPlaylistHasNoPlaceInOne)
{
    model->openLocalFile(QUrl::fromLocalFile(makeFile("alone.mp4")));
    EXPECT_FALSE(model->hasPlaylist());
    EXPECT_EQ(model->currentPlaylistIndex(), std::nullopt);
    // QML reads the missing index as -1, because 0 would mean the first place in a playlist.
    EXPECT_EQ(model->property("currentPlaylistIndex").toInt(), -1);
    model->playNextInPlaylist();
    model->playPreviousInPlaylist();
    // One source means the original open and nothing else: neither step reloaded the file.
    EXPECT_EQ(player->sources.size(), 1u);
}

TEST_F(PlayerTest, ThePositionIsStoredEveryFiveSecondsWhileAnItemIsOpen)
{
    const QString path = makeFile("saved.mp4");
    model->openLocalFile(QUrl::fromLocalFile(path));
    player->report();
    player->position = 7;
    // 4750 ms is one quarter-second tick short of the interval, so the row still holds 0; the next
    // 250 ms complete the five seconds and store 7.
    clock->advance(4750ms);
    EXPECT_EQ(storedVideo(idOf(path)).lastPositionSeconds, 0);
    clock->advance(250ms);
    EXPECT_EQ(storedVideo(idOf(path)).lastPositionSeconds, 7);

    // Paused, the position is still written.
    model->togglePlayPause();
    model->seek(9);
    clock->advance(5s);
    EXPECT_EQ(storedVideo(idOf(path)).lastPositionSeconds, 9);

    // A web item's position is the one its page reports.
    model->openYouTubeVideo(QStringLiteral("dQw4w9WgXcQ"));
    model->setCurrentTime(33);
    clock->advance(5s);
    EXPECT_EQ(storedVideo("youtube:dQw4w9WgXcQ").lastPositionSeconds, 33);

    // After closing nothing more is written.
    model->closeVideo();
    // Marks both rows, the local file's and the web video's, with a value no player reports. A
    // write during the next 30 s, six intervals long, would overwrite the mark and lower the count
    // from 2.
    raw("UPDATE videos SET lastPositionSeconds = 123");
    clock->advance(30s);
    EXPECT_EQ(count("SELECT count(*) FROM videos WHERE lastPositionSeconds = 123"), 2);
}

TEST_F(PlayerTest, ALengthWithNothingOpenIsOnlyShown)
{
    // A page may report a length before an item is open. The model shows the 75 but has no row to
    // put it in and must not create one.
    model->updateDuration(0);
    model->updateDuration(75);
    EXPECT_EQ(model->duration(), 75);
    EXPECT_FALSE(model->currentVideo());
    EXPECT_EQ(count("SELECT count(*) FROM videos"), 0);
}

} // namespace
} // namespace quillora
