/*
 * Runs an X11WindowFrameSource against helper windows on a private X server and checks the size,
 * colours and times of the frames it delivers. Most tests hand the source the two handlers of a
 * ReceivedFrames, which stores what arrives behind a mutex, and then poll that store from the
 * test's thread with a time limit. Colours serve as markers: a helper painted in a new colour
 * shows that a frame was read after the change. Handlers point to locals of the test, so stop()
 * comes before those go out of scope.
 */
#include "recording/x11/x11windowframesource.h"

#include "helperwindow.h"
#include "support/testxserver.h"
#include "support/waitceiling.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <mutex>

namespace quillora {
namespace {

using namespace std::chrono_literals;
using test::HelperWindow;

// What a source delivered, kept as copies so no frame holds the source's buffers.
class ReceivedFrames {
public:
    // copy() is a deep copy. Assigning the QImage would share its pixels and keep the source's
    // buffer in use, and five frames held that way are enough to stop delivery. The handler keeps
    // a pointer to this object, which therefore must not be moved or destroyed while the source
    // runs.
    FrameHandler handler()
    {
        return [this](const MirrorFrame &frame) {
            const std::lock_guard lock(m_lock);
            m_frames.append({frame.image.copy(), frame.captureTime});
        };
    }
    qsizetype count() const
    {
        const std::lock_guard lock(m_lock);
        return m_frames.size();
    }
    // Returns a value, so the caller can look at the pixels after the lock is released while new
    // frames are appended. Before the first frame it is nullopt.
    std::optional<MirrorFrame> last() const
    {
        const std::lock_guard lock(m_lock);
        return m_frames.isEmpty() ? std::nullopt : std::optional(m_frames.last());
    }
    QList<MirrorFrame> all() const
    {
        const std::lock_guard lock(m_lock);
        return m_frames;
    }
    // Times are appended and not kept as a flag, so a window reported gone twice shows as two
    // entries.
    GoneHandler goneHandler()
    {
        return [this](HostTime at) {
            const std::lock_guard lock(m_lock);
            m_goneAt.append(at);
        };
    }
    // The times the source said the window was gone at.
    QList<HostTime> goneAt() const
    {
        const std::lock_guard lock(m_lock);
        return m_goneAt;
    }
    // Waits until a frame comes whose centre has `colour`.
    bool waitForCentre(QColor colour) const
    {
        // Looks at the newest frame at each poll, and no frame yet counts as not yet. For a 400 ×
        // 300 frame the centre is (199, 149), as QRect rounds down.
        return QTest::qWaitFor(
            [&] {
                const std::optional<MirrorFrame> frame = last();
                return frame && frame->image.pixelColor(frame->image.rect().center()) == colour;
            },
            test::waitCeiling());
    }

private:
    // Guards both lists; mutable so that the const readers can take it too.
    mutable std::mutex m_lock;
    QList<MirrorFrame> m_frames;
    QList<HostTime> m_goneAt;
};

// The size is that of the delivered frames, not of the window: a window of another shape is fitted
// into it.
StreamSettings settingsOf(QSize size) { return StreamSettings{size}; }

// An X server of the test's own with one helper window on it.
class X11WindowFrameSourceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.isRunning()); }

    // Built before the test's body and destroyed after it, so the helper windows live and die
    // while the server runs.
    test::TestXServer server;
};

TEST_F(X11WindowFrameSourceTest, GivesTheWindowsPixelsAtMostFifteenTimesASecond)
{
    HelperWindow window(QStringLiteral("Meeting"), Qt::red, QSize(640, 360));
    X11WindowFrameSource source(window.id());
    ReceivedFrames received;

    QElapsedTimer running;
    running.start();
    ASSERT_TRUE(source.start(settingsOf(QSize(640, 360)), received.handler(), received.goneHandler()).ok());
    // Two seconds are enough to see the rate, and five frames make sure there is something to
    // measure. On a slow machine the run gets longer, which is why the limit is worked out from
    // the time really taken.
    EXPECT_TRUE(QTest::qWaitFor([&] { return running.elapsed() >= 2000 && received.count() >= 5; }, test::waitCeiling()))
        << "a busy machine still gives a few";
    source.stop();
    // Read after stop(), so the time covers every moment a frame could have come. Read earlier, it
    // could make the limit too low.
    const qint64 ranMs = running.elapsed();

    const QList<MirrorFrame> frames = received.all();
    // For 2000 ms the limit is 2000 × 15 / 1000 + 1 = 31; the extra one is the frame at the very
    // start.
    EXPECT_LE(frames.size(), ranMs * 15 / 1000 + 1) << "in " << ranMs << " ms";
    for (const MirrorFrame &frame : frames) {
        EXPECT_EQ(frame.image.size(), QSize(640, 360));
        // Two points near opposite corners, so a picture that is shifted or partly filled is
        // noticed.
        EXPECT_EQ(frame.image.pixelColor(10, 10), QColor(Qt::red));
        EXPECT_EQ(frame.image.pixelColor(630, 350), QColor(Qt::red));
    }
    // A fifteenth of a second is 66'666'666 ns; with 1'000'000 ns of tolerance, two frames must be
    // at least 65'666'666 ns apart. The loop starts at 1 because each frame is compared with the
    // one before it.
    for (qsizetype i = 1; i < frames.size(); ++i)
        EXPECT_GE(frames[i].captureTime - frames[i - 1].captureTime, HostTime(1'000'000'000 / 15) - 1'000'000);
    // Once stopped, nothing more comes.
    const qsizetype stopped = received.count();
    // About three frame intervals, long enough for a source still running to give itself away.
    QTest::qWait(200);
    EXPECT_EQ(received.count(), stopped);
}

TEST_F(X11WindowFrameSourceTest, FollowsTheWindowsColourAndShowsItsOwnPixelsWhenCovered)
{
    HelperWindow window(QStringLiteral("Meeting"), Qt::red, QSize(400, 300));
    X11WindowFrameSource source(window.id());
    ReceivedFrames received;
    ASSERT_TRUE(source.start(settingsOf(QSize(400, 300)), received.handler(), received.goneHandler()).ok());
    ASSERT_TRUE(received.waitForCentre(Qt::red));

    window.setColour(Qt::blue);
    EXPECT_TRUE(received.waitForCentre(Qt::blue));

    // Another window on top of it, at the same place.
    HelperWindow cover(QStringLiteral("On top"), Qt::yellow, QSize(400, 300));
    const qsizetype before = received.count();
    // Five more frames and not one, so that the last was read with the cover in place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() >= before + 5; }, test::waitCeiling()));
    // Yellow here would mean that the screen was read at that place and not the window itself.
    EXPECT_EQ(received.last()->image.pixelColor(200, 150), QColor(Qt::blue));
    source.stop();
}

TEST_F(X11WindowFrameSourceTest, AnUnmappedWindowGivesNoFramesUntilItIsMappedAgainAndADestroyedOneNone)
{
    HelperWindow window(QStringLiteral("Meeting"), Qt::green, QSize(320, 240));
    X11WindowFrameSource source(window.id());
    ReceivedFrames received;
    ASSERT_TRUE(source.start(settingsOf(QSize(320, 240)), received.handler(), received.goneHandler()).ok());
    ASSERT_TRUE(received.waitForCentre(Qt::green));

    // WHEN it is unmapped (minimised)
    window.unmap();
    QTest::qWait(300); // a frame read just before may still come
    const qsizetype unmapped = received.count();
    // About ten frame intervals, in which a mapped window would have given several frames.
    QTest::qWait(700);
    EXPECT_EQ(received.count(), unmapped);

    // WHEN it is mapped again, in another colour
    window.setColour(Qt::magenta);
    window.map();
    // The frames from before the unmapping are green, so magenta can come from a new one alone.
    EXPECT_TRUE(received.waitForCentre(Qt::magenta));

    EXPECT_TRUE(received.goneAt().isEmpty()) << "a window out of sight has not gone";

    // WHEN it is destroyed
    const HostTime beforeDestroy = hostTimeNow();
    window.destroy();
    // THEN it is said to be gone, once, at about that time, and gives no more frames
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.goneAt().isEmpty(); }, test::waitCeiling()));
    const qsizetype destroyed = received.count();
    const HostTime goneAt = received.goneAt().front();
    // beforeDestroy was taken before the window was told to go, which makes it the earliest time
    // the source can rightly report.
    EXPECT_GE(goneAt, beforeDestroy);
    if (!received.all().isEmpty())
        EXPECT_GE(goneAt, received.last()->captureTime) << "after its last frame";
    QTest::qWait(700);
    EXPECT_EQ(received.count(), destroyed);
    // Checked after the wait, so a source that repeated its report at later ticks would be caught.
    EXPECT_EQ(received.goneAt().size(), 1);
    source.stop();
}

TEST_F(X11WindowFrameSourceTest, AResizedWindowIsReadAtItsNewSize)
{
    HelperWindow window(QStringLiteral("Meeting"), Qt::red, QSize(320, 240));
    X11WindowFrameSource source(window.id());
    ReceivedFrames received;
    ASSERT_TRUE(source.start(settingsOf(QSize(320, 240)), received.handler(), received.goneHandler()).ok());
    ASSERT_TRUE(received.waitForCentre(Qt::red));

    // Twice as wide: it now fills half the height, between black bars.
    window.resize(QSize(640, 240));
    // 640 × 240 fitted into 320 × 240 is 320 × 120, with bars of 60 pixels. Row 20 lies in the
    // upper bar but was red before the resize, so black there means the new size has been read.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return received.last()->image.pixelColor(160, 20) == QColor(Qt::black); }, test::waitCeiling()));
    const QImage frame = received.last()->image;
    EXPECT_EQ(frame.size(), QSize(320, 240));
    EXPECT_EQ(frame.pixelColor(160, 120), QColor(Qt::red));
    EXPECT_EQ(frame.pixelColor(160, 225), QColor(Qt::black));
    source.stop();
}

TEST_F(X11WindowFrameSourceTest, AWiderWindowKeepsItsShapeInsideBlackBars)
{
    // 2400 × 600 fitted into 1920 × 1080 is 1920 × 480, 300 pixels of black above and below.
    HelperWindow window(QStringLiteral("Wide"), Qt::green, QSize(2400, 600));
    X11WindowFrameSource source(window.id());
    ReceivedFrames received;
    ASSERT_TRUE(source.start(settingsOf(QSize(1920, 1080)), received.handler(), received.goneHandler()).ok());
    ASSERT_TRUE(received.waitForCentre(Qt::green));
    source.stop();

    const QImage frame = received.last()->image;
    EXPECT_EQ(frame.size(), QSize(1920, 1080));
    struct Row {
        int y;
        QColor colour;
    };
    // The green runs from row 300 to row 779. The rows tested lie about five pixels to either side
    // of its edges, so rounding at the edge itself does not matter, and the columns 5 and 1915
    // show that it spans the full width.
    for (const Row &row : {Row{5, Qt::black}, Row{295, Qt::black}, Row{305, Qt::green}, Row{775, Qt::green},
                           Row{785, Qt::black}, Row{1075, Qt::black}}) {
        SCOPED_TRACE(row.y);
        EXPECT_EQ(frame.pixelColor(5, row.y), row.colour);
        EXPECT_EQ(frame.pixelColor(1915, row.y), row.colour);
    }
}

TEST_F(X11WindowFrameSourceTest, WhileEveryFrameIsHeldTicksAreSkipped)
{
    HelperWindow window(QStringLiteral("Meeting"), Qt::red, QSize(160, 120));
    X11WindowFrameSource source(window.id());
    std::mutex lock;
    QList<MirrorFrame> held; // the frames themselves, holding their buffers
    ASSERT_TRUE(source.start(settingsOf(QSize(160, 120)), [&](const MirrorFrame &frame) {
                          const std::lock_guard guard(lock);
                          // Appending a frame shares its image without copying the pixels, so the
                          // buffer stays taken until the list lets go of it.
                          held.append(frame);
                      }, [](HostTime) {}).ok());
    const auto heldCount = [&] {
        const std::lock_guard guard(lock);
        return held.size();
    };

    ASSERT_TRUE(QTest::qWaitFor([&] { return heldCount() >= 5; }, test::waitCeiling()));
    // About seven frame intervals in which the source has no free buffer and must drop the frame
    // without waiting or overwriting one that is held.
    QTest::qWait(500);
    EXPECT_EQ(heldCount(), 5) << "five buffers, all held";

    {
        const std::lock_guard guard(lock);
        // Letting go of the frames frees their buffers. The count starts again from zero, so the
        // three awaited next are new ones.
        held.clear();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return heldCount() >= 3; }, test::waitCeiling()));
    source.stop();
}

TEST_F(X11WindowFrameSourceTest, AWindowThatHasGoneCannotBeStarted)
{
    HelperWindow window(QStringLiteral("Meeting"), Qt::red, QSize(160, 120));
    const std::uint32_t id = window.id();
    window.destroy();
    X11WindowFrameSource source(id);

    // Constructing a source for a dead id does not report anything; the failure comes out of
    // start(), as an error text.
    const auto started = source.start(settingsOf(QSize(160, 120)), [](const MirrorFrame &) {}, [](HostTime) {});

    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error(), QStringLiteral("the window has closed"));
}

TEST(X11WindowFrameSourceWithoutSharedMemory, ReadsTheWindowOverTheSocket)
{
    // Starts the server with its shared memory extension turned off, so the pixels have to come
    // through the connection. The fixture's server takes no arguments, which is why this test
    // stands apart from it.
    test::TestXServer server({QStringLiteral("-extension"), QStringLiteral("MIT-SHM")});
    ASSERT_TRUE(server.isRunning());
    HelperWindow window(QStringLiteral("Meeting"), Qt::cyan, QSize(300, 200));
    X11WindowFrameSource source(window.id());
    ReceivedFrames received;

    ASSERT_TRUE(source.start(settingsOf(QSize(300, 200)), received.handler(), received.goneHandler()).ok());

    EXPECT_TRUE(received.waitForCentre(Qt::cyan));
    source.stop();
}

} // namespace
} // namespace quillora
