/*
 * Checks that the level meter reports the largest absolute sample of the first channel since it
 * was last read. Each test feeds small buffers through update() and reads the result with
 * takePeak(), which also resets the meter.
 */
#include "recording/capture/levelmeter.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillora {
namespace {

TEST(LevelMeter, TakesThePeakAtMostFullScaleThenStartsAgain)
{
    LevelMeter meter;
    // The largest magnitude is that of -1.5, which is held to 1.0; the sign is dropped.
    const std::vector<float> loud{0.2f, -1.5f, 0.7f};
    meter.update(loud.data(), long(loud.size()), 1);

    EXPECT_FLOAT_EQ(meter.takePeak(), 1.0f);
    EXPECT_FLOAT_EQ(meter.takePeak(), 0.0f);
}

TEST(LevelMeter, KeepsTheLargestPeakOfSeveralBuffers)
{
    LevelMeter meter;
    const std::vector<float> first{0.1f, -0.6f};
    const std::vector<float> second{0.3f, 0.2f};
    meter.update(first.data(), 2, 1);
    meter.update(second.data(), 2, 1);

    EXPECT_FLOAT_EQ(meter.takePeak(), 0.6f);
}

// Interleaved stereo frames: the meter steps over the second channel.
TEST(LevelMeter, ReadsTheFirstChannelOfInterleavedFrames)
{
    LevelMeter meter;
    const std::vector<float> silentLeftLoudRight{0.0f, 0.9f, 0.0f, -0.8f, 0.0f, 0.95f};
    // The count is in frames, not samples: six floats in two channels make 3.
    meter.update(silentLeftLoudRight.data(), 3, 2);
    EXPECT_FLOAT_EQ(meter.takePeak(), 0.0f);

    const std::vector<float> loudLeft{-0.4f, 0.0f, 0.25f, 0.0f};
    meter.update(loudLeft.data(), 2, 2);
    EXPECT_FLOAT_EQ(meter.takePeak(), 0.4f);
}

TEST(LevelMeter, IgnoresEmptyAndMissingBuffers)
{
    LevelMeter meter;
    const std::vector<float> loud{0.9f};
    // A missing buffer with a count, then a real buffer with none: neither may move the peak.
    meter.update(nullptr, 10, 1);
    meter.update(loud.data(), 0, 1);
    EXPECT_FLOAT_EQ(meter.takePeak(), 0.0f);
}

} // namespace
} // namespace quillora
