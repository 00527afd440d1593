/*
 * Checks the silent audio file written for a session that has notes but no recording, from the
 * block writer up to the finished file. The first test hands writeSilentFrames a callback and
 * looks at the blocks themselves; the others go through the whole writer in a temporary home, once
 * with a usable duration and once with durations that must leave no file.
 */
#include "recording/recorder/notesonlyaudio.h"
#include "recording/recorder/sessionrecorder.h"

#include "ai/awaittask.h"
#include "mixedmedia.h"
#include "support/temphome.h"
#include "transcription/ffmpeghandles.h"

#include <QDir>

#include <gtest/gtest.h>

#include <limits>

namespace quillora {
namespace {

using NotesOnlyAudioTest = test::TempHomeTest;

TEST(SilentFrames, ComeFromOneBufferOfTenSecondsAtATime)
{
    std::vector<long> writes;
    const float *buffer = nullptr;
    bool sameBuffer = true;
    bool silent = true;

    // At 16000 frames a second, 400000 frames are 25 seconds: two blocks of ten and a rest of
    // five. The callback compares each block's address with the one before, so a fresh buffer for
    // any block would show.
    auto written = writeSilentFrames(400000, [&](std::span<const float> block) -> Result<void, M4aWriteError> {
        writes.push_back(long(block.size()));
        sameBuffer = sameBuffer && (!buffer || buffer == block.data());
        buffer = block.data();
        for (float sample : block)
            silent = silent && sample == 0.0f;
        return {};
    });

    ASSERT_TRUE(written);
    EXPECT_EQ(writes, (std::vector<long>{160000, 160000, 80000}));
    EXPECT_TRUE(sameBuffer);
    EXPECT_TRUE(silent);
    EXPECT_TRUE(writeSilentFrames(0, [](std::span<const float>) -> Result<void, M4aWriteError> {
        ADD_FAILURE() << "nothing to write";
        return {};
    }));
}

TEST_F(NotesOnlyAudioTest, TwentyFiveSecondsOfSilentAacAtSixteenKilohertzMono)
{
    auto written = test::awaitTask(SessionRecorder::writeNotesOnlyAudio(QStringLiteral("Teams"), 25));

    ASSERT_TRUE(written) << written.error().description().toStdString();
    EXPECT_EQ(QFileInfo(*written).absolutePath(), home.applicationFolder() + QStringLiteral("/recordings"));
    EXPECT_TRUE(QFileInfo(*written).fileName().startsWith(QStringLiteral("Teams — ")));
    EXPECT_TRUE(QFileInfo(*written).fileName().endsWith(QStringLiteral(" (notes only).m4a")));
    EXPECT_EQ(test::modeOf(*written), 0600);
    const auto audio = test::decodeAudio(*written);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->codecName, QStringLiteral("aac"));
    EXPECT_EQ(audio->sampleRateHz, 16000);
    EXPECT_EQ(audio->channelCount, 1);
    // AAC codes 1024 samples to a frame, so the decoded length may differ from 25 × 16000 by up to
    // one such frame.
    EXPECT_NEAR(double(audio->frameCount()), 400000.0, 1024.0);
    EXPECT_EQ(audio->firstLoudFrame(1e-4f), -1);
}

TEST_F(NotesOnlyAudioTest, ADurationThatIsNoNumberOrTooLongWritesNothing)
{
    // Neither NaN nor infinity can become a frame count, and 1e15 seconds at 16000 a second would
    // be 1.6e19 frames, beyond a signed 64-bit integer.
    for (double seconds : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e15}) {
        SCOPED_TRACE(seconds);
        auto written = writeNotesOnlyAudio(QStringLiteral("Session"), seconds, QDateTime::currentDateTime());
        ASSERT_FALSE(written);
        ASSERT_NE(written.error().mixError(), nullptr);
        EXPECT_EQ(written.error().mixError()->kind, AudioMixer::MixError::Kind::NothingRecorded);
    }
    // Holds as well when the folder was never made, since listing a missing folder gives an empty
    // list.
    EXPECT_TRUE(QDir(home.applicationFolder() + QStringLiteral("/recordings")).entryList(QDir::Files).isEmpty());
}

} // namespace
} // namespace quillora
