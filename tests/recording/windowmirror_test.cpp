/*
 * Tests how a WindowMirror turns picks, frames, lost windows and stops into its state, its
 * surface, its snapshot and the movie of its video writer. The size calculation is checked on its
 * own first, then the state with fake parts, and last the real picker and stream on X11. In the
 * fake setup a pick makes the mirror call a factory, which notes a shared SourceRecord in
 * `sources`; the test then sends frames or the loss of the window through that record. Answers and
 * frames reach the mirror as posted events, so a test drains the event queue before it checks
 * their effect.
 */
#include "recording/mirror/windowmirror.h"

#include "ai/awaittask.h"
#include "fakemirrorparts.h"
#include "helperwindow.h"
#include "movieframes.h"
#include "support/environmentoverride.h"
#include "support/testxserver.h"
#include "support/waitceiling.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace quillora {
namespace {

using test::FakePicker;
using test::FakeSource;
using test::SourceRecord;
using test::frameOf;

using MirrorState = WindowMirror::State;

// ---- the size of a stream -----------------------------------------------------------

TEST(WindowMirrorOutputSize, IsAtMost1920WideWithTheHeightInProportionAndEven)
{
    struct Case {
        QSize window;
        QSize stream;
    };
    // Only the width is limited, so 500 × 3000 passes unchanged. 2880 × 1800 is scaled by 1920 /
    // 2880 to 1920 × 1200. Odd sides go down to the even number below, 801 × 601 to 800 × 600, but
    // never under 2, so 1 × 1 becomes 2 × 2.
    const Case cases[] = {
        {{1280, 720}, {1280, 720}},   {{801, 601}, {800, 600}},   {{2560, 1440}, {1920, 1080}},
        {{3200, 1800}, {1920, 1080}}, {{2880, 1800}, {1920, 1200}}, {{3000, 1000}, {1920, 640}},
        {{500, 3000}, {500, 3000}},   {{1, 1}, {2, 2}},           {{3, 5}, {2, 4}},
        {{1921, 1081}, {1920, 1080}}, // 1920 / 1921 × 1081 = 1080.4…: divided first, then truncated
    };
    for (const Case &c : cases) {
        // EXPECT_EQ lets the loop go on, so the trace is what tells which window size failed.
        SCOPED_TRACE(QStringLiteral("%1 × %2").arg(c.window.width()).arg(c.window.height()).toStdString());
        EXPECT_EQ(WindowMirror::outputSize(c.window), c.stream);
    }
}

// ---- the state, with a picker and frame sources the test drives ----------------------

void drainPosts() { QCoreApplication::processEvents(); }

// A mirror over the fake picker and sources; each source the mirror makes is noted.
class WindowMirrorTest : public ::testing::Test {
protected:
    WindowMirrorTest()
    {
        // The raw pointer has to be taken before the move below, which leaves `fake` empty.
        auto fake = std::make_unique<FakePicker>();
        picker = fake.get();
        // The factory keeps `this` and runs at later picks, so it needs the fixture's `sources`
        // and `nextStartFailure` to be alive whenever the mirror makes a source.
        mirror = std::make_unique<WindowMirror>(WindowMirror::Parts{
            std::move(fake), [this](const WindowTarget &target) -> std::unique_ptr<WindowFrameSource> {
                // Shared by the fake source and the test's list, so a test can still read
                // `stopped` or `destroyed`, or deliver a late frame, once the mirror has let the
                // source go.
                auto record = std::make_shared<SourceRecord>();
                record->windowId = target.windowId;
                sources.push_back(record);
                // The exchange hands a planned failure to this one source and clears it, so the
                // next pick starts normally again.
                return std::make_unique<FakeSource>(record, std::exchange(nextStartFailure, std::nullopt));
            }});
    }
    // Runs before the members are destroyed, so posts that are still queued are handled while the
    // mirror and the records exist.
    ~WindowMirrorTest() override { drainPosts(); }

    // Picks the window through the picker, as the person does.
    void pickThrough(std::uint32_t id, QSize size)
    {
        // The order matters: the picker is opened, then answers, and only the drain lets the
        // mirror act on the answer and make its source.
        mirror->pickWindow();
        picker->pick(id, size);
        drainPosts();
    }
    // Delivers through the record rather than the mirror, so it also works for a source that was
    // stopped, which is how the tests send late frames.
    void deliver(const SourceRecord &source, const MirrorFrame &frame)
    {
        source.deliver(frame);
        drainPosts();
    }

    // Not owned: the picker was moved into the mirror's parts, so this must not be used once the
    // mirror is reset.
    FakePicker *picker = nullptr;
    // In the order the mirror made them: `sources[0]` belongs to the first window picked,
    // `sources[1]` to the second.
    std::vector<std::shared_ptr<SourceRecord>> sources;
    // The reason the next source gives for not starting; empty lets it start.
    std::optional<QString> nextStartFailure;
    // Declared last and so destroyed first, while the members its factory refers to still exist.
    std::unique_ptr<WindowMirror> mirror;
};

TEST_F(WindowMirrorTest, StartsIdleWithAFullHdStreamSize)
{
    EXPECT_EQ(mirror->state(), MirrorState::idle);
    EXPECT_EQ(mirror->streamSize(), QSize(1920, 1080));
    EXPECT_TRUE(mirror->surface().isNull());
    EXPECT_FALSE(mirror->snapshot());
}

TEST_F(WindowMirrorTest, APickedWindowIsMirroredWithTheStreamsSettings)
{
    pickThrough(42, QSize(2560, 1440));

    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0]->windowId, 42u);
    const StreamSettings &settings = sources[0]->settings;
    EXPECT_EQ(settings.size, QSize(1920, 1080));
    // A whole-number division: 1'000'000'000 / 15 gives 66'666'666 ns.
    EXPECT_EQ(settings.minimumFrameInterval, std::chrono::nanoseconds(1'000'000'000 / 15));
    EXPECT_EQ(settings.queueDepth, 5);
    EXPECT_FALSE(settings.showsCursor);
    EXPECT_EQ(mirror->state(), MirrorState::mirroring);
    EXPECT_EQ(mirror->streamSize(), QSize(1920, 1080));
}

TEST_F(WindowMirrorTest, ACancelEndsPickingFromIdleOrFromAFailure)
{
    // Both passes use the same mirror: the first leaves it idle, and the second brings it to
    // failed before picking again.
    for (const bool fromFailure : {false, true}) {
        SCOPED_TRACE(fromFailure ? "from failed" : "from idle");
        if (fromFailure) {
            mirror->pickWindow();
            picker->fail(QStringLiteral("The picker broke."));
            drainPosts();
            ASSERT_EQ(mirror->state(), MirrorState::failed);
            EXPECT_EQ(mirror->failureText(), QStringLiteral("The picker broke."));
        }
        mirror->pickWindow();
        EXPECT_EQ(mirror->state(), MirrorState::picking);
        picker->cancel();
        drainPosts();
        EXPECT_EQ(mirror->state(), MirrorState::idle);
        // In the second pass this shows that the earlier failure's text went away with the cancel.
        EXPECT_TRUE(mirror->failureText().isEmpty());
    }
}

TEST_F(WindowMirrorTest, PickingAgainKeepsTheStreamUntilAWindowIsPickedAndACancelLeavesItRunning)
{
    pickThrough(1, QSize(800, 600));
    deliver(*sources[0], frameOf(Qt::red, QSize(800, 600)));

    // WHEN the picker is shown again and cancelled
    mirror->pickWindow();
    EXPECT_EQ(mirror->state(), MirrorState::picking);
    deliver(*sources[0], frameOf(Qt::green, QSize(800, 600)));
    EXPECT_EQ(mirror->surface().pixelColor(0, 0), QColor(Qt::green)) << "still delivering while picking";
    picker->cancel();
    drainPosts();

    // THEN the first stream runs on, and is shown
    EXPECT_EQ(mirror->state(), MirrorState::idle);
    // Idle here does not mean that no stream runs: after a cancel the earlier source is still live
    // and its frames are still shown.
    EXPECT_FALSE(sources[0]->stopped);
    deliver(*sources[0], frameOf(Qt::blue, QSize(800, 600)));
    EXPECT_EQ(mirror->surface().pixelColor(0, 0), QColor(Qt::blue));
}

TEST_F(WindowMirrorTest, ASecondWindowStopsTheFirstAndItsLastFrameStaysUntilTheSecondsFirst)
{
    pickThrough(1, QSize(800, 600));
    deliver(*sources[0], frameOf(Qt::red, QSize(800, 600)));

    pickThrough(2, QSize(640, 480));

    ASSERT_EQ(sources.size(), 2u);
    EXPECT_TRUE(sources[0]->stopped);
    // The size changes with the pick, before the second window has sent a frame, so for a while it
    // differs from that of the picture still shown.
    EXPECT_EQ(mirror->streamSize(), QSize(640, 480));
    EXPECT_EQ(mirror->surface().pixelColor(0, 0), QColor(Qt::red)) << "the first window's last frame";
    // A frame of the first stream still on its way is refused.
    deliver(*sources[0], frameOf(Qt::yellow, QSize(800, 600)));
    EXPECT_EQ(mirror->surface().pixelColor(0, 0), QColor(Qt::red));
    deliver(*sources[1], frameOf(Qt::blue, QSize(640, 480)));
    EXPECT_EQ(mirror->surface().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(mirror->snapshot()->size(), QSize(640, 480));
}

TEST_F(WindowMirrorTest, AStreamThatCannotStartFailsWithWhyAndKeepsTheEarlierOneHeld)
{
    pickThrough(1, QSize(800, 600));
    deliver(*sources[0], frameOf(Qt::red, QSize(800, 600)));

    // Set only after the first pick, as the first source would otherwise take the failure.
    nextStartFailure = QStringLiteral("the window has closed");
    pickThrough(2, QSize(640, 480));

    EXPECT_EQ(mirror->state(), MirrorState::failed);
    EXPECT_EQ(mirror->failureText(), QStringLiteral("Couldn't show that window: the window has closed"));
    EXPECT_FALSE(sources[0]->destroyed) << "the earlier source stays referenced";
    // A source that failed to start isn't kept; its record stays readable through `sources`.
    EXPECT_TRUE(sources[1]->destroyed);
    EXPECT_EQ(mirror->surface().pixelColor(0, 0), QColor(Qt::red));
}

TEST_F(WindowMirrorTest, AnIncompleteFrameChangesNeitherTheViewNorTheSnapshotNorTheMovie)
{
    // GIVEN a mirrored window whose movie is being recorded
    pickThrough(1, QSize(640, 360));
    QTemporaryDir folder;
    const QString movie = folder.filePath(QStringLiteral("session-video.mov"));
    ASSERT_TRUE(mirror->videoWriter().startRecording(movie, 640, 360).ok());

    // WHEN the only frames are incomplete
    deliver(*sources[0], frameOf(Qt::red, QSize(640, 360), 1'000'000'000, false));
    // The last value is true here, unlike the frame above, so the missing image alone has to be
    // reason enough to refuse it.
    deliver(*sources[0], MirrorFrame{QImage(), 1'100'000'000, true}); // no picture at all

    // THEN nothing shows, nothing is kept and no movie was begun
    EXPECT_TRUE(mirror->surface().isNull());
    EXPECT_FALSE(mirror->snapshot());
    // A finish gives nothing when no frame was written, so this shows that neither frame reached
    // the writer.
    EXPECT_FALSE(test::awaitTask(mirror->videoWriter().finishRecording()));
}

TEST_F(WindowMirrorTest, FramesGoToTheViewTheSnapshotAndTheMovie)
{
    pickThrough(1, QSize(640, 360));
    QTemporaryDir folder;
    const QString movie = folder.filePath(QStringLiteral("session-video.mov"));
    ASSERT_TRUE(mirror->videoWriter().startRecording(movie, 640, 360).ok());

    const MirrorFrame numbered = test::numberedFrame(9, QSize(640, 360), 2'000'000'000);
    deliver(*sources[0], numbered);

    // `constBits` doesn't detach a shared QImage, so equal addresses mean that both images use the
    // same pixel memory.
    EXPECT_EQ(mirror->surface().constBits(), numbered.image.constBits()) << "shown as it came, not copied";
    const std::optional<QImage> snapshot = mirror->snapshot();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(*snapshot, numbered.image);
    EXPECT_NE(snapshot->constBits(), numbered.image.constBits()) << "a snapshot is a copy of its own";
    const auto recorded = test::awaitTask(mirror->videoWriter().finishRecording());
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->firstHostTime, 2'000'000'000u);
    EXPECT_EQ(test::pictureNumber(test::decodeMovieFrames(movie).value(0)), 9);
}

// The mirrored window closes while its movie is recorded (a meeting program that
// closes its window for a breakout room): nothing of it is shown or kept for a
// screenshot, and the window that opens again is picked into the same movie.
TEST_F(WindowMirrorTest, AWindowThatGoesIsNoLongerShownAndTheNextPickedGoesIntoTheSameMovie)
{
    pickThrough(1, QSize(640, 360));
    QTemporaryDir folder;
    const QString movie = folder.filePath(QStringLiteral("session-video.mov"));
    ASSERT_TRUE(mirror->videoWriter().startRecording(movie, 640, 360).ok());
    // The frames run from 100 s to 100 + 14 / 15 s, so the window goes at 101 s, after the last of
    // them.
    for (int i = 0; i < 15; ++i)
        deliver(*sources[0], test::numberedFrame(i, QSize(640, 360), hostTimeForSeconds(100 + i / 15.0)));

    // WHEN the window goes
    sources[0]->gone(hostTimeForSeconds(101));
    drainPosts();

    // THEN its last picture is neither shown nor kept
    EXPECT_EQ(mirror->state(), MirrorState::closed);
    EXPECT_TRUE(sources[0]->stopped);
    EXPECT_TRUE(mirror->surface().isNull());
    EXPECT_FALSE(mirror->snapshot());
    deliver(*sources[0], test::numberedFrame(99, QSize(640, 360), hostTimeForSeconds(101.5)));
    EXPECT_TRUE(mirror->surface().isNull()) << "a frame still on its way is refused";

    // WHEN the window of the same program opens again, larger, and is picked
    pickThrough(2, QSize(1280, 720));

    // THEN it is streamed at the movie's size into the same movie
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(mirror->state(), MirrorState::mirroring);
    // The running recording sets the size: without one, a 1280 × 720 window is streamed at its own
    // size, as the next test shows.
    EXPECT_EQ(sources[1]->settings.size, QSize(640, 360));
    EXPECT_EQ(mirror->streamSize(), QSize(640, 360));
    for (int i = 0; i < 15; ++i)
        deliver(*sources[1], test::numberedFrame(20 + i, QSize(640, 360), hostTimeForSeconds(103 + i / 15.0)));
    EXPECT_EQ(mirror->snapshot()->size(), QSize(640, 360));
    const auto recorded = test::awaitTask(mirror->videoWriter().finishRecording());
    ASSERT_TRUE(recorded);
    EXPECT_TRUE(recorded->windowWentAway);
    // The first run counts from 100 s to the loss at 101 s, the second from its first frame at 103
    // s to its last, 14 / 15 s later. The 2 s without a window are left out, which gives about
    // 1.93 s.
    EXPECT_NEAR(recorded->pictureSeconds, 1.0 + 14 / 15.0, 0.01);
    QList<int> numbers;
    for (const QImage &frame : test::decodeMovieFrames(movie))
        numbers.append(test::pictureNumber(frame));
    ASSERT_EQ(numbers.size(), 31) << "15 of each window and the black one between";
    // Indexes 0 to 14 are the first window's frames, 15 is the black one, and 16 to 30 are the
    // second window's, numbered 20 to 34.
    EXPECT_EQ(numbers[14], 14);
    EXPECT_EQ(numbers[16], 20);
    EXPECT_EQ(numbers.back(), 34);
}

TEST_F(WindowMirrorTest, AWindowThatGoesWhileNothingIsRecordedCanBePickedAgainAtItsOwnSize)
{
    pickThrough(1, QSize(640, 360));
    deliver(*sources[0], frameOf(Qt::red, QSize(640, 360)));
    sources[0]->gone(hostTimeNow());
    drainPosts();
    ASSERT_EQ(mirror->state(), MirrorState::closed);

    pickThrough(2, QSize(1280, 720));

    // The same loss as above but with no recording, so there is no movie size to keep to.
    EXPECT_EQ(sources[1]->settings.size, QSize(1280, 720));
    EXPECT_EQ(mirror->state(), MirrorState::mirroring);
}

TEST_F(WindowMirrorTest, StopEndsEverythingAndAFrameAfterItChangesNothing)
{
    pickThrough(1, QSize(640, 360));
    deliver(*sources[0], frameOf(Qt::red, QSize(640, 360)));
    // A frame whose post to the GUI thread is still queued when the mirror stops.
    sources[0]->deliver(frameOf(Qt::green, QSize(640, 360)));

    mirror->stop();
    // Handles the green frame only now, after the stop, so the mirror itself has to refuse it.
    drainPosts();

    EXPECT_EQ(mirror->state(), MirrorState::idle);
    EXPECT_TRUE(sources[0]->stopped);
    EXPECT_FALSE(picker->isShown());
    EXPECT_TRUE(mirror->surface().isNull());
    EXPECT_FALSE(mirror->snapshot());
    EXPECT_EQ(mirror->streamSize(), QSize(640, 360)) << "a stop leaves the size";

    // WHEN the ended stream delivers once more
    deliver(*sources[0], frameOf(Qt::blue, QSize(640, 360)));
    EXPECT_TRUE(mirror->surface().isNull());
    EXPECT_FALSE(mirror->snapshot());

    // AND a second stop is harmless
    mirror->stop();
    EXPECT_EQ(mirror->state(), MirrorState::idle);
}

TEST_F(WindowMirrorTest, AnAnswerAfterTheMirrorIsGoneDoesNothing)
{
    mirror->pickWindow();
    picker->pick(1, QSize(640, 360));
    // The picker goes with the mirror, so `picker` is not touched from here on.
    mirror.reset(); // before the posted answer is handled

    drainPosts();
    // An empty list shows that the late answer never reached the factory.
    EXPECT_TRUE(sources.empty());
}

// ---- the real picker and window frames, on an X server of the test's own --------------

TEST(WindowMirrorOnX11, WithoutAnX11SessionPickingFailsWithWhy)
{
    // Has to be in place before the pick, and names a display on which the test expects no X
    // server.
    const test::EnvironmentOverride noDisplay("DISPLAY", ":65000");
    WindowMirror mirror;

    mirror.pickWindow();
    drainPosts();

    EXPECT_EQ(mirror.state(), MirrorState::failed);
    EXPECT_TRUE(mirror.failureText().startsWith(QStringLiteral("Quillora can't show other windows")));
}

TEST(WindowMirrorOnX11, MirrorsAnotherProgramsWindowIntoTheViewTheSnapshotAndTheMovie)
{
    // Declared first, so the server is up before the helper window and the mirror are made, and
    // outlives both.
    test::TestXServer server;
    ASSERT_TRUE(server.isRunning());
    // The odd size makes the real stream follow the even-size rule too: 801 × 601 is streamed at
    // 800 × 600.
    test::HelperWindow meeting(QStringLiteral("Weekly sync"), QColor(0x2d8cff), QSize(801, 601));
    WindowMirror mirror;
    QTemporaryDir folder;
    const QString movie = folder.filePath(QStringLiteral("session-video.mov"));

    // WHEN the person picks the meeting's window in the picker
    mirror.pickWindow();
    ASSERT_TRUE(mirror.pickerModel() && mirror.pickerModel()->isShown());
    // The helper's window is the only one listed, which makes row 0 below the right one to pick.
    ASSERT_EQ(mirror.pickerModel()->rowCount(), 1);
    mirror.pickerModel()->pick(0);
    // With real parts a single drain may not be enough, so the event loop runs until the state is
    // reached or the time is up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return mirror.state() == MirrorState::mirroring; }, test::waitCeiling()));
    // Started only once the mirror is mirroring, because the movie takes its size from the stream.
    ASSERT_TRUE(mirror.videoWriter().startRecording(movie, mirror.streamSize().width(), mirror.streamSize().height()));

    // THEN its frames are shown, kept and recorded, at the stream's size
    EXPECT_EQ(mirror.streamSize(), QSize(800, 600));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !mirror.surface().isNull(); }, test::waitCeiling()));
    const std::optional<QImage> snapshot = mirror.snapshot();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->size(), QSize(800, 600));
    EXPECT_EQ(snapshot->pixelColor(400, 300), QColor(0x2d8cff));
    // Keeps the event loop running a little longer, so that frames can still reach the movie
    // before the stop.
    QTest::qWait(300);
    // Ends the stream but not the recording, which is finished separately below and still gives
    // its movie.
    mirror.stop();
    const auto recorded = test::awaitTask(mirror.videoWriter().finishRecording());
    ASSERT_TRUE(recorded);
    const QImage first = test::decodeMovieFrames(movie).value(0);
    ASSERT_FALSE(first.isNull());
    const QColor shown = first.pixelColor(400, 300);
    // The snapshot had to match the colour exactly, but the movie has been through lossy H.264
    // coding, so each channel may be off by up to 6.
    EXPECT_NEAR(shown.red(), 0x2d, 6);
    EXPECT_NEAR(shown.green(), 0x8c, 6);
    EXPECT_NEAR(shown.blue(), 0xff, 6);
}

} // namespace
} // namespace quillora
