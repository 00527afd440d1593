/*
 * Checks the texts, symbols and enabled states the controls bar shows, and what its actions do to
 * the model and the player. The first group calls static functions of ControlsBarPresenter, which
 * need no model, with tables of inputs around their limits. The second group binds a presenter to
 * the fixture's model, changes one of the two and reads the other. Seeks are read from the list
 * the test player keeps, so they can be compared exactly.
 */
#include "player/controlsbarpresenter.h"
#include "playerfixture.h"

#include <cmath>

namespace quillora {
namespace {

using test::PlayerTest;

using test::idOf;

// 1.1f widened to double is slightly more than 1.1 and still reads "1.1", and 0.999 rounds to "1",
// so float error does not reach the label. 3 is no menu entry but is written the same way.
TEST(ControlsBarRules, RatesReadAsTheMenuWritesThem)
{
    const std::pair<double, const char *> cases[] = {
        {0.5, "0.5"}, {0.75, "0.75"}, {1, "1"}, {1.25, "1.25"}, {2, "2"}, {1.1f, "1.1"}, {0.999, "1"}, {3, "3"},
    };
    for (const auto &[rate, text] : cases)
        EXPECT_EQ(ControlsBarPresenter::formatRate(rate), QString::fromUtf8(text)) << rate;
    // The order matters beyond looks: a rate is chosen by its index in this list, so index 1 is
    // 0.75x.
    EXPECT_EQ(ControlsBarPresenter::rateMenuLabels(),
              (QStringList{"0.5x", "0.75x", "1x", "1.25x", "1.5x", "1.75x", "2x"}));
}

TEST(ControlsBarRules, TheSpeakerSymbolFollowsMuteAndTheVolumeThresholds)
{
    struct Case {
        bool muted;
        double volume;
        const char *symbol;
    };
    const Case cases[] = {
        {true, 0.8, "speaker.slash.fill"},  {false, 0, "speaker.slash.fill"},   {false, 0.01, "speaker.wave.1.fill"},
        {false, 0.329, "speaker.wave.1.fill"}, {false, 0.33, "speaker.wave.2.fill"}, {false, 0.659, "speaker.wave.2.fill"},
        {false, 0.66, "speaker.wave.3.fill"}, {false, 1, "speaker.wave.3.fill"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ControlsBarPresenter::volumeSymbolName(c.muted, c.volume), QString::fromUtf8(c.symbol))
            << c.muted << " " << c.volume;
}

// With a length of 100, 3 - 5 gives -2 and stops at 0, and 98 + 5 gives 103 and stops at 100. A
// length of 0 means unknown: the lower limit still holds, but there is no upper one, so 12 + 5 is
// 17.
TEST(ControlsBarRules, SkipsStopAtTheStartAndAtAKnownEndOnly)
{
    struct Case {
        double current;
        double step;
        double duration;
        double target;
    };
    const Case cases[] = {
        {3, -5, 100, 0},    {30, -10, 100, 20}, {98, 5, 100, 100}, {50, 10, 100, 60},
        // The length is not known yet: forward goes on instead of jumping to the start.
        {12, 5, 0, 17},     {12, 10, 0, 22},    {2, -5, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(ControlsBarPresenter::skipTarget(c.current, c.step, c.duration), c.target)
            << c.current << " " << c.step << " " << c.duration;
}

// The extension of the file decides, not the rest of the path: a folder called mp3 does not make
// an mp4 audio, nor does a web video whose id is "mp3".
TEST(ControlsBarRules, AudioFilesAreLocalFilesWithAnAudioExtensionInAnyCase)
{
    EXPECT_TRUE(ControlsBarPresenter::isAudioFile(VideoSource::local(QUrl::fromLocalFile("/m/Lecture.MP3"))));
    EXPECT_TRUE(ControlsBarPresenter::isAudioFile(VideoSource::local(QUrl::fromLocalFile("/m/talk.m4b"))));
    EXPECT_FALSE(ControlsBarPresenter::isAudioFile(VideoSource::local(QUrl::fromLocalFile("/m/mp3/talk.mp4"))));
    EXPECT_FALSE(ControlsBarPresenter::isAudioFile(VideoSource::youtube("mp3")));
    EXPECT_FALSE(ControlsBarPresenter::isAudioFile(VideoSource()));
}

// The arrows are compared as characters, so a tooltip that spelled them out as words would fail.
TEST(ControlsBarRules, TooltipsNameThisKeyboardsKeys)
{
    EXPECT_EQ(ControlsBarPresenter::backTenTooltip(), QStringLiteral("Back 10s (Ctrl+←)"));
    EXPECT_EQ(ControlsBarPresenter::forwardTenTooltip(), QStringLiteral("Forward 10s (Ctrl+→)"));
    EXPECT_EQ(ControlsBarPresenter::previousTooltip(), QStringLiteral("Previous video (Ctrl+Shift+←)"));
    EXPECT_EQ(ControlsBarPresenter::nextTooltip(), QStringLiteral("Next video (Ctrl+Shift+→)"));
    EXPECT_EQ(ControlsBarPresenter::captureTooltip(), QStringLiteral("Capture frame (Ctrl+Alt+Meta+S)"));
    EXPECT_EQ(ControlsBarPresenter::backFiveTooltip(), QStringLiteral("Back 5s (←)"));
}

// Joins a presenter to the player fixture's model, so a test can act on either side and read the
// other.
class ControlsBarTest : public PlayerTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because it is what makes the model handed to the bar.
        PlayerTest::SetUp();
        bar.setViewModel(model.get());
    }

    // Three stored videos in one playlist, in this order.
    std::vector<Video> givenPlaylist()
    {
        // Returns the videos in playlist order, so an index into the result is also the position
        // in the playlist. A failed database call is recorded, but the videos are returned all the
        // same.
        std::vector<Video> videos;
        for (const char *name : {"one.mp4", "two.mp4", "three.mp4"}) {
            const QString path = makeFile(QString::fromUtf8(name));
            videos.push_back(Video{idOf(path), path, name, 60, 0, 1, 1, QFile::encodeName(path)});
            EXPECT_TRUE(db->insertVideo(videos.back()).ok());
        }
        // The playlist is saved before the videos are added to it by its id, and they are added in
        // the order that the positions 1/3 to 3/3 rely on.
        EXPECT_TRUE(db->savePlaylist(Playlist{"course", "Course", std::nullopt, std::nullopt, 0, 1}).ok());
        for (const Video &video : videos)
            EXPECT_TRUE(db->addVideoToPlaylist("course", video.id).ok());
        return videos;
    }

    ControlsBarPresenter bar;
};

// The bar has a model here but no video, so these are the values it falls back on.
TEST_F(ControlsBarTest, WithNothingOpenOnlyTheAlwaysPresentControlsShow)
{
    EXPECT_FALSE(bar.showsPlaylistControls());
    EXPECT_EQ(bar.playlistPosition(), QString());
    EXPECT_FALSE(bar.showsCapture());
    EXPECT_FALSE(bar.showsAutoDetect());
    EXPECT_FALSE(bar.showsCaptionsToggle());
    EXPECT_EQ(bar.timeText(), QStringLiteral("0:00 / 0:00"));
    // With no length there is nothing to divide by; progress has to be a plain 0, not the NaN that
    // 0 / 0 would give.
    EXPECT_EQ(bar.progress(), 0);
    EXPECT_EQ(bar.playPauseSymbol(), QStringLiteral("play.fill"));
    EXPECT_EQ(bar.playPauseTooltip(), QStringLiteral("Play (Space)"));
    EXPECT_EQ(bar.rateLabel(), QStringLiteral("1x"));
    EXPECT_EQ(bar.muteSymbol(), QStringLiteral("speaker.wave.3.fill"));
    EXPECT_EQ(bar.theaterSymbol(), QStringLiteral("rectangle.fill.on.rectangle.fill"));
    EXPECT_EQ(bar.theaterTooltip(), QStringLiteral("Theater mode (T)"));
    bar.setIsTheaterMode(true);
    EXPECT_EQ(bar.theaterSymbol(), QStringLiteral("sidebar.right"));
    EXPECT_EQ(bar.theaterTooltip(), QStringLiteral("Show panel (T)"));
}

// The table runs through the first, middle and last place, so each arrow is seen both enabled and
// disabled.
TEST_F(ControlsBarTest, APlaylistOffersOnlyTheWaysThatExistAtEachEnd)
{
    const std::vector<Video> videos = givenPlaylist();
    struct Case {
        size_t open;
        const char *position;
        bool previous;
        bool next;
    };
    // The last row has to stay last: it leaves the third video open, which the steps after the
    // loop start from.
    const Case cases[] = {{0, "1/3", false, true}, {1, "2/3", true, true}, {2, "3/3", true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.position);
        model->openVideo(videos[c.open]);
        EXPECT_TRUE(bar.showsPlaylistControls());
        EXPECT_EQ(bar.playlistPosition(), QString::fromUtf8(c.position));
        EXPECT_EQ(bar.previousEnabled(), c.previous);
        EXPECT_EQ(bar.nextEnabled(), c.next);
    }

    // At the last video "next" does nothing; "previous" steps back one.
    bar.nextVideo();
    // The id is unchanged, so stepping on from the end neither wraps round to the first video nor
    // closes the open one.
    EXPECT_EQ(model->currentVideo()->id, videos[2].id);
    bar.previousVideo();
    EXPECT_EQ(model->currentVideo()->id, videos[1].id);
}

// Capture depends on there being a picture, and auto-detect also on the file being local and
// having no captures yet.
TEST_F(ControlsBarTest, CaptureButtonsShowForVideosAndAutoDetectForLocalOnesWithoutCaptures)
{
    struct Case {
        const char *what;
        // Kept as a function so that the opening happens in the loop, just before the checks,
        // rather than while the table is built.
        std::function<void()> open;
        bool capture;
        bool autoDetect;
    };
    // The local video comes last because the steps after the loop add a capture to whichever video
    // is then open.
    const Case cases[] = {
        {"audio with an upper-case extension",
         [&] { model->openLocalFile(QUrl::fromLocalFile(makeFile("Lecture.MP3"))); }, false, false},
        {"web video", [&] { model->openYouTubeVideo(QStringLiteral("dQw4w9WgXcQ")); }, true, false},
        {"local video", [&] { model->openLocalFile(QUrl::fromLocalFile(makeFile("talk.mp4"))); }, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        EXPECT_EQ(bar.showsCapture(), c.capture);
        EXPECT_EQ(bar.showsAutoDetect(), c.autoDetect);
    }

    // The first capture of the local video retires "auto-detect".
    const QString id = model->currentVideo()->id;
    // Writing the frame to the database does not tell the model, so the frames are loaded again
    // before the bar is asked.
    ASSERT_TRUE(db->insertCapturedFrame(CapturedFrame{"f1", id, 3, home.path() + "/f1.png", {}, {}, 1}).ok());
    model->loadCapturedFrames();
    EXPECT_TRUE(bar.showsCapture());
    EXPECT_FALSE(bar.showsAutoDetect());
}

// The bar is read straight after each change to the model, without waiting for the event loop.
TEST_F(ControlsBarTest, TimeProgressAndTheCaptionsToggleFollowTheModel)
{
    model->openLocalFile(QUrl::fromLocalFile(makeFile("talk.mp4")));
    model->setDuration(3725);
    // The fraction is cut off in the text, so 75.9 reads 1:15 and not 1:16, while progress keeps
    // it and divides 75.9 by 3725.
    model->setCurrentTime(75.9);
    EXPECT_EQ(bar.timeText(), QStringLiteral("1:15 / 1:02:05"));
    EXPECT_DOUBLE_EQ(bar.progress(), 75.9 / 3725);

    EXPECT_FALSE(bar.showsCaptionsToggle());
    // The toggle needs a transcript: it appears once the stored segment has been loaded into the
    // model.
    addSegment(model->currentVideo()->id, "s1", 0, "Hello");
    model->loadTranscript();
    ASSERT_TRUE(bar.showsCaptionsToggle());
    EXPECT_EQ(bar.captionsTooltip(), QStringLiteral("Show captions (C)"));
    bar.toggleCaptions();
    EXPECT_TRUE(model->showCaptions());
    EXPECT_EQ(bar.captionsSymbol(), QStringLiteral("captions.bubble.fill"));
    EXPECT_EQ(bar.captionsTooltip(), QStringLiteral("Hide captions (C)"));
}

// Muting must not overwrite the volume: the slider reads 0 while muted, yet 0.5 has to come back
// afterwards.
TEST_F(ControlsBarTest, MutedShowsTheSlashedSpeakerAndAnEmptySliderAndUnmutingRestoresTheVolume)
{
    model->openLocalFile(QUrl::fromLocalFile(makeFile("talk.mp4")));
    bar.setVolume(0.5);
    EXPECT_EQ(bar.muteSymbol(), QStringLiteral("speaker.wave.2.fill"));
    bar.toggleMute();
    EXPECT_EQ(bar.muteSymbol(), QStringLiteral("speaker.slash.fill"));
    EXPECT_EQ(bar.muteTooltip(), QStringLiteral("Unmute (M)"));
    EXPECT_EQ(bar.volumeSliderValue(), 0);
    bar.toggleMute();
    EXPECT_EQ(bar.muteSymbol(), QStringLiteral("speaker.wave.2.fill"));
    EXPECT_EQ(bar.muteTooltip(), QStringLiteral("Mute (M)"));
    EXPECT_DOUBLE_EQ(bar.volumeSliderValue(), 0.5);

    // The argument is an index into the rate menu, not a rate. 0.75 is exact in a float, so the
    // plain comparison below holds.
    bar.chooseRate(1);
    EXPECT_EQ(model->playbackRate(), 0.75f);
    EXPECT_EQ(bar.rateLabel(), QStringLiteral("0.75x"));
}

// The position is a share of the bar's width, held between 0 and 1, times the length.
TEST_F(ControlsBarTest, ScrubbingSeeksToTheClampedFractionOfTheLength)
{
    model->openLocalFile(QUrl::fromLocalFile(makeFile("talk.mp4")));
    model->setDuration(200);
    bar.scrub(50, 400);
    bar.scrub(-30, 400);
    bar.scrub(900, 400);
    bar.scrub(10, 0);
    // 50 of 400 is an eighth, and an eighth of 200 is 25; -30 is held at 0 and 900 at the full
    // 200. The fourth scrub has a width of 0 and leaves no entry, so four calls make three seeks.
    EXPECT_EQ(player->seeks, (std::vector<double>{25, 0, 200}));

    // The length not known yet: the forward skip moves on rather than to the start.
    model->setDuration(0);
    // The current time is set after the length is taken away, so the skip starts from 40 and its
    // target is 40 + 10, with no end to stop at.
    model->setCurrentTime(40);
    bar.skip(10);
    EXPECT_EQ(player->seeks.back(), 50);
}

} // namespace
} // namespace quillora
