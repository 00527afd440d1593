/*
 * Checks the functions behind the session setup page, which turn typed text, the window mirror's
 * state and the chosen format into enabled buttons, sentences and tones. They are called with
 * plain values, with no model or window behind them. Most tests walk a table of inputs and
 * expected answers, with a trace naming the row that failed.
 */
#include "recording/pages/sessionsetupdecisions.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

using namespace SessionSetupDecisions;
using MirrorState = WindowMirror::State;

TEST(SessionSetupDecisionsTest, TheLinksOpenNeedsMoreThanSpacesAndTabs)
{
    const struct {
        const char *link;
        bool opens;
    } cases[] = {
        {"", false},
        {"   ", false},
        {" \t ", false},
        {" https://zoom.us/j/123456789", true},
        {"\n", true}, // a line break is not trimmed; the model answers it
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(linkCanOpen(QString::fromUtf8(c.link)), c.opens);
    }
}

TEST(SessionSetupDecisionsTest, TheIdsOpenNeedsADecimalDigitOfAnyScript)
{
    // The rule is about decimal digits and not about ASCII: full-width １２３ pass, while ½, ² and Ⅻ
    // have numeric values but are not decimal digits. One digit among letters is enough.
    const struct {
        const char *id;
        bool opens;
    } cases[] = {
        {"meeting", false},
        {"meeting7", true},
        {"１２３", true}, // full-width digits
        {"½²Ⅻ", false},  // numerals that are not digits
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(meetingIdCanOpen(QString::fromUtf8(c.id)), c.opens);
    }
}

TEST(SessionSetupDecisionsTest, StepTwoFollowsTheMirrorsState)
{
    const struct {
        MirrorState state;
        const char *button;
        const char *status;
        Tone tone;
    } cases[] = {
        {MirrorState::idle, "Choose Meeting Window…", "Optional — skip for audio only", Tone::secondary},
        {MirrorState::picking, "Choose Meeting Window…", "Click the meeting window…", Tone::secondary},
        {MirrorState::mirroring, "Choose a Different Window…", "Showing", Tone::success},
        {MirrorState::closed, "Choose Meeting Window…", "The meeting window closed.", Tone::failure},
        {MirrorState::failed, "Choose Meeting Window…", "Couldn't show that window: the window has closed", Tone::failure},
    };
    for (const auto &c : cases) {
        // The status serves as the trace because the button title repeats between rows.
        SCOPED_TRACE(c.status);
        EXPECT_EQ(windowButtonTitle(c.state), QString::fromUtf8(c.button));
        // The failure sentence is passed in for each state, yet it appears in the failed row
        // alone; the closed row has a fixed sentence of its own.
        const WindowStatus status =
            windowStatus(c.state, QStringLiteral("Couldn't show that window: the window has closed"));
        EXPECT_EQ(status.text, QString::fromUtf8(c.status));
        EXPECT_EQ(status.tone, c.tone);
    }
}

TEST(SessionSetupDecisionsTest, StepThreesHintFollowsTheMirrorAndTheFormat)
{
    const QString chooseVideo = QStringLiteral("Choose “Video + audio” or the meeting window above to also save video.");
    // Without a mirrored window there is no picture to save, so the format flag changes nothing in
    // these four states. It starts to matter once the mirror is showing a window.
    for (const MirrorState state : {MirrorState::idle, MirrorState::picking, MirrorState::closed, MirrorState::failed}) {
        EXPECT_EQ(saveHint(state, true), chooseVideo);
        EXPECT_EQ(saveHint(state, false), chooseVideo);
    }
    EXPECT_EQ(saveHint(MirrorState::mirroring, true),
              QStringLiteral("Video of the meeting window + audio · about 0.3–0.6 GB per hour."));
    EXPECT_EQ(saveHint(MirrorState::mirroring, false),
              QStringLiteral("Audio only · about 30–60 MB per hour. Screenshots still work."));
}

TEST(SessionSetupDecisionsTest, TheTeamsLineComesBeforeThePasscodeLine)
{
    // The flags say whether Teams is the method, whether its hint is up and whether a passcode was
    // copied. The first row has all three set and gives the Teams line, so the hint wins over the
    // passcode; the third shows that the hint counts for nothing without Teams.
    const struct {
        const char *name;
        bool teams, hint, copied;
        JoinLine line;
    } cases[] = {
        {"Teams with its hint and a copied passcode", true, true, true, JoinLine::teams},
        {"Teams without its hint", true, false, true, JoinLine::passcodeCopied},
        {"Zoom with a copied passcode", false, true, true, JoinLine::passcodeCopied},
        {"nothing copied", false, false, false, JoinLine::none},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(joinLine(c.teams, c.hint, c.copied), c.line);
    }
    EXPECT_EQ(passcodeCopiedLine(true), QStringLiteral("Passcode copied — paste it (Ctrl+V) if Zoom asks."));
    EXPECT_EQ(passcodeCopiedLine(false), QStringLiteral("Passcode copied — paste it (Ctrl+V) if Teams asks."));
    EXPECT_EQ(teamsIdButtonTitle(QStringLiteral("123 456 789")), QStringLiteral("ID 123 456 789 ⧉"));
}

TEST(SessionSetupDecisionsTest, TheSaveFormatAndTheMirrorKeepInStep)
{
    // The picker opens from the three states that have neither a window nor a picker showing.
    EXPECT_TRUE(videoChoiceOpensPicker(MirrorState::idle));
    EXPECT_TRUE(videoChoiceOpensPicker(MirrorState::failed));
    EXPECT_TRUE(videoChoiceOpensPicker(MirrorState::closed));
    EXPECT_FALSE(videoChoiceOpensPicker(MirrorState::picking)) << "the picker is already showing";
    EXPECT_FALSE(videoChoiceOpensPicker(MirrorState::mirroring));
    EXPECT_EQ(saveFormatForMirrorState(MirrorState::mirroring), SaveFormatChoice::video);
    EXPECT_EQ(saveFormatForMirrorState(MirrorState::idle), SaveFormatChoice::audio);
    EXPECT_EQ(saveFormatForMirrorState(MirrorState::failed), SaveFormatChoice::audio);
    EXPECT_EQ(saveFormatForMirrorState(MirrorState::closed), SaveFormatChoice::audio);
    // Picking gives no value, so the format is left as it is until the picker ends. If it gave
    // audio, choosing video would be undone as soon as the picker opened.
    EXPECT_EQ(saveFormatForMirrorState(MirrorState::picking), std::nullopt);
}

} // namespace
} // namespace quillora
