/*
 * Plays and reads media files through the Qt player, the tag reader and the metadata loader. Most
 * tests generate their clips in a temporary home, start an operation and then poll with a ceiling,
 * because playback and tag loading go on while the event loop runs. The picture test needs no
 * clip: it hands a hand-filled frame to a video sink. One test puts the same player behind the
 * view model, to check that volume, position and mute reach it.
 */
#include "player/audiometadataloader.h"
#include "player/audiotags.h"
#include "player/qtlocalplayback.h"
#include "playerfixture.h"
#include "support/logcapture.h"
#include "support/testsoundserver.h"
#include "transcription/generatedmedia.h"
#include "support/eventually.h"
#include "support/waitceiling.h"

#include <QSignalSpy>
#include <QTest>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <algorithm>
#include <cmath>

namespace quillora {
namespace {

using namespace std::chrono_literals;
using test::PlayerTest;
using MediaFileTest = test::TempHomeTest;

// A 4-second clip whose frames carry a running counter, with a tone.
void generateCounterClip(const QString &path)
{
    // Four seconds at 25 frames per second give frames 0.04 s apart, which the exact seek targets
    // below rely on.
    test::generateMedia(path, {"-f", "lavfi", "-i", "testsrc=duration=4:size=320x240:rate=25", "-f", "lavfi", "-i",
                               "sine=frequency=440:duration=4", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
                               "-shortest"});
}

TEST(QtLocalPlaybackTest, APausedPictureMovesToTheNewOutputAsItIs)
{
    QtLocalPlayback playback;
    QVideoSink page, fullScreen;
    playback.setVideoOutput(&page);
    // A frame's bytes can be written only while it is mapped, and it is unmapped before the sink
    // gets it.
    QVideoFrame picture(QVideoFrameFormat(QSize(32, 24), QVideoFrameFormat::Format_RGBA8888));
    ASSERT_TRUE(picture.map(QVideoFrame::WriteOnly));
    std::fill_n(picture.bits(0), picture.mappedBytes(0), uchar(0x80));
    picture.unmap();
    page.setVideoFrame(picture);

    // No source is set and nothing plays, so the switch itself has to carry the picture over.
    playback.setVideoOutput(&fullScreen);
    ASSERT_TRUE(fullScreen.videoFrame().isValid()) << "not black until playing again";
    EXPECT_EQ(fullScreen.videoFrame().size(), QSize(32, 24));

    playback.setVideoOutput(&page);
    EXPECT_TRUE(page.videoFrame().isValid());
}

TEST_F(MediaFileTest, TheQtPlayerPlaysPausesAndSeeksARealClip)
{
    const QString clip = home.path() + "/counter.mp4";
    generateCounterClip(clip);
    QtLocalPlayback playback;
    playback.setSource(QUrl::fromLocalFile(clip));
    ASSERT_TRUE(playback.hasSource());
    EXPECT_EQ(playback.rate(), 0.0f);

    playback.play();
    // A position past 0.3 s shows that the clip really advances; the rate alone would not.
    ASSERT_TRUE(QTest::qWaitFor([&] { return playback.positionSeconds() > 0.3; }, test::waitCeiling()));
    EXPECT_EQ(playback.rate(), 1.0f);

    // A seek right after pausing, while the pipeline is between states.
    playback.pause();
    EXPECT_EQ(playback.rate(), 0.0f);
    playback.seek(2.48);
    QTest::qWait(600); // time for a seek that lands elsewhere to show
    // 2.48 s is the start of frame 62 (62 × 0.04). The neighbours lie at 2.44 and 2.52, so a
    // tolerance of 1 ms rejects a seek that lands one frame off.
    EXPECT_EVENTUALLY_TRUE(std::abs(playback.positionSeconds() - 2.48) < 0.001) << playback.positionSeconds();
    EXPECT_EQ(playback.rate(), 0.0f);

    // A seek asked for before a new item has loaded, as a resumed library video does.
    playback.setSource(QUrl::fromLocalFile(clip));
    playback.seek(3.0);
    playback.play();
    // Read on the stream's own clock: it never plays the part before 3 s on its way there.
    double before = 0;
    // Remembers a position seen on the way to 3 s. Readings up to 0.05 are left out as the item's
    // start, and a leftover 2.48 from the item before lies above the 2.4 limit, so neither counts
    // as playing the skipped part.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const double at = playback.positionSeconds();
            if (at > 0.05 && at < 2.4)
                before = at;
            return at >= 3.0;
        },
        test::waitCeiling()))
        << playback.positionSeconds();
    EXPECT_EQ(before, 0) << "it played from the start";
    // Still short of the clip's end at 4 s, so the wait was not met by running through to the end.
    EXPECT_LT(playback.positionSeconds(), 3.9);
}

TEST_F(MediaFileTest, TheQtPlayerReportsTheCauseOfAFailureOnceAndTriesAgainOnPlay)
{
    // FFmpeg reads and decodes MagicYUV; GStreamer has no decoder for it.
    const QString undecodable = home.path() + "/lecture.mkv";
    test::generateMedia(undecodable,
                        {"-f", "lavfi", "-i", "testsrc=duration=2:size=160x120:rate=10", "-c:v", "magicyuv"});
    const QString clip = home.path() + "/counter.mp4";
    generateCounterClip(clip);
    // Capturing starts before the player exists, so its log lines are collected from the first one
    // on.
    const test::LogCapture log;
    QtLocalPlayback playback;
    QSignalSpy failures(&playback, &LocalPlayback::playbackFailed);

    playback.setSource(QUrl::fromLocalFile(undecodable));
    playback.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures.count() > 0; }, test::waitCeiling()));
    // The failed pipeline then also reports the stream error that follows from it:
    // logged, not reported.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.warnings("quillora.player").size() >= 2; }, test::waitCeiling()))
        << log.warnings("quillora.player").join(u'\n').toStdString();
    // The order matters: the first warning has to name the cause, not the stream error that
    // follows from it.
    EXPECT_EQ(log.warnings("quillora.player").first(),
              QStringLiteral("cannot play lecture.mkv - Your GStreamer installation is missing a plug-in."));
    // Two warnings are in the log by now, yet the signal has come once.
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures.first().first().toString(), QStringLiteral("Your GStreamer installation is missing a plug-in."));
    // Two retries after the first attempt make three attempts for one reported failure.
    EXPECT_EQ(log.lines("quillora.player").filter(QStringLiteral("again in a fresh pipeline")).size(), 2)
        << "a failure is tried again, twice, before it is reported";
    EXPECT_EQ(playback.rate(), 0.0f) << "a failed item does not play";

    // Play tries again, in a pipeline of its own.
    playback.play();
    // The count goes from 1 to 2: one more report for one more Play, whatever retries lie between.
    EXPECT_TRUE(QTest::qWaitFor([&] { return failures.count() == 2; }, test::waitCeiling())) << failures.count();
    EXPECT_EQ(playback.rate(), 0.0f);

    // The next item plays as if nothing had failed.
    playback.setSource(QUrl::fromLocalFile(clip));
    playback.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return playback.positionSeconds() > 0.3; }, test::waitCeiling()));
    EXPECT_EQ(playback.rate(), 1.0f);
    // Unchanged by the good clip, so no late failure of the old item was reported against the new
    // one.
    EXPECT_EQ(failures.count(), 2);
}

TEST_F(MediaFileTest, TheSoundGoesOnAfterAPauseAndAfterASeek)
{
    // Declared first and so destroyed last: the listener and the player below are gone before the
    // server is.
    test::TestSoundServer server;
    ASSERT_TRUE(server.isRunning());
    const QString clip = home.path() + "/tone.mp4";
    // Thirty seconds leave room to play on after the farthest jump, to 25 s.
    test::generateMedia(clip, {"-f", "lavfi", "-i", "testsrc=duration=30:size=160x120:rate=10", "-f", "lavfi", "-i",
                               "sine=frequency=440:duration=30", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a",
                               "aac", "-shortest"});
    test::MonitorListener speakers(server, nullptr);
    QtLocalPlayback playback;
    playback.setSource(QUrl::fromLocalFile(clip));

    playback.play();
    ASSERT_TRUE(speakers.hearsSound(60s)) << "before the first pause, loudest " << speakers.loudestLevel();
    playback.pause();
    // Silence has to be heard before the next Play; otherwise sound left from before the pause
    // could pass for sound after it.
    ASSERT_TRUE(speakers.hearsSilence(60s)) << "a pause silences the output";

    playback.play();
    EXPECT_TRUE(speakers.hearsSound(60s)) << "after Play";
    // A jump loses the sound only now and then, so it is made several times, both ways.
    for (double target : {20.0, 8.0, 25.0, 3.0, 14.0}) {
        playback.seek(target);
        // Half a second past the target, 20.5 for the jump to 20, asks for playback beyond the
        // landing point before the sound is judged.
        ASSERT_TRUE(QTest::qWaitFor([&] { return playback.positionSeconds() > target + 0.5; }, test::waitCeiling()));
        EXPECT_TRUE(speakers.hearsSound(60s)) << "after a seek to " << target << " s";
        EXPECT_EQ(playback.rate(), 1.0f) << "it plays on";
    }
    playback.pause();
    ASSERT_TRUE(speakers.hearsSilence(60s));
    playback.seek(5.0);
    playback.play();
    EXPECT_TRUE(speakers.hearsSound(60s)) << "after a seek while paused, then Play";
}

TEST_F(PlayerTest, TheModelOpensARealClipAtTheVolumeItShows)
{
    const QString clip = home.path() + "/counter.mp4";
    generateCounterClip(clip);
    auto playback = std::make_unique<QtLocalPlayback>();
    // The model takes ownership of the player below; this pointer stays usable for as long as
    // realModel lives.
    QtLocalPlayback *real = playback.get();
    // The indexing callback does nothing, and the last callback answers 4.0 at once, which equals
    // the clip's length.
    PlayerViewModel realModel(PlayerCollaborators{*db, *transcription, std::move(playback),
                                                  std::make_unique<SystemClock>(), nullptr,
                                                  [](const Video &, const std::vector<Note> &) {},
                                                  [](QString) { return QtFuture::makeReadyFuture(4.0); }});
    // Set while nothing is open, so opening the file has to pass the value on to the player.
    realModel.setVolume(0.35f);

    realModel.openLocalFile(QUrl::fromLocalFile(clip));
    // Read straight after the open, with no wait between: the volume must be right before playback
    // gets going.
    EXPECT_FLOAT_EQ(real->volume(), 0.35f);
    ASSERT_TRUE(QTest::qWaitFor([&] { return realModel.isPlaying() && realModel.currentTime() > 0.3; }, test::waitCeiling()));
    EXPECT_EQ(realModel.duration(), 4.0);

    realModel.togglePlayPause();
    EXPECT_FALSE(realModel.isPlaying());
    realModel.seek(1.2);
    QTest::qWait(600); // time for a seek that lands elsewhere to show
    // 1.2 s is the start of frame 30 (30 × 0.04), again held to 1 ms. The model and the player are
    // checked separately, so a model that only shows the wanted time would fail.
    EXPECT_EVENTUALLY_TRUE(std::abs(realModel.currentTime() - 1.2) < 0.001) << realModel.currentTime();
    EXPECT_NEAR(real->positionSeconds(), 1.2, 0.001);

    // The mute has to outlast opening a file again: the player gets 0, not the 0.35 chosen
    // earlier.
    realModel.toggleMute();
    realModel.openLocalFile(QUrl::fromLocalFile(clip));
    EXPECT_EQ(real->volume(), 0.0f);
    realModel.closeVideo();
}

TEST_F(MediaFileTest, TitleArtistAndAlbumComeFromTheFilesOwnTags)
{
    // An empty optional means the reader must report no value, which is not the same as an empty
    // string. The title defaults to that, so rows without one leave it out.
    struct Case {
        const char *name;
        const char *file;
        QStringList tags;
        std::optional<QString> artist;
        std::optional<QString> album;
        std::optional<QString> title = std::nullopt;
    };
    // The layered rows write one artist to the container and another to the first audio stream
    // (s:a:0), to fix which of the two the reader returns.
    const Case cases[] = {
        {"tagged", "tagged.m4a",
         {"-metadata", "title=On the Engine", "-metadata", "artist=Ada Lovelace", "-metadata",
          "album=Notes on the Engine"},
         QStringLiteral("Ada Lovelace"), QStringLiteral("Notes on the Engine"), QStringLiteral("On the Engine")},
        {"untagged", "plain.m4a", {}, std::nullopt, std::nullopt},
        {"an MP3's own title", "podcast.mp3", {"-metadata", "title=Episode 12"}, std::nullopt, std::nullopt,
         QStringLiteral("Episode 12")},
        {"the track's tag comes last and wins", "layered.mka",
         {"-metadata", "artist=Container Artist", "-metadata:s:a:0", "artist=Track Artist"},
         QStringLiteral("Track Artist"), std::nullopt},
        {"an empty tag is no value", "empty.mka",
         {"-metadata", "artist=Kept", "-metadata:s:a:0", "artist="},
         QStringLiteral("Kept"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = home.path() + "/" + c.file;
        // The tags follow the input because ffmpeg applies options placed after an input to the
        // output.
        test::generateMedia(path, QStringList{"-f", "lavfi", "-i", "sine=duration=0.5"} + c.tags);
        const AudioTags tags = readAudioTags(path);
        EXPECT_EQ(tags.artist, c.artist);
        EXPECT_EQ(tags.album, c.album);
        EXPECT_EQ(tags.title, c.title);
    }
    // A file that does not exist gives empty tags, not an error the caller has to handle.
    EXPECT_FALSE(readAudioTags(home.path() + "/missing.mp3").artist);
}

TEST_F(MediaFileTest, TheMetadataLoaderReadsAgainWhenTheFileChanges)
{
    const QString tagged = home.path() + "/tagged.m4a";
    const QString plain = home.path() + "/plain.m4a";
    test::generateMedia(tagged, {"-f", "lavfi", "-i", "sine=duration=0.5", "-metadata", "artist=Grace Hopper",
                                 "-metadata", "album=Compilers"});
    test::generateMedia(plain, {"-f", "lavfi", "-i", "sine=duration=0.5"});

    AudioMetadataLoader loader;
    loader.setUrl(QUrl::fromLocalFile(tagged));
    // Waits for the album alone and then reads the artist without a further wait, so both have to
    // be in place together.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loader.album().isEmpty(); }, test::waitCeiling()));
    EXPECT_EQ(loader.artist(), QStringLiteral("Grace Hopper"));

    loader.setUrl(QUrl::fromLocalFile(plain));
    // No wait here: the old tags have to disappear as soon as the address changes, before the new
    // file has been read.
    EXPECT_EQ(loader.artist(), QString());
    EXPECT_EQ(loader.album(), QString());

    // The read for the first file is still running when the second is chosen; only
    // the second one's (empty) tags may show.
    AudioMetadataLoader quick;
    quick.setUrl(QUrl::fromLocalFile(tagged));
    quick.setUrl(QUrl::fromLocalFile(plain));
    // Gives a late answer for the tagged file time to arrive; without the wait the empty values
    // below would prove nothing.
    QTest::qWait(500);
    EXPECT_EQ(quick.artist(), QString());
    EXPECT_EQ(quick.album(), QString());
}

} // namespace
} // namespace quillora
