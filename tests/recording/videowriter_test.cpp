#include "recording/mirror/videowriter.h"

#include "ai/awaittask.h"
#include "movieframes.h"
#include "support/temphome.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace quillora {
namespace {

using test::numberedFrame;

constexpr HostTime start = 500'000'000'000; // any moment of the host clock
constexpr QSize movieSize(640, 360);

HostTime at(double seconds) { return start + hostTimeForSeconds(seconds); }

int threadsOfThisProcess() { return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()); }

// A writer and a folder for its movies.
class VideoWriterTest : public ::testing::Test {
protected:
    QString movie(const QString &name = QStringLiteral("session-video.mov")) const { return folder.filePath(name); }
    void startAt(const QString &url)
    {
        const auto started = writer.startRecording(url, movieSize.width(), movieSize.height());
        ASSERT_TRUE(started.ok()) << started.error().toStdString();
    }
    std::optional<RecordedMovie> finish() { return test::awaitTask(writer.finishRecording()); }
    // The numbers drawn on the movie's frames, in the order they are shown.
    QList<int> numbersIn(const QString &path) const
    {
        QList<int> numbers;
        for (const QImage &frame : test::decodeMovieFrames(path))
            numbers.append(test::pictureNumber(frame));
        return numbers;
    }

    QTemporaryDir folder;
    VideoWriter writer;
};

TEST_F(VideoWriterTest, ThirtySecondsOfFramesMakeAnH264MovieAtTheAskedRateWithKeyFramesEveryFourSeconds)
{
    // GIVEN a recording of 30 s at the mirror's 15 frames a second, except from 10 s to
    // 20 s, where the window was still and frames came only twice a second
    startAt(movie());
    int number = 0;
    for (double seconds = 0; seconds < 30 - 1e-9;) {
        writer.append(numberedFrame(number++, movieSize, at(seconds)));
        seconds += seconds >= 10 && seconds < 20 ? 0.5 : 1.0 / 15;
    }

    // WHEN it is finished
    const std::optional<RecordedMovie> recorded = finish();

    // THEN the movie starts at the first frame's capture time
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->url, movie());
    EXPECT_EQ(recorded->firstHostTime, start);
    // AND it is H.264 High at the asked size, near the asked rate
    const std::optional<test::MovieFacts> facts = test::readMovie(movie());
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->codecName, QStringLiteral("h264"));
    EXPECT_EQ(facts->profile, FF_PROFILE_H264_HIGH);
    EXPECT_EQ(facts->size, movieSize);
    EXPECT_NEAR(facts->bitRate(), 1'200'000, 0.25 * 1'200'000);
    // AND every frame keeps its capture time, the still stretch included
    ASSERT_EQ(facts->frameSeconds.size(), number);
    EXPECT_NEAR(facts->frameSeconds.first(), 0, 1e-6);
    EXPECT_NEAR(facts->frameSeconds.last(), 30 - 1.0 / 15, 1e-3);
    // AND a key frame comes by time, not by the number of frames: none is later than
    // the first frame that would be more than 4 s after the last key frame, and while
    // the rate stays low they are at most 4 s apart
    ASSERT_FALSE(facts->keyFrameSeconds.isEmpty());
    EXPECT_NEAR(facts->keyFrameSeconds.first(), 0, 1e-6);
    const QList<double> &keys = facts->keyFrameSeconds;
    for (qsizetype i = 1; i < keys.size(); ++i) {
        const auto key = std::find(facts->frameSeconds.begin(), facts->frameSeconds.end(), keys[i]);
        ASSERT_NE(key, facts->frameSeconds.begin());
        EXPECT_LE(*(key - 1) - keys[i - 1], 4 + 1e-3) << "key frame at " << keys[i] << " s";
        if (keys[i - 1] >= 11 && keys[i] <= 20) {
            EXPECT_LE(keys[i] - keys[i - 1], 4 + 1e-3) << "key frame at " << keys[i] << " s";
        }
    }
    EXPECT_LE(facts->frameSeconds.last() - keys.last(), 4 + 1e-3);
    // AND the movie begins with the first frame appended
    EXPECT_EQ(test::pictureNumber(test::decodeMovieFrames(movie()).value(0)), 0);
}

// The window went at 2 s and another was picked at 5 s: the picture stops where the
// window went, black from then on, and goes on with the next frames.
TEST_F(VideoWriterTest, AWindowThatGoesEndsThePictureInBlackUntilFramesComeAgain)
{
    startAt(movie());
    writer.endPicture(at(0)); // before the first frame: nothing to end
    int number = 0;
    for (double seconds = 0; seconds < 2 - 1e-9; seconds += 1.0 / 15)
        writer.append(numberedFrame(number++, movieSize, at(seconds)));
    const int lastBefore = number - 1;
    writer.endPicture(at(2.0));
    for (double seconds = 5; seconds < 6 - 1e-9; seconds += 1.0 / 15)
        writer.append(numberedFrame(number++, movieSize, at(seconds)));

    const std::optional<RecordedMovie> recorded = finish();

    ASSERT_TRUE(recorded);
    EXPECT_TRUE(recorded->windowWentAway);
    EXPECT_NEAR(recorded->pictureSeconds, 2.0 + (1 - 1.0 / 15), 0.01) << "two runs of pictures";
    const std::optional<test::MovieFacts> facts = test::readMovie(movie());
    ASSERT_TRUE(facts);
    const QList<double> &shown = facts->frameSeconds;
    const auto black = std::find_if(shown.begin(), shown.end(), [](double s) { return std::abs(s - 2.0) < 0.01; });
    ASSERT_NE(black, shown.end()) << "a frame where the window went";
    const qsizetype blackIndex = black - shown.begin();
    ASSERT_LT(blackIndex + 1, shown.size());
    EXPECT_NEAR(shown[blackIndex + 1], 5.0, 0.01) << "nothing between";
    const QList<QImage> frames = test::decodeMovieFrames(movie());
    ASSERT_EQ(frames.size(), shown.size());
    EXPECT_EQ(test::pictureNumber(frames[blackIndex - 1]), lastBefore);
    EXPECT_LT(qGray(frames[blackIndex].pixel(movieSize.width() / 2, movieSize.height() / 2)), 24) << "black";
    EXPECT_EQ(test::pictureNumber(frames[blackIndex + 1]), lastBefore + 1);
}

TEST_F(VideoWriterTest, AMovieWhoseWindowStayedSaysSo)
{
    startAt(movie());
    for (int i = 0; i < 15; ++i)
        writer.append(numberedFrame(i, movieSize, at(i / 15.0)));
    EXPECT_EQ(writer.recordingSize(), movieSize);

    const std::optional<RecordedMovie> recorded = finish();

    ASSERT_TRUE(recorded);
    EXPECT_FALSE(recorded->windowWentAway);
    EXPECT_NEAR(recorded->pictureSeconds, 14 / 15.0, 0.001);
    EXPECT_FALSE(writer.recordingSize()) << "idle again";
}

TEST_F(VideoWriterTest, FinishingBeforeAnyFrameGivesNothingAndLeavesNoMovie)
{
    startAt(movie());

    EXPECT_FALSE(finish());
    EXPECT_FALSE(QFileInfo::exists(movie()));
    EXPECT_FALSE(writer.firstHostTime());
}

TEST_F(VideoWriterTest, AFrameNotLaterThanTheLastOneIsDropped)
{
    startAt(movie());
    writer.append(numberedFrame(1, movieSize, at(1.0)));
    writer.append(numberedFrame(2, movieSize, at(1.0)));       // the same time
    writer.append(numberedFrame(3, movieSize, at(0.9)));       // earlier
    writer.append(numberedFrame(4, movieSize, at(1.0) + 100)); // 100 ns later: the same place in the movie
    writer.append(numberedFrame(5, movieSize, at(1.0 + 1.0 / 15)));

    ASSERT_TRUE(finish());
    EXPECT_EQ(numbersIn(movie()), QList<int>({1, 5}));
}

TEST_F(VideoWriterTest, FramesWhileIdleOrAfterFinishingAreIgnored)
{
    // GIVEN frames before any recording
    writer.append(numberedFrame(0, movieSize, at(0)));
    EXPECT_FALSE(writer.url());

    // AND a finished recording with frames after it
    startAt(movie());
    writer.append(numberedFrame(1, movieSize, at(1)));
    ASSERT_TRUE(finish());
    const QByteArray finished = test::readFile(movie());
    writer.append(numberedFrame(2, movieSize, at(2)));

    // THEN the movie stays as it was finished, and a second finish gives nothing
    EXPECT_FALSE(finish());
    EXPECT_EQ(test::readFile(movie()), finished);
    EXPECT_EQ(numbersIn(movie()), QList<int>({1}));
}

TEST_F(VideoWriterTest, AStartRemovesAnExistingFileAtOnceAndTheMovieComesWithTheFirstFrame)
{
    test::writeFile(movie(), "an older movie");

    startAt(movie());
    EXPECT_FALSE(QFileInfo::exists(movie()));

    writer.append(numberedFrame(7, movieSize, at(0)));
    EXPECT_TRUE(QFileInfo::exists(movie()));
    ASSERT_TRUE(finish());
    EXPECT_EQ(numbersIn(movie()), QList<int>({7}));
}

TEST_F(VideoWriterTest, TheLastRecordingsUrlAndStartStayUntilTheNextStart)
{
    startAt(movie(QStringLiteral("first.mov")));
    writer.append(numberedFrame(0, movieSize, at(3)));
    ASSERT_TRUE(finish());

    EXPECT_EQ(writer.url(), movie(QStringLiteral("first.mov")));
    EXPECT_EQ(writer.firstHostTime(), at(3));

    startAt(movie(QStringLiteral("second.mov")));
    EXPECT_EQ(writer.url(), movie(QStringLiteral("second.mov")));
    EXPECT_FALSE(writer.firstHostTime());
}

TEST_F(VideoWriterTest, AMovieWhoseFileCantBeMadeFailsAndDropsEveryFrame)
{
    const QString url = folder.filePath(QStringLiteral("missing folder/session-video.mov"));
    startAt(url);

    writer.append(numberedFrame(0, movieSize, at(0)));
    writer.append(numberedFrame(1, movieSize, at(1)));
    QDir(folder.path()).mkdir(QStringLiteral("missing folder")); // too late: the writer has failed
    writer.append(numberedFrame(2, movieSize, at(2)));

    EXPECT_FALSE(finish());
    EXPECT_FALSE(QFileInfo::exists(url));
    EXPECT_FALSE(writer.firstHostTime());
}

TEST_F(VideoWriterTest, ASecondStartCancelsTheFirstRecordingItsFileAndItsEncoder)
{
    // GIVEN a recording that has written frames, with the encoder's threads running
    const int idleThreads = threadsOfThisProcess();
    startAt(movie(QStringLiteral("first.mov")));
    writer.append(numberedFrame(0, movieSize, at(0)));
    writer.append(numberedFrame(1, movieSize, at(0.1)));
    ASSERT_TRUE(QFileInfo::exists(movie(QStringLiteral("first.mov"))));
    const int oneEncoder = threadsOfThisProcess();
    ASSERT_GT(oneEncoder, idleThreads) << "the encoder is expected to run threads of its own";

    // WHEN another starts without the first being finished
    startAt(movie(QStringLiteral("second.mov")));

    // THEN the first one's partial movie is gone, and only one encoder runs
    EXPECT_FALSE(QFileInfo::exists(movie(QStringLiteral("first.mov"))));
    EXPECT_EQ(threadsOfThisProcess(), oneEncoder);
    // AND the second records on its own
    writer.append(numberedFrame(2, movieSize, at(5)));
    const std::optional<RecordedMovie> recorded = finish();
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->firstHostTime, at(5));
    EXPECT_EQ(numbersIn(movie(QStringLiteral("second.mov"))), QList<int>({2}));
    EXPECT_LE(threadsOfThisProcess(), idleThreads + 1); // a worker of the finish may stay in the pool
}

TEST_F(VideoWriterTest, ASizeTheEncoderRefusesFailsWithItsReasonAndKeepsTheRunningRecording)
{
    startAt(movie());
    writer.append(numberedFrame(0, movieSize, at(0)));

    const auto refused = writer.startRecording(movie(QStringLiteral("odd.mov")), 641, 361);

    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().startsWith(QStringLiteral("the H.264 encoder refused 641 × 361 pixels: ")))
        << refused.error().toStdString();
    writer.append(numberedFrame(1, movieSize, at(1)));
    ASSERT_TRUE(finish());
    EXPECT_EQ(numbersIn(movie()), QList<int>({0, 1}));
}

} // namespace
} // namespace quillora
