/*
 * Checks the live page's rules as plain functions, with no session, recorder or widget: when a
 * note's time starts and ends, and how the bar looks in each state.
 */
#include "recording/pages/sessionlivedecisions.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

using namespace SessionLiveDecisions;

// The time now is 12.0 in each case, and the start time changes just when the field goes between
// empty and filled. "Re" to "Rev" keeps 3.5 although the clock says 12, while "Rev" to "" drops
// it. Keeping 3.5 after clearing would date the next note by the deleted one.
TEST(SessionLiveDecisionsTest, ANoteIsTimedFromItsFirstCharacter)
{
    const struct {
        const char *name;
        const char *before;
        const char *after;
        std::optional<double> startedAt;
        std::optional<double> expected;
    } cases[] = {
        {"the first character starts it", "", "R", std::nullopt, 12.0},
        {"a first space starts it too", "", " ", std::nullopt, 12.0},
        {"typing on keeps it", "Re", "Rev", 3.5, 3.5},
        {"a paste into an empty field starts it", "", "Revenue is up", std::nullopt, 12.0},
        {"clearing the field ends it", "Rev", "", 3.5, std::nullopt},
        {"an empty field staying empty", "", "", std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(draftStartedAtAfterEdit(QString::fromUtf8(c.before), QString::fromUtf8(c.after), c.startedAt, 12.0),
                  c.expected);
    }
}

// Capture needs both a mirrored frame and a live session, so one false argument is enough to turn
// it off. stopButton takes whether the recording failed, which turns "Stop" into "Save Notes" with
// another symbol.
TEST(SessionLiveDecisionsTest, TheBarFollowsThePhaseAndTheRecording)
{
    EXPECT_TRUE(captureEnabled(true, true));
    EXPECT_FALSE(captureEnabled(false, true)) << "no mirrored frame";
    EXPECT_FALSE(captureEnabled(true, false)) << "saving";
    EXPECT_DOUBLE_EQ(dotOpacity(true), 1.0);
    EXPECT_DOUBLE_EQ(dotOpacity(false), 0.3);
    EXPECT_EQ(stopButton(false).title, QStringLiteral("Stop"));
    EXPECT_EQ(stopButton(false).symbol, QStringLiteral("stop.circle"));
    EXPECT_EQ(stopButton(true).title, QStringLiteral("Save Notes"));
    EXPECT_EQ(stopButton(true).symbol, QStringLiteral("square.and.arrow.down"));
}

} // namespace
} // namespace quillora
