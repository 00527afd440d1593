/*
 * Exercises the setup page's presenter together with a real SessionModel, checking what the page
 * would show after changes made through the model, the picker or the presenter itself. Actions
 * such as setting the save format or joining by ID go in at one end, and titles, sentences and
 * tones are read from the presenter at the other. The copied and events lists receive what the
 * presenter sends to the clipboard and the recorder panel. Consent is kept in the settings and not
 * in a presenter, so separate pages share it.
 */
#include "recording/pages/sessionsetuppresenter.h"

#include "ai/awaittask.h"
#include "recording/views/recordingconsent.h"
#include "sessionfixture.h"
#include "support/temphome.h"
#include "support/waitceiling.h"

#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace quillora {
namespace {

using JoinMethod = SessionModel::JoinMethod;
using SaveFormat = SessionModel::SaveFormat;
using MirrorState = WindowMirror::State;

// The setup page's presenter over a real session model with a fake mirror, recorder
// and clipboard, and a compact recorder that only notes its opening.
class SessionSetupPresenterTest : public test::TempHomeTest {
protected:
    SessionSetupPresenterTest()
    {
        SessionSetupPresenter::Parts parts;
        parts.clipboard = [this](const QString &text) { copied.append(text); };
        // The text depends on whether the session window had been closed at that moment, so one
        // string records the order of the two steps.
        parts.showRecorderPanel = [this] { events.append(session.closed ? "panel after close" : "panel"); };
        presenter = std::make_unique<SessionSetupPresenter>(std::move(parts));
        presenter->setModel(session.model.get());
    }
    SessionModel &model() { return *session.model; }
    WindowMirror &mirror() { return *session.model->mirror(); }

    // The presenter is declared last and so destroyed first, while the session's model and the
    // lists its callbacks write to still exist.
    test::SessionFixture session;
    QStringList copied;
    QStringList events;
    std::unique_ptr<SessionSetupPresenter> presenter;
};

TEST_F(SessionSetupPresenterTest, AFirstTimeUserIsAskedOnceForGood)
{
    EXPECT_FALSE(presenter->consentAcknowledged()) << "Start Session is disabled";

    presenter->acknowledgeConsent();

    EXPECT_TRUE(presenter->consentAcknowledged());
    EXPECT_TRUE(QSettings().value(QStringLiteral("sessionRecordingConsentAcknowledged")).toBool());
    // Built with no parts and no model, this presenter can know of the consent only from what is
    // stored or shared outside the first one.
    SessionSetupPresenter nextPage;
    EXPECT_TRUE(nextPage.consentAcknowledged()) << "a new page does not ask again";
    EXPECT_TRUE(RecordingConsent::shared().acknowledged()) << "nor the compact recorder";
}

TEST_F(SessionSetupPresenterTest, OpenIsEnabledByWhatTheFieldsHold)
{
    const struct {
        const char *name;
        JoinMethod method;
        const char *typed;
        bool enabled;
    } cases[] = {
        {"a link of spaces", JoinMethod::link, "    ", false},
        {"a leading space before an address", JoinMethod::link, " https://zoom.us/j/123456789", true},
        {"an ID of letters", JoinMethod::zoom, "abcdef", false},
        {"letters and one digit", JoinMethod::zoom, "abcdef1", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // One model serves the four cases, so text typed in an earlier one is still there. The
        // check after the loop relies on that: the link from the second case has lived through the
        // switch to the zoom method.
        model().setJoinMethod(c.method);
        if (c.method == JoinMethod::link) {
            model().setLink(QString::fromUtf8(c.typed));
            EXPECT_EQ(presenter->linkOpenEnabled(), c.enabled);
        } else {
            model().setMeetingID(QString::fromUtf8(c.typed));
            EXPECT_EQ(presenter->meetingIDOpenEnabled(), c.enabled);
        }
    }
    EXPECT_EQ(model().link(), QStringLiteral(" https://zoom.us/j/123456789")) << "changing the method clears nothing";
}

TEST_F(SessionSetupPresenterTest, TheTeamsLineCopiesTheIdsDigitsAndThePasscodeAsTyped)
{
    model().setJoinMethod(JoinMethod::teams);
    model().setMeetingID(QStringLiteral("123 456 789"));
    // Joining is what raises the Teams hint. Choosing the method and having an ID typed do not
    // bring the line up by themselves.
    model().joinTeamsByID();
    ASSERT_EQ(presenter->joinLine(), SessionSetupPresenter::JoinLine::teams);
    EXPECT_EQ(presenter->teamsIDButtonTitle(), QStringLiteral("ID 123 456 789 ⧉"));
    EXPECT_FALSE(presenter->teamsPasscodeButtonShown()) << "no passcode typed";

    presenter->copyTeamsID();
    // The trailing space shows the difference between the two copies: the ID loses its spaces, so
    // 123 456 789 becomes 123456789, while the passcode goes out exactly as typed. Neither copy
    // changes the model's fields.
    model().setPasscode(QStringLiteral("h7Kp "));
    EXPECT_TRUE(presenter->teamsPasscodeButtonShown());
    presenter->copyTeamsPasscode();

    EXPECT_EQ(copied, QStringList({QStringLiteral("123456789"), QStringLiteral("h7Kp ")}));
    EXPECT_EQ(model().meetingID(), QStringLiteral("123 456 789"));
    EXPECT_EQ(model().passcode(), QStringLiteral("h7Kp "));
}

TEST_F(SessionSetupPresenterTest, TheTeamsLineComesBeforeThePasscodeLineAndThatNamesTheService)
{
    model().setPasscode(QStringLiteral("h7Kp"));
    model().setMeetingID(QStringLiteral("123 456 789"));
    model().setJoinMethod(JoinMethod::zoom);
    model().joinZoomByID();
    ASSERT_TRUE(model().passcodeCopied());
    EXPECT_EQ(presenter->joinLine(), SessionSetupPresenter::JoinLine::passcodeCopied);
    EXPECT_EQ(presenter->passcodeCopiedLine(), QStringLiteral("Passcode copied — paste it (Ctrl+V) if Zoom asks."));

    // The copied flag outlives the change of method, and the sentence names the method chosen now,
    // not the one the passcode was copied for.
    model().setJoinMethod(JoinMethod::teams);
    EXPECT_EQ(presenter->joinLine(), SessionSetupPresenter::JoinLine::passcodeCopied) << "no Teams hint yet";
    EXPECT_EQ(presenter->passcodeCopiedLine(), QStringLiteral("Passcode copied — paste it (Ctrl+V) if Teams asks."));

    model().joinTeamsByID();
    EXPECT_EQ(presenter->joinLine(), SessionSetupPresenter::JoinLine::teams);
}

TEST_F(SessionSetupPresenterTest, VideoOpensThePickerAndACancelReturnsToAudio)
{
    model().setSaveFormat(SaveFormat::video);
    EXPECT_EQ(session.picker->presented, 1);
    EXPECT_EQ(mirror().state(), MirrorState::picking);
    EXPECT_EQ(presenter->windowStatusText(), QStringLiteral("Click the meeting window…"));

    // Going back to audio does not end the picking, so the mirror is still in that state when
    // video is chosen again and no second picker is presented.
    model().setSaveFormat(SaveFormat::audio);
    model().setSaveFormat(SaveFormat::video);
    EXPECT_EQ(session.picker->presented, 1) << "nothing more while the picker shows";

    session.picker->cancel();
    QCoreApplication::processEvents();

    EXPECT_EQ(mirror().state(), MirrorState::idle);
    EXPECT_EQ(model().saveFormat(), SaveFormat::audio);
}

TEST_F(SessionSetupPresenterTest, APickedWindowChoosesVideoAndAudioOnlyKeepsTheMirror)
{
    ASSERT_EQ(model().saveFormat(), SaveFormat::audio);
    EXPECT_EQ(presenter->windowButtonTitle(), QStringLiteral("Choose Meeting Window…"));

    session.mirrorAWindow();

    EXPECT_EQ(model().saveFormat(), SaveFormat::video);
    EXPECT_EQ(presenter->windowButtonTitle(), QStringLiteral("Choose a Different Window…"));
    EXPECT_EQ(presenter->windowStatusTone(), SessionSetupPresenter::Tone::success);
    EXPECT_EQ(presenter->saveHint(), QStringLiteral("Video of the meeting window + audio · about 0.3–0.6 GB per hour."));

    // Choosing audio changes what will be saved and not what is shown, so the mirror goes on.
    model().setSaveFormat(SaveFormat::audio);

    EXPECT_EQ(mirror().state(), MirrorState::mirroring);
    EXPECT_EQ(presenter->saveHint(), QStringLiteral("Audio only · about 30–60 MB per hour. Screenshots still work."));
}

TEST_F(SessionSetupPresenterTest, AFailedWindowIsShownInRedAndAudioIsChosen)
{
    // A first window is mirrored so that the format is video beforehand. Without it the format
    // would already be audio, and the last check would prove nothing.
    session.mirrorAWindow();
    mirror().pickWindow();
    session.picker->fail(QStringLiteral("Couldn't show that window: the window has closed"));
    QCoreApplication::processEvents();

    EXPECT_EQ(mirror().state(), MirrorState::failed);
    EXPECT_EQ(presenter->windowStatusText(), QStringLiteral("Couldn't show that window: the window has closed"));
    EXPECT_EQ(presenter->windowStatusTone(), SessionSetupPresenter::Tone::failure);
    EXPECT_EQ(model().saveFormat(), SaveFormat::audio);
}

TEST_F(SessionSetupPresenterTest, TheMicrophoneMenuIsDisabledWithoutTheMicrophoneAndKeepsItsChoice)
{
    session.recorder->setSelectedInputUID(QStringLiteral("alsa_input.usb-headset"));
    EXPECT_TRUE(presenter->microphoneMenuEnabled());

    session.recorder->setCaptureMic(false);

    // The choice is kept while the menu is disabled, so it is still there if the microphone is
    // turned on again.
    EXPECT_FALSE(presenter->microphoneMenuEnabled());
    EXPECT_EQ(session.recorder->selectedInputUID(), QStringLiteral("alsa_input.usb-headset"));
}

TEST_F(SessionSetupPresenterTest, TheCompactRecorderOpensAfterTheSessionWindowCloses)
{
    presenter->openCompactRecorder();

    EXPECT_EQ(session.closed, 1);
    // Had the panel opened first, the closed count would still have been 0 and the entry would
    // read just "panel".
    EXPECT_EQ(events, QStringList({QStringLiteral("panel after close")}));
}

TEST_F(SessionSetupPresenterTest, StartSessionGoesLive)
{
    presenter->startSession();

    // The start is not awaited, so the phase is polled with the event loop running. The session is
    // then stopped, so that no recording is still going when the fixture is destroyed.
    ASSERT_TRUE(QTest::qWaitFor([this] { return model().phase() == SessionModel::Phase::live; }, test::waitCeiling()));
    test::awaitTask(model().stopSession());
}

} // namespace
} // namespace quillora
