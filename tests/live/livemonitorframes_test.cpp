#include "live/gstreamerliveplayer.h"
#include "livemonitorfixture.h"
#include "support/livestreamfixture.h"
#include "support/readonlyfile.h"
#include "support/waitceiling.h"

#include <QImage>

namespace quillora {
namespace {

// The live monitor's frame captures from the real player on the loopback stream.
class LiveMonitorFramesTest : public test::LiveMonitorTest {
protected:
    void SetUp() override
    {
        LiveMonitorTest::SetUp();
        makeRealPlayer = [] { return std::make_unique<GStreamerLivePlayer>(); };
        stream = test::LiveStreamFixture::live();
        ASSERT_TRUE(stream);
        service = makeService();
        tab = service->addStream(stream->playlistUrl(), QStringLiteral("Loopback"), {});
    }

    bool waitForFrame() const { return QTest::qWaitFor([&] { return tab->player()->hasFrame(); }, test::waitCeiling()); }

    std::optional<LiveCapture> capture()
    {
        const auto done = test::awaitTaskWithin(service->captureFrame(tab));
        EXPECT_TRUE(done.has_value()) << "the capture did not finish";
        return done.value_or(std::nullopt);
    }

    std::unique_ptr<test::LiveStreamFixture> stream;
    std::unique_ptr<LiveMonitorService> service;
    LiveTab *tab = nullptr;
};

TEST_F(LiveMonitorFramesTest, AFrameBecomesAPngNamedByItsRowInsideLiveCaptures)
{
    // GIVEN no frame yet: no capture
    EXPECT_EQ(capture(), std::nullopt);
    EXPECT_TRUE(service->sessionCaptures().empty());
    ASSERT_TRUE(waitForFrame());

    // WHEN two captures are asked for at once, with a clock that reads before the
    // stream began
    clockSeconds = tab->sessionStartedAt() - 10;
    QCoro::Task<std::optional<LiveCapture>> first = service->captureFrame(tab);
    QCoro::Task<std::optional<LiveCapture>> second = service->captureFrame(tab);
    const auto firstDone = test::awaitTaskWithin(std::move(first));
    const auto secondDone = test::awaitTaskWithin(std::move(second));
    ASSERT_TRUE(firstDone && *firstDone && secondDone && *secondDone);
    const LiveCapture a = **firstDone, b = **secondDone;

    // THEN each is "<id>.png" in live-captures, a picture of the stream, listed in the
    // order asked for and stored, at no negative time
    for (const LiveCapture &made : {a, b}) {
        EXPECT_EQ(made.imagePath, service->capturesDirectory() + u'/' + made.id + QStringLiteral(".png"));
        EXPECT_EQ(made.id.size(), 36);
        QImage picture;
        ASSERT_TRUE(picture.load(made.imagePath, "PNG"));
        EXPECT_EQ(picture.size(), stream->pictureSize());
        EXPECT_EQ(made.timestampSeconds, 0.0);
        EXPECT_EQ(made.sessionId, tab->sessionId());
        EXPECT_EQ(made.streamTitle, QStringLiteral("Loopback"));
    }
    ASSERT_EQ(service->sessionCaptures().size(), 2u);
    EXPECT_EQ(service->sessionCaptures()[0].id, a.id);
    EXPECT_EQ(service->sessionCaptures()[1].id, b.id);
    const auto rows = db->fetchLiveCaptures(tab->sessionId());
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->size(), 2u);

    // WHEN a row points outside the folder (or through a link inside it to a file
    // outside), only the row and the entry go
    const QString outside = home.path() + QStringLiteral("/elsewhere.png");
    test::writeFile(outside, "not a capture");
    LiveCapture pointingOut = a;
    pointingOut.imagePath = outside;
    service->deleteCapture(pointingOut);
    const QString link = service->capturesDirectory() + QStringLiteral("/link.png");
    ASSERT_TRUE(QFile::link(outside, link));
    LiveCapture throughLink = b;
    throughLink.imagePath = link;
    service->deleteCapture(throughLink);
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(service->sessionCaptures().empty());
    EXPECT_TRUE(db->fetchLiveCaptures(tab->sessionId())->empty());

    // WHEN a capture inside the folder is deleted, its image goes too
    const std::optional<LiveCapture> third = capture();
    ASSERT_TRUE(third);
    service->deleteCapture(*third);
    EXPECT_FALSE(QFile::exists(third->imagePath));
    EXPECT_TRUE(QFile::exists(a.imagePath)) << "a file the row no longer named was removed";
}

TEST_F(LiveMonitorFramesTest, AFolderThatCannotBeWrittenGivesNoCaptureAndNoRow)
{
    ASSERT_TRUE(waitForFrame());
    test::ReadOnlyFile locked(service->capturesDirectory());
    // A folder is never open for writing itself, so whether it is locked shows in a file made in it.
    QFile probe(service->capturesDirectory() + QStringLiteral("/probe"));
    if (probe.open(QIODevice::WriteOnly))
        GTEST_SKIP() << "the captures folder cannot be made read-only here";
    EXPECT_EQ(capture(), std::nullopt);
    EXPECT_TRUE(service->sessionCaptures().empty());
    EXPECT_TRUE(db->fetchLiveCaptures(tab->sessionId())->empty());
}

} // namespace
} // namespace quillora
