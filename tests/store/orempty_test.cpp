/*
 * Checks that orEmpty turns a failed read into an empty list or an empty optional, and logs a
 * warning with the caller's label and the error's message.
 */
#include "store/orempty.h"
#include "store/video.h"

#include "support/logcapture.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace quillora {
namespace {

TEST(OrEmpty, AFailedReadIsNothingAndAWarningThatNamesWhatWasRead)
{
    // Must exist before the reads below, since it collects the warnings they cause.
    const test::LogCapture log;

    const std::vector<Video> videos =
        orEmpty(Result<std::vector<Video>, StoreError>(Failure{StoreError::sqlite(1, "no such table: videos")}), "videos");
    const std::optional<Video> video =
        orEmpty(Result<std::optional<Video>, StoreError>(Failure{StoreError::decoding("bad row")}), "a video");

    EXPECT_TRUE(videos.empty());
    EXPECT_FALSE(video.has_value());
    EXPECT_EQ(log.warnings("quillora.store"),
              (QStringList{"reading videos failed, taken as none: no such table: videos",
                           "reading a video failed, taken as none: bad row"}));
}

} // namespace
} // namespace quillora
