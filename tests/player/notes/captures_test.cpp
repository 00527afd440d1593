/*
 * Drives the player model's capture, timeline and delete calls against a fake capture service and
 * a web player bridge whose snapshot the test releases by hand. Gates in the fake hold work back,
 * so a test can look at the busy flags and move the playback time while a capture is under way.
 * After a gate opens or a snapshot is delivered, drainEvents() must run before results are
 * checked. The fake records its requests, and the database shows which rows were really stored or
 * removed.
 */
#include "player/fakecaptureservice.h"
#include "player/playerfixture.h"

#include <QSignalSpy>

namespace quillora {
namespace {

// The web player's bridge with a snapshot that arrives when the test hands it over.
class HeldSnapshotCoordinator final : public YouTubePlayerCoordinator {
public:
    bool hasWebView() const override { return true; }
    void runScript(const QString &) override {}
    void setVolume(float) override {}
    // Only keeps the callback; the capture stays unfinished until deliver() is called.
    void captureSnapshot(std::function<void(QImage)> done) override { pending = std::move(done); }

    // Needs a capture in progress, because calling an empty std::function throws. The callback is
    // moved out and the member cleared before the call, so a new capture started from inside the
    // callback would not be wiped afterwards.
    void deliver(QImage image)
    {
        auto done = std::move(pending);
        pending = nullptr;
        done(std::move(image));
    }

    std::function<void(QImage)> pending;
};

// A player model over a fake capture service that stores plain rows.
class CapturesTest : public test::PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        auto fake = std::make_unique<test::FakeCaptureService>(*db);
        // Taken before the move, which leaves `fake` null. The pointer does not own the service
        // and serves only to set up and inspect it.
        captures = fake.get();
        nextCaptureService = std::move(fake);
        model = makeModel();
    }

    // A local file, open, with its length known.
    void openClip(double durationSeconds)
    {
        clipPath = makeFile(QStringLiteral("clip.mp4"));
        model->openLocalFile(QUrl::fromLocalFile(clipPath));
        // Finishes the newest length read, the one this opening has just asked for, so the helper
        // can be called several times in one test.
        durations.finish(durations.reads.size() - 1, durationSeconds);
        drainEvents();
    }

    void openWebVideo()
    {
        model->openYouTubeVideo(QStringLiteral("dQw4w9WgXcQ"));
        model->setYoutubeCoordinator(&coordinator);
    }

    // Writes straight to the database, and needs an open video for its id. The model does not list
    // the row until loadCapturedFrames() runs.
    void addCapture(const QString &id, double at)
    {
        ASSERT_TRUE(db->insertCapturedFrame(CapturedFrame{id, model->currentVideo()->id, at, "/captures/" + id + ".png",
                                                          std::nullopt, std::nullopt, 1})
                        .ok());
    }

    // Reads the model's list, not the database, so a test can tell the two apart.
    QStringList listedIds() const
    {
        QStringList ids;
        for (const CapturedFrame &frame : model->capturedFrames())
            ids.append(frame.id);
        return ids;
    }

    test::FakeCaptureService *captures = nullptr;
    HeldSnapshotCoordinator coordinator;
    QString clipPath;
};

TEST_F(CapturesTest, WithNothingOpenNothingIsCapturedAndNoFlagRises)
{
    // Counting change signals also catches a flag that rises and falls again, which a look at its
    // final value would miss.
    QSignalSpy capturing(model.get(), &PlayerViewModel::isCapturingChanged);
    QSignalSpy generating(model.get(), &PlayerViewModel::isGeneratingTimelineChanged);
    model->captureFrame();
    model->generateVisualTimeline();
    drainEvents();
    EXPECT_EQ(capturing.count(), 0);
    EXPECT_EQ(generating.count(), 0);
    EXPECT_TRUE(captures->imageRequests.empty());
    EXPECT_TRUE(captures->intervals.empty());
}

TEST_F(CapturesTest, ALocalCaptureTakesTheTimeBeforeTheImage)
{
    openClip(120);
    model->setCurrentTime(12);
    // The gate has to be in place before captureFrame(), or the frame could be finished before the
    // time moves on.
    captures->imageGate = std::make_shared<test::Gate>();
    model->captureFrame();
    EXPECT_TRUE(model->isCapturing());
    // Playback goes on while the frame is made.
    model->setCurrentTime(20);
    captures->imageGate->open();
    drainEvents();

    ASSERT_EQ(captures->imageRequests.size(), 1u);
    // The time is 12, as it was when the capture began, although playback had reached 20 by the
    // time the image was made. The stored row must carry the same 12 as the requested frame.
    EXPECT_EQ(captures->imageRequests[0], std::make_pair(clipPath, 12.0));
    ASSERT_EQ(captures->captures.size(), 1u);
    EXPECT_EQ(captures->captures[0].seconds, 12);
    EXPECT_TRUE(captures->captures[0].useAI);
    EXPECT_EQ(listedIds(), QStringList({"capture-1"}));
    EXPECT_FALSE(model->isCapturing());
}

TEST_F(CapturesTest, ALocalFrameThatCannotBeMadeEndsTheCaptureWithNoRow)
{
    openClip(120);
    // A null image stands for a frame that could not be made. The service must not be asked to
    // store it, and the busy flag must still fall.
    captures->image = QImage();
    model->captureFrame();
    drainEvents();
    EXPECT_TRUE(captures->captures.empty());
    EXPECT_FALSE(model->isCapturing());
}

TEST_F(CapturesTest, AWebCaptureTakesTheTimeAfterTheSnapshot)
{
    openWebVideo();
    model->setCurrentTime(10);
    model->captureFrame();
    // Stops the test here if no snapshot was asked for, since deliver() has nothing to call in
    // that case.
    ASSERT_TRUE(coordinator.pending);
    EXPECT_TRUE(model->isCapturing());
    model->setCurrentTime(14.5);
    coordinator.deliver(QImage(8, 8, QImage::Format_RGB32));
    drainEvents();

    ASSERT_EQ(captures->captures.size(), 1u);
    // The time is read when the snapshot arrives, so 14.5 is stored and not the 10 at which the
    // capture began. This is the reverse of a local capture.
    EXPECT_EQ(captures->captures[0].seconds, 14.5);
    EXPECT_TRUE(captures->imageRequests.empty());
    EXPECT_EQ(listedIds(), QStringList({"capture-1"}));
    EXPECT_FALSE(model->isCapturing());
}

TEST_F(CapturesTest, AWebCaptureWithoutASnapshotEndsWithNoRow)
{
    openWebVideo();
    model->captureFrame();
    coordinator.deliver(QImage());
    drainEvents();
    EXPECT_TRUE(captures->captures.empty());
    EXPECT_FALSE(model->isCapturing());

    // The web player view went away.
    model->setYoutubeCoordinator(nullptr);
    model->captureFrame();
    drainEvents();
    EXPECT_TRUE(captures->captures.empty());
    EXPECT_FALSE(model->isCapturing());
}

TEST_F(CapturesTest, TheTimelineIntervalGrowsAboveTenMinutes)
{
    struct Case {
        double duration;
        double interval;
    };
    // The limit is above 600 seconds, not at it: 600 still gives 15. The 600.5 row shows that the
    // fraction counts, as a length cut to whole seconds would give 15 there.
    const Case cases[] = {{45, 15}, {600, 15}, {600.5, 30}, {601, 30}, {7200, 30}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.duration);
        openClip(c.duration);
        // A fresh gate for each pass, because the one from the pass before is already open and
        // would not hold the run.
        captures->intervalGate = std::make_shared<test::Gate>();
        model->generateVisualTimeline();
        EXPECT_TRUE(model->isGeneratingTimeline());
        captures->intervalGate->open();
        drainEvents();
        EXPECT_FALSE(model->isGeneratingTimeline());
        ASSERT_FALSE(captures->intervals.empty());
        // Runs pile up over the loop, so the last one belongs to this case.
        const auto &run = captures->intervals.back();
        EXPECT_EQ(run.mediaPath, clipPath);
        EXPECT_EQ(run.durationSeconds, c.duration);
        EXPECT_EQ(run.intervalSeconds, c.interval);
    }
}

TEST_F(CapturesTest, NoTimelineForAWebVideoOrAnUnknownLength)
{
    QSignalSpy generating(model.get(), &PlayerViewModel::isGeneratingTimelineChanged);
    openClip(0);
    model->generateVisualTimeline();
    openWebVideo();
    // Gives the web video a known length, so that only its being a web video can stop the
    // timeline.
    model->setDuration(300);
    model->generateVisualTimeline();
    drainEvents();
    EXPECT_TRUE(captures->intervals.empty());
    EXPECT_EQ(generating.count(), 0);
}

TEST_F(CapturesTest, DeletingRemovesTheRowFirstAndTheImageOnlyAfterIt)
{
    openClip(120);
    addCapture("kept", 5);
    addCapture("gone", 10);
    model->loadCapturedFrames();

    // A store that refuses the deletion: the capture keeps its picture.
    raw("CREATE TRIGGER keep BEFORE DELETE ON captured_frames BEGIN SELECT RAISE(ABORT, 'kept'); END");
    model->deleteCapturedFrame("gone");
    EXPECT_TRUE(captures->deletedImages.isEmpty());
    EXPECT_EQ(listedIds(), QStringList({"kept", "gone"}));

    raw("DROP TRIGGER keep");
    model->deleteCapturedFrame("gone");
    EXPECT_EQ(captures->deletedImages, QStringList({"/captures/gone.png"}));
    EXPECT_EQ(listedIds(), QStringList({"kept"}));
}

TEST_F(CapturesTest, DeletingAnIdMissingFromTheListStillDeletesItsRow)
{
    openClip(120);
    addCapture("stored", 5);
    // Confirms that the row exists only in the database, since the list was never loaded. The
    // delete below must reach it by id alone, and asks for no image to be removed.
    ASSERT_TRUE(listedIds().isEmpty());
    model->deleteCapturedFrame("stored");
    EXPECT_EQ(count("SELECT COUNT(*) FROM captured_frames"), 0);
    EXPECT_TRUE(captures->deletedImages.isEmpty());
}

} // namespace
} // namespace quillora
