/*
 * Drives the live page's presenter the way the page would, with a real session model and recorder
 * over fake captures. Edits and button presses go in through the presenter. The tests then read
 * the presenter's texts and flags, the model's items and the delivered results. Time stands still
 * until a test moves it with tickAt, so the expected note times are exact. The session is already
 * live when a test body begins.
 */
#include "recording/pages/sessionlivepresenter.h"

#include "ai/awaittask.h"
#include "sessionfixture.h"
#include "support/temphome.h"
#include "support/waitceiling.h"

#include <QTest>

#include <gtest/gtest.h>

namespace quillora {
namespace {

using Phase = SessionModel::Phase;
using Kind = SessionItem::Kind;

// The live page's presenter over a real session model, live on a recorder with fake
// captures whose clock the test sets.
class SessionLivePresenterTest : public test::TempHomeTest {
protected:
    // The presenter gets its model before the session starts, so it is attached when the phase
    // turns live.
    SessionLivePresenterTest()
    {
        presenter.setModel(session.model.get());
        test::awaitTask(model().startSession());
    }
    SessionModel &model() { return *session.model; }
    // Types `text` into the note field at `seconds`, character by character.
    void typeAt(double seconds, const QString &text)
    {
        // The clock is set once for the whole text, so its characters share one time. Each call
        // passes the full new text, one character longer than the last, as a text field does while
        // someone types.
        session.tickAt(seconds);
        for (qsizetype length = 1; length <= text.size(); ++length)
            presenter.editDraft(model().draft() + text.mid(length - 1, 1));
    }

    // Declared before the presenter, so the presenter is destroyed first, while the model it
    // points to still exists.
    test::SessionFixture session;
    SessionLivePresenter presenter;
};

TEST_F(SessionLivePresenterTest, CaptureWaitsForAMirroredFrame)
{
    ASSERT_EQ(model().phase(), Phase::live);
    EXPECT_FALSE(presenter.captureEnabled());
    // With no window the model's own captureScreenshot would leave a message. The empty error
    // below shows that the presenter stopped the request before it got there.
    presenter.capture();
    EXPECT_TRUE(model().items().isEmpty()) << "its shortcut does nothing while disabled";
    EXPECT_TRUE(model().error().isEmpty());

    session.mirrorAWindow();

    EXPECT_TRUE(presenter.captureEnabled());
    presenter.capture();
    ASSERT_EQ(model().items().size(), 1);
    EXPECT_EQ(model().items()[0].kind, Kind::capture);
}

// The mirrored window closes during the session: the page says so where its
// picture was, offers to choose a window again, and Capture no longer takes the
// last picture it showed.
TEST_F(SessionLivePresenterTest, AWindowThatClosesIsSaidAndItsLastPictureIsNotCaptured)
{
    EXPECT_EQ(presenter.pictureLine(), QStringLiteral("Recording audio"));
    EXPECT_EQ(presenter.windowButtonTitle(), QStringLiteral("Show the Meeting Window…"));
    session.mirrorAWindow();
    ASSERT_TRUE(presenter.captureEnabled());

    // Tells the mirror that its window is gone, as the frame source would. The events that follow
    // let the change reach the presenter before it is read.
    session.sources.back()->gone(hostTimeNow());
    QCoreApplication::processEvents();

    EXPECT_FALSE(presenter.hasSurface());
    EXPECT_EQ(presenter.pictureLine(),
              QStringLiteral("The meeting window closed — the movie stops here; the sound goes on."));
    EXPECT_EQ(presenter.windowButtonTitle(), QStringLiteral("Choose Window…"));
    EXPECT_FALSE(presenter.captureEnabled());
    // Goes past the presenter to show that the model refuses by itself as well, so the last
    // picture can't be captured by either way in.
    model().captureScreenshot(); // the shortcut's way in, were it not disabled
    EXPECT_TRUE(model().items().isEmpty());

    // A window picked again is shown, and captured.
    session.mirrorAWindow(Qt::green);
    EXPECT_EQ(presenter.pictureLine(), QStringLiteral("Recording audio"));
    presenter.capture();
    ASSERT_EQ(model().items().size(), 1);
    // The first window had the fixture's default blue, so a green pixel shows that the capture
    // comes from the window picked second.
    EXPECT_EQ(model().items()[0].image.pixelColor(5, 5), QColor(Qt::green));
}

TEST_F(SessionLivePresenterTest, ANoteIsTimedFromItsFirstCharacterAndClearingRestartsIt)
{
    // Typed at 12 and committed at 40: the note must carry 12, the time of its first letter.
    typeAt(12, QStringLiteral("Budget"));
    session.tickAt(40);
    presenter.commitDraft();

    typeAt(50, QStringLiteral("Oops"));
    // Four cuts empty the four letters of "Oops". The empty field drops the start time of 50, so
    // the next letter, typed at 55, sets a new one. Without that the second note would carry 50.
    for (int i = 0; i < 4; ++i)
        presenter.editDraft(model().draft().chopped(1));
    typeAt(55, QStringLiteral("Owner: Sam"));
    session.tickAt(60);
    presenter.commitDraft();

    ASSERT_EQ(model().items().size(), 2);
    EXPECT_EQ(model().items()[0].text, QStringLiteral("Budget"));
    EXPECT_DOUBLE_EQ(model().items()[0].time, 12);
    EXPECT_EQ(model().items()[1].text, QStringLiteral("Owner: Sam"));
    EXPECT_DOUBLE_EQ(model().items()[1].time, 55);
    EXPECT_EQ(model().draft(), QString());
}

// Spaces start a draft like other characters do, so it is the commit that must find the text
// blank. The field still empties, or the spaces would stand before the next note.
TEST_F(SessionLivePresenterTest, ABlankNoteAddsNothingAndEmptiesTheField)
{
    typeAt(3, QStringLiteral("   "));
    presenter.commitDraft();

    EXPECT_TRUE(model().items().isEmpty());
    EXPECT_EQ(model().draft(), QString());
}

TEST_F(SessionLivePresenterTest, StopKeepsTheNoteBeingTypedAndDimsTheBarWhileSaving)
{
    EXPECT_EQ(presenter.stopTitle(), QStringLiteral("Stop"));
    EXPECT_DOUBLE_EQ(presenter.dotOpacity(), 1.0);
    session.mirrorAWindow();
    typeAt(8, QStringLiteral("Decision: ship"));
    // The saving phase passes while stop runs and is over once a result has arrived. The handler
    // therefore copies the presenter's values at the moment the phase changes. They are saving,
    // live, captureEnabled and whether the dot is dimmed, which holds for its 0.3 and not for 1.0.
    std::vector<bool> whileSaving;
    QObject::connect(&model(), &SessionModel::phaseChanged, &presenter, [&] {
        if (model().phase() == Phase::saving)
            whileSaving = {presenter.saving(), presenter.live(), presenter.captureEnabled(), presenter.dotOpacity() < 0.5};
    });

    // The draft is not committed first: stop has to turn it into a note with its start time of 8.
    // The call doesn't wait for the saving, hence the wait for a result below.
    presenter.stop();

    ASSERT_TRUE(QTest::qWaitFor([this] { return !session.results.empty(); }, test::waitCeiling()));
    EXPECT_EQ(whileSaving, std::vector<bool>({true, false, false, true}));
    ASSERT_EQ(session.results[0].notes.size(), 1);
    EXPECT_EQ(session.results[0].notes[0].text, QStringLiteral("Decision: ship"));
    EXPECT_DOUBLE_EQ(session.results[0].notes[0].time, 8);
}

TEST_F(SessionLivePresenterTest, AFailedRecordingTurnsStopIntoSaveNotes)
{
    // Captures with no first buffer and no contents leave nothing to save. The stop then fails and
    // the session goes back to live with recordingFailed set.
    session.fake.system->firstBufferHostTime.reset();
    session.fake.mic->firstBufferHostTime.reset();
    session.fake.system->fileContents = {};
    session.fake.mic->fileContents = {};
    test::awaitTask(model().stopSession());
    ASSERT_TRUE(model().recordingFailed());
    ASSERT_EQ(model().phase(), Phase::live);

    EXPECT_EQ(presenter.stopTitle(), QStringLiteral("Save Notes"));
    EXPECT_EQ(presenter.stopSymbol(), QStringLiteral("square.and.arrow.down"));

    presenter.saveNotesOnly();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !session.results.empty(); }, test::waitCeiling()));
    EXPECT_FALSE(session.results[0].hasAudio);
}

TEST_F(SessionLivePresenterTest, TheClockAndTheShortcutsTexts)
{
    // Fractions are cut and not rounded, so 599.99 stays 9:59. 3599 and 3600 lie on both sides of
    // the point where the hour appears.
    const struct {
        double seconds;
        const char *shown;
    } clock[] = {{0, "0:00"}, {599.99, "9:59"}, {3599, "59:59"}, {3600, "1:00:00"}};
    for (const auto &c : clock) {
        session.tickAt(c.seconds);
        EXPECT_EQ(presenter.clockText(), QString::fromLatin1(c.shown));
    }
    EXPECT_EQ(presenter.captureToolTip(), QStringLiteral("Screenshot the meeting (Ctrl+Shift+S)"));
    EXPECT_EQ(presenter.markToolTip(), QStringLiteral("Mark this moment (Ctrl+Shift+M)"));
}

} // namespace
} // namespace quillora
