#include "live/audiostreamextractor.h"

#include "childprocess.h"
#include "support/eventually.h"
#include "support/livestreamfixture.h"
#include "support/temphome.h"
#include "support/waitceiling.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>

namespace quillora {
namespace {

// The real ffmpeg against the loopback stream.
class ExtractorStreamTest : public test::TempHomeTest {
protected:
    std::unique_ptr<AudioStreamExtractor> makeExtractor()
    {
        return std::make_unique<AudioStreamExtractor>([this](std::vector<float> window) {
            arrivalsMs.push_back(clock.elapsed());
            windows.push_back(std::move(window));
        });
    }

    static double rms(const std::vector<float> &samples)
    {
        const double squares = std::accumulate(samples.begin(), samples.end(), 0.0,
                                               [](double sum, float s) { return sum + double(s) * s; });
        return std::sqrt(squares / double(samples.size()));
    }

    QElapsedTimer clock;
    std::vector<std::vector<float>> windows;
    std::vector<qint64> arrivalsMs;
};

TEST_F(ExtractorStreamTest, AFinishedStreamGivesItsWholeWindowsAndDropsTheRest)
{
    // GIVEN twelve seconds of a tone: two whole windows and two seconds over
    auto stream = test::LiveStreamFixture::finished(12.0);
    ASSERT_TRUE(stream);
    auto extractor = makeExtractor();

    // WHEN ffmpeg reads it to its end
    extractor->start(stream->playlistUrl());
    ASSERT_TRUE(extractor->isRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !extractor->isRunning(); }, test::waitCeiling())) << "ffmpeg did not finish";
    QTest::qWait(300); // time for a window that should not come

    // THEN the two windows hold the tone, and the last two seconds never arrive
    ASSERT_EVENTUALLY_EQ(windows.size(), 2u);
    for (const std::vector<float> &window : windows) {
        EXPECT_EQ(window.size(), 80000u);
        EXPECT_GT(rms(window), 0.05) << "the window holds no tone";
    }
}

TEST_F(ExtractorStreamTest, ALiveStreamGivesAWindowAboutEveryFiveSeconds)
{
    auto stream = test::LiveStreamFixture::live();
    ASSERT_TRUE(stream);
    auto extractor = makeExtractor();
    clock.start();
    extractor->start(stream->playlistUrl());
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.size() >= 2; }, test::waitCeiling())) << windows.size() << " windows";

    // ffmpeg may start a few seconds behind the live edge, so the first window can come
    // early; from then on the stream's own pace sets the gaps.
    const qint64 gapMs = arrivalsMs[1] - arrivalsMs[0];
    EXPECT_GT(gapMs, 3'500);
    EXPECT_LT(gapMs, 7'500);
}

TEST_F(ExtractorStreamTest, StoppingOrDestroyingBeforeAnyOutputLeavesNoChild)
{
    auto stream = test::LiveStreamFixture::live();
    ASSERT_TRUE(stream);
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "stopped");
        windows.clear();
        auto extractor = makeExtractor();
        extractor->start(stream->playlistUrl());
        const qint64 pid = extractor->processId();
        ASSERT_GT(pid, 0);

        if (destroy)
            extractor.reset();
        else
            extractor->stop();

        EXPECT_TRUE(QTest::qWaitFor([&] { return !test::processExists(pid); }, test::waitCeiling())) << "ffmpeg is still there";
        QTest::qWait(500);
        EXPECT_TRUE(windows.empty());
    }
}

TEST_F(ExtractorStreamTest, ALocalFileIsNoStreamAndGivesNothing)
{
    const QString file = home.path() + QStringLiteral("/tone.wav");
    ASSERT_EQ(QProcess::execute(QStringLiteral("ffmpeg"),
                                {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", "sine=duration=6", file}),
              0);
    for (const QString &address : {file, QStringLiteral("file:") + file}) {
        SCOPED_TRACE(qPrintable(address));
        windows.clear();
        auto extractor = makeExtractor();
        extractor->start(address);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !extractor->isRunning(); }, test::waitCeiling()));
        QTest::qWait(200);
        EXPECT_TRUE(windows.empty());
    }
}

} // namespace
} // namespace quillora
