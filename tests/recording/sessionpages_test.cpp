/*
 * Drives the session page through clicks and key presses, then checks what the window shows
 * against the SessionModel behind it. A test sets up consent and a SessionFixture, calls show() to
 * build a window over the fixture's model, and only then uses textOf, enabled or typeInto, which
 * all dereference that window. Changes that arrive asynchronously are awaited with qWaitFor under
 * one shared ceiling. The fixed qWait calls stand just before screenshots and no check depends on
 * them.
 */
#include "recording/views/recordingconsent.h"

#include "ai/awaittask.h"
#include "helperwindow.h"
#include "recorderviewfixture.h"
#include "sessionfixture.h"
#include "support/screenshot.h"
#include "support/temphome.h"
#include "support/waitceiling.h"

#include <QTest>

#include <gtest/gtest.h>

namespace quillora::test {
namespace {

using Phase = SessionModel::Phase;

// The session window's content, 1100 × 700 as the window is, over one session.
class SessionPagesTest : public ::testing::Test {
protected:
    // Must run before any other helper, since it sets the window they use. It returns void because
    // the ASSERT macros need that. The window gets the model as a raw pointer, so the
    // SessionFixture has to stay alive while the test uses the page.
    void show(SessionFixture &shown)
    {
        // The model is a required property, so it has to be handed over at creation; assigning it
        // afterwards would be too late and the window would not be created.
        host = createFromText(*engine, R"(
            import QtQuick
            import Quillora.Recording
            import Quillora.Ui
            Window {
                id: host
                required property SessionModel model
                width: 1100
                height: 700
                color: ThemeManager.backgroundColor
                SessionView {
                    anchors.fill: parent
                    model: host.model
                }
            })",
                              {{QStringLiteral("model"), QVariant::fromValue(shown.model.get())}});
        window = qobject_cast<QQuickWindow *>(host.get());
        ASSERT_TRUE(window);
        ASSERT_TRUE(showAndWait(*window));
    }
    QString textOf(const QString &name) const { return itemNamed(*window, name)->property("text").toString(); }
    bool enabled(const QString &name) const { return itemNamed(*window, name)->isEnabled(); }
    // The click comes first to put the keyboard focus in the field, as the keys go to the window
    // and not to an item. Text must stay within Latin-1: toLatin1 turns any other character into
    // 0.
    void typeInto(const QString &name, const QString &text)
    {
        clickItem(*window, name);
        for (const QChar character : text)
            QTest::keyClick(window, character.toLatin1());
    }

    // Declared before host so that it is destroyed after it: the QML objects must not outlive
    // their engine. The window pointer below owns nothing and is just host seen as a QQuickWindow.
    std::unique_ptr<QQmlEngine> engine = makeQmlEngine();
    std::unique_ptr<QObject> host;
    QQuickWindow *window = nullptr;
};

// Needs consent to be still missing when the page appears, so unlike the other tests it never
// calls acknowledge(). Clicking the notice's button must both remove the card and enable Start,
// without the page being rebuilt.
TEST_F(SessionPagesTest, AFirstTimePageShowsTheNoticeAndADisabledStart)
{
    SessionFixture session;
    show(session);

    EXPECT_TRUE(isShown(*window, QStringLiteral("setupConsentCard")));
    EXPECT_FALSE(enabled(QStringLiteral("startSessionButton")));
    EXPECT_TRUE(isShown(*window, QStringLiteral("previewPlaceholder")));
    EXPECT_FALSE(enabled(QStringLiteral("linkOpenButton")));
    QTest::qWait(100);
    saveScreenshot(*window, QStringLiteral("session-setup-first-time"));

    clickItem(*window, QStringLiteral("setupUnderstandButton"));

    EXPECT_FALSE(isShown(*window, QStringLiteral("setupConsentCard")));
    EXPECT_TRUE(enabled(QStringLiteral("startSessionButton")));
}

TEST_F(SessionPagesTest, ATeamsJoinShowsTheTeamsLine)
{
    RecordingConsent::shared().acknowledge();
    SessionFixture session;
    show(session);
    // Selects Teams in the join selector. The model is asserted straight after, because the ID and
    // passcode steps make sense only with that method chosen.
    clickItem(*window, QStringLiteral("segment2"));
    ASSERT_EQ(session.model->joinMethod(), SessionModel::JoinMethod::teams);
    typeInto(QStringLiteral("meetingIDField"), QStringLiteral("123 456 789"));
    typeInto(QStringLiteral("passcodeField"), QStringLiteral("h7Kp"));
    // The spaces typed into the ID are kept in the model, and the button's label further down
    // repeats them unchanged.
    EXPECT_EQ(session.model->meetingID(), QStringLiteral("123 456 789"));

    clickItem(*window, QStringLiteral("meetingIDOpenButton"));

    EXPECT_TRUE(isShown(*window, QStringLiteral("teamsLine")));
    EXPECT_EQ(textOf(QStringLiteral("teamsIDButton")), QStringLiteral("ID 123 456 789 ⧉"));
    EXPECT_TRUE(isShown(*window, QStringLiteral("teamsPasscodeButton")));
    EXPECT_FALSE(isShown(*window, QStringLiteral("passcodeCopiedLine")));
    QTest::qWait(100);
    saveScreenshot(*window, QStringLiteral("session-setup-teams"));
}

TEST_F(SessionPagesTest, APickedMeetingWindowIsShownAndChoosesVideo)
{
    // A real window for the picker to list. Its title is what the loop below searches for, so the
    // two strings must stay identical.
    HelperWindow meeting{QStringLiteral("Weekly sync — Zoom Meeting"), QColor(0x2d8cff), QSize(640, 360)};
    ASSERT_TRUE(meeting.id());
    RecordingConsent::shared().acknowledge();
    SessionFixture session(SessionFixture::Mirror::real);
    show(session);

    clickItem(*window, QStringLiteral("chooseWindowButton"));
    WindowPickerModel *picker = session.model->mirror()->pickerModel();
    ASSERT_TRUE(picker && picker->isShown());
    EXPECT_TRUE(enabled(QStringLiteral("chooseWindowButton"))) << "while the picker shows";
    // The picker may list other windows of the desktop too, so the row is found by its title and
    // not by a fixed index.
    for (int row = 0; row < picker->rowCount(); ++row) {
        if (picker->data(picker->index(row), WindowPickerModel::TitleRole) == QStringLiteral("Weekly sync — Zoom Meeting"))
            picker->pick(row);
    }
    // Picking only begins the mirroring; a surface that is not null is the sign that there is a
    // picture to show.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session.model->mirror()->surface().isNull(); }, test::waitCeiling()));

    EXPECT_EQ(textOf(QStringLiteral("windowStatus")), QStringLiteral("Showing"));
    // Nothing here sets the save format, so video must have come from picking the window.
    EXPECT_EQ(session.model->saveFormat(), SessionModel::SaveFormat::video);
    EXPECT_FALSE(isShown(*window, QStringLiteral("previewPlaceholder")));
    QTest::qWait(300);
    saveScreenshot(*window, QStringLiteral("session-setup-mirroring"));

    session.model->mirror()->stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return isShown(*window, QStringLiteral("previewPlaceholder")); }, test::waitCeiling()));
}

TEST_F(SessionPagesTest, TheLivePageListsTheSessionAndFollowsItsPhase)
{
    RecordingConsent::shared().acknowledge();
    SessionFixture session;
    // The meter check at the end needs a level above zero, so the peaks are set before the session
    // starts.
    session.fake.system->peaks = {0.2f, 0.35f, 0.5f};
    session.fake.mic->peaks = {0.05f, 0.1f};
    show(session);
    clickItem(*window, QStringLiteral("startSessionButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.model->phase() == Phase::live; }, test::waitCeiling()));

    EXPECT_TRUE(isShown(*window, QStringLiteral("audioPlaceholder")));
    // Capture is disabled until a window is mirrored. The shortcut is tried in this state first,
    // and again once mirrorAWindow() has enabled the button.
    EXPECT_FALSE(enabled(QStringLiteral("captureButton")));
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(session.model->itemList()->count(), 0) << "the shortcut is inert while Capture is disabled";

    session.mirrorAWindow();
    EXPECT_TRUE(enabled(QStringLiteral("captureButton")));
    // The clock stands at 12 while the note is typed and at 20 when Return sends it. The first
    // item is expected at 12, so a note carries the time its typing began, not the time it was
    // sent.
    session.tickAt(12);
    typeInto(QStringLiteral("noteField"), QStringLiteral("Budget approved for Q3"));
    session.tickAt(20);
    QTest::keyClick(window, Qt::Key_Return);
    // Adds the second item, a mark, while the clock is at 20; the capture at 31 is the third.
    QTest::keyClick(window, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    session.tickAt(31);
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    // The half second shows that the clock drops fractions: 42.5 reads 0:42, not 0:43.
    session.tickAt(42.5);
    ASSERT_EQ(session.model->itemList()->count(), 3);
    EXPECT_DOUBLE_EQ(session.model->items()[0].time, 12);
    EXPECT_EQ(textOf(QStringLiteral("sessionClock")), QStringLiteral("0:42"));
    EXPECT_GT(itemNamed(*window, QStringLiteral("callMeter"))->findChild<QQuickItem *>(QStringLiteral("meterFill"))->width(), 0);
    QTest::qWait(400);
    saveScreenshot(*window, QStringLiteral("session-live"));
}

TEST_F(SessionPagesTest, AfterStopTheBarSavesAndEverythingIsDisabled)
{
    RecordingConsent::shared().acknowledge();
    SessionFixture session;
    show(session);
    awaitTask(session.model->startSession());
    ASSERT_TRUE(QTest::qWaitFor([&] { return isShown(*window, QStringLiteral("stopButton")); }, test::waitCeiling()));
    // The first of the two notes expected in the result; the second is the text left in the field.
    session.model->markMoment();
    // Set before Stop so that the mix is held up and the page stays in its saving state long
    // enough to be checked.
    session.heldMix.holding = true;
    // Return is deliberately not pressed: stopping must pick up the unsent text by itself.
    typeInto(QStringLiteral("noteField"), QStringLiteral("Follow up with finance"));

    clickItem(*window, QStringLiteral("stopButton"));

    // One held mix means that stopping has got as far as mixing, so the page can now be checked
    // while saving.
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.heldMix.held == 1; }, test::waitCeiling()));
    EXPECT_TRUE(isShown(*window, QStringLiteral("savingLabel")));
    EXPECT_FALSE(isShown(*window, QStringLiteral("stopButton")));
    EXPECT_LT(itemNamed(*window, QStringLiteral("recordingDot"))->opacity(), 0.5);
    for (const char *name : {"captureButton", "markButton", "noteField"})
        EXPECT_FALSE(enabled(QString::fromLatin1(name))) << name;
    QTest::qWait(200);
    saveScreenshot(*window, QStringLiteral("session-live-saving"));
    // Lets the held mix finish. Without it no result would arrive and the wait below would run to
    // its ceiling.
    session.heldMix.gate.answer(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session.results.empty(); }, test::waitCeiling()));
    ASSERT_EQ(session.results[0].notes.size(), 2) << "the note being typed is kept";
}

TEST_F(SessionPagesTest, AFailedRecordingOffersToSaveTheNotes)
{
    RecordingConsent::shared().acknowledge();
    SessionFixture session;
    // With no first buffer time and no file contents on either side, neither capture has any sound
    // to give, which makes the recording fail on stop. One working side might be enough to save
    // something, so both are emptied.
    session.fake.system->firstBufferHostTime.reset();
    session.fake.mic->firstBufferHostTime.reset();
    session.fake.system->fileContents = {};
    session.fake.mic->fileContents = {};
    show(session);
    awaitTask(session.model->startSession());
    // Gives the failed session something worth saving.
    session.model->appendNote(QStringLiteral("Action items: send deck"), 4);
    awaitTask(session.model->stopSession());
    ASSERT_TRUE(session.model->recordingFailed());

    // The same stopButton item stays in place after the failure with a new label, next to the
    // separate notes-only button.
    EXPECT_EQ(textOf(QStringLiteral("stopButton")), QStringLiteral("Save Notes"));
    EXPECT_TRUE(isShown(*window, QStringLiteral("saveNotesOnlyButton")));
    EXPECT_TRUE(isShown(*window, QStringLiteral("liveError")));
    QTest::qWait(200);
    saveScreenshot(*window, QStringLiteral("session-live-recording-failed"));

    clickItem(*window, QStringLiteral("saveNotesOnlyButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session.results.empty(); }, test::waitCeiling()));
    // The result still arrives after the failure, but it must say that there is no audio with it.
    EXPECT_FALSE(session.results[0].hasAudio);
}

} // namespace
} // namespace quillora::test
