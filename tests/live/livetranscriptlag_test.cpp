/*
 * Checks how far a live transcript trails its audio, first in TranscriptProgress alone, then
 * through a tab and the LiveTranscriptLag line bound to it. The table feeds heard, recognised and
 * dropped windows in stream seconds and asks for the lag and the recent skips at a chosen moment.
 * The tab test moves a fake clock, holds the recogniser so that windows pile up, and reads the
 * resulting text. Its steps build on one another: each starts from the windows the step before
 * left recognised, waiting or skipped.
 */
#include "livetabfixture.h"

#include "live/livetranscriptlag.h"
#include "live/transcriptprogress.h"

#include <QSignalSpy>

namespace quillora {
namespace {

using test::LiveTabTest;

// The lag runs from the end of the recognised audio to now: heard to 65, recognised to 5, asked at
// 66 gives 61. With nothing recognised it runs from the start of the first window, so 0 to 5 asked
// at 7 gives 7.
TEST(TranscriptProgressTest, TheLagCountsWhileAudioArrivesAndSkipsForAMinute)
{
    const struct {
        const char *name;
        std::function<void(TranscriptProgress &)> windows;
        double now;
        double lag;
        int skipped;
    } cases[] = {
        {"nothing_heard", [](TranscriptProgress &) {}, 30, 0, 0},
        {"first_window_waiting", [](TranscriptProgress &p) { p.windowHeard(0, 5); }, 7, 7, 0},
        {"keeping_up",
         [](TranscriptProgress &p) {
             p.windowHeard(20, 25);
             p.windowRecognised(25);
         },
         26.5, 1.5, 0},
        {"a_minute_behind",
         [](TranscriptProgress &p) {
             p.windowHeard(0, 5);
             p.windowRecognised(5);
             for (double end = 10; end <= 65; end += 5)
                 p.windowHeard(end - 5, end);
         },
         66, 61, 0},
        {"audio_stopped_long_ago",
         [](TranscriptProgress &p) {
             p.windowHeard(0, 5);
             p.windowHeard(5, 10);
             p.windowRecognised(5);
         },
         20.5, 0, 0},
        {"skips_of_the_last_minute",
         [](TranscriptProgress &p) {
             p.windowHeard(95, 100);
             p.windowDropped(30);
             p.windowDropped(50);
             p.windowDropped(95);
             p.windowRecognised(100);
         },
         101, 1, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TranscriptProgress progress;
        c.windows(progress);
        EXPECT_DOUBLE_EQ(progress.lagAt(c.now), c.lag);
        EXPECT_EQ(progress.skippedWithinMinute(c.now), c.skipped);
    }
}

TEST_F(LiveTabTest, TheTileSaysWhenItsTranscriptFallsBehindOrWindowsAreSkipped)
{
    recognizer->holding = true;
    auto tab = makeTab(storedSession(QStringLiteral("https://cdn.example/live/index.m3u8")));
    LiveTranscriptLag lag;
    lag.setTab(tab.get());
    QSignalSpy changes(&lag, &LiveTranscriptLag::changed);
    const double started = tab->sessionStartedAt();
    // A window ends at the given second: the clock is set first, then 80000 samples, 5 s of audio,
    // arrive. windowAt(5) therefore covers 0 to 5.
    const auto windowAt = [&](double streamSeconds) {
        clockSeconds = started + streamSeconds;
        tab->handleAudioChunk(std::vector<float>(80000));
    };

    // One window being recognised, 8 s after it began: in step.
    windowAt(5);
    clockSeconds = started + 8;
    tab->updateTranscriptProgress();
    EXPECT_FALSE(lag.shown());
    EXPECT_EQ(lag.text(), QString());

    // Three windows later, the first still held: one waits, two were skipped.
    windowAt(10);
    windowAt(15);
    windowAt(20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->skippedWindowCount() == 2; }, test::waitCeiling()));
    // Nothing has been recognised since second 0, so at 21 the line says 21 s.
    clockSeconds = started + 21;
    tab->updateTranscriptProgress();
    EXPECT_TRUE(lag.shown());
    EXPECT_EQ(lag.text(), QStringLiteral("Transcript 21 s behind · 2 windows skipped in the last minute"));
    EXPECT_GT(changes.count(), 0);

    // A quote of seconds not transcribed yet is what the line says for a while.
    tab->showUnreachedQuote(30);
    EXPECT_EQ(lag.text(), QStringLiteral("The transcript has not reached the last 30 s yet"));

    // Caught up, and the skips more than a minute old: the line goes.
    recognizer->holding = false;
    ASSERT_TRUE(recognisedAllWaiting(*tab));
    // The last skipped window ended at 20, so at 85 even that skip is 65 s old and no longer
    // counts.
    windowAt(85);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->pendingChunks() == 0; }, test::waitCeiling()));
    EXPECT_FALSE(lag.shown()) << qPrintable(lag.text());

    // Twelve seconds behind, nothing skipped.
    recognizer->holding = true;
    windowAt(90);
    // Recognised up to 85 and asked at 97 makes 12 s, enough for the line to speak, while the 8 s
    // above kept it silent.
    clockSeconds = started + 97;
    tab->updateTranscriptProgress();
    EXPECT_EQ(lag.text(), QStringLiteral("Transcript 12 s behind"));
    recognizer->releaseOne();
}

} // namespace
} // namespace quillora
