/*
 * Tests the session window's controller with a real window and model, mainly when the window may
 * close and when the program may quit. Depending on the session's phase, a close is let through,
 * refused silently, or met with a question whose reply arrives as a button index. A session that
 * is stopped and saved hands its result to the test's callback, and its alert is shown after the
 * window has gone. One window is open at a time, found through SessionWindowController::current,
 * and a null there is how the tests know it has closed.
 */
#include "recording/session/sessionwindowcontroller.h"

#include "ai/awaittask.h"
#include "export/exportfeedback.h"
#include "fakerecorderparts.h"
#include "recording/mirror/windowmirror.h"
#include "recording/session/sessionmodel.h"
#include "support/environmentoverride.h"
#include "support/qmltesting.h"
#include "support/screenshot.h"
#include "support/temphome.h"
#include "support/waitceiling.h"

#include <QCoroTimer>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace quillora::test {
namespace {

using Question = SessionWindowController::Question;
using Phase = SessionModel::Phase;

class QuietAlerts final : public ExportFeedback {
public:
    // Answers 0 at once instead of showing anything, so no test blocks on an alert. It also notes
    // whether the session window still existed, which makes the order of window and alert
    // checkable.
    int showAlert(const Alert &alert) override
    {
        alerts.push_back(alert);
        windowOpenAtAlert.push_back(SessionWindowController::current() != nullptr);
        return 0;
    }
    void revealFile(const QString &) override {}
    std::vector<Alert> alerts;
    std::vector<bool> windowOpenAtAlert;
};

// The session window in the suite's display, over a session whose recorder has fake
// captures, whose notes-only file is written a moment later, and whose alerts are
// the test's.
class SessionWindowTest : public TempHomeTest {
protected:
    // A test can end with its window open, for example after a failed assertion. That window uses
    // the fixture's engine and its session the fixture's recorder, so it is deleted here, before
    // the members go, and pending deferred deletions are carried out while they still exist.
    ~SessionWindowTest() override
    {
        if (SessionWindowController *open = SessionWindowController::current())
            delete open;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<SessionModel> makeModel()
    {
        SessionModel::Parts parts;
        // Passed by address: the sessions a test opens share this one recorder, which has to
        // outlive them.
        parts.recorder = &recorder;
        parts.feedback = alerts;
        parts.writeNotesOnlyAudio = [this](QString prefix,
                                           double) -> QCoro::Task<Result<QString, AudioMixer::MixFailure>> {
            // The sleep suspends the save, so that the saving phase lasts long enough to be
            // observed.
            co_await QCoro::sleepFor(std::chrono::milliseconds(50));
            const QString file = home.applicationFolder() + QStringLiteral("/recordings/") + prefix
                + QStringLiteral(" — notes only.m4a");
            writeFile(file, "silence");
            co_return file;
        };
        return std::make_unique<SessionModel>([this](SessionResult result) { results.push_back(std::move(result)); },
                                              std::move(parts));
    }
    SessionWindowController *open()
    {
        SessionWindowController::openSessionWindow(*engine, makeModel());
        SessionWindowController *controller = SessionWindowController::current();
        // An ASSERT macro cannot be used here, as it returns without a value; the callers assert
        // on the returned pointer instead.
        if (controller && controller->window())
            EXPECT_TRUE(QTest::qWaitForWindowExposed(controller->window(), test::waitCeiling()));
        return controller;
    }
    void goLive(SessionWindowController &controller)
    {
        fake.system->firstBufferHostTime = hostTimeForSeconds(100.02);
        awaitTask(controller.model()->startSession());
        // A failure here leaves this helper and not the calling test, which goes on with its next
        // line.
        ASSERT_EQ(controller.model()->phase(), Phase::live);
    }
    // Asks the window to close, as its close button does.
    static void closeByTheUser(SessionWindowController &controller)
    {
        controller.window()->close();
        QCoreApplication::processEvents();
    }
    // The first item of that name in the window's visual tree, its dialogs' included.
    static QQuickItem *findItem(QQuickItem *root, const QString &name)
    {
        // The search goes depth first over visual children and gives null when the name is not
        // found, so a test waiting for a dialog can simply call it again.
        if (root->objectName() == name)
            return root;
        for (QQuickItem *child : root->childItems()) {
            if (QQuickItem *found = findItem(child, name))
                return found;
        }
        return nullptr;
    }
    static QQuickItem *item(SessionWindowController &controller, const QString &name)
    {
        return findItem(controller.window()->contentItem(), name);
    }
    static bool closed() { return SessionWindowController::current() == nullptr; }

    QTemporaryDir temp;
    EnvironmentOverride temporaryFolder{"TMPDIR", QFile::encodeName(temp.path())};
    std::unique_ptr<QQmlEngine> engine = makeQmlEngine();
    FakeRecorderParts fake;
    SessionRecorder recorder{fake.parts()};
    std::shared_ptr<QuietAlerts> alerts = std::make_shared<QuietAlerts>();
    std::vector<SessionResult> results;
};

// Whether the window may close, for each state of its session, with the question
// it asks instead.
TEST_F(SessionWindowTest, ClosingIsDecidedByThePhaseAndWhetherTheSoundWasSaved)
{
    struct Case {
        const char *name;
        Phase phase;
        bool recordingFailed;
        bool closes;
        Question question;
    };
    const Case cases[] = {
        {"before a session", Phase::setup, false, true, Question::None},
        {"while saving", Phase::saving, false, false, Question::None},
        {"live", Phase::live, false, false, Question::EndSession},
        {"live, the sound not saved", Phase::live, true, false, Question::SaveNotes},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SessionWindowController *controller = open();
        ASSERT_TRUE(controller);
        std::vector<Question> asked;
        // Takes the place of the dialog: the question is noted and its answer callback dropped, so
        // nothing is decided and the session stays as it was.
        controller->setAsk([&asked](Question question, std::function<void(int)>) { asked.push_back(question); });
        // The cases share one fake, so a failure set for one of them must be cleared for the
        // others.
        fake.mixFailure = c.recordingFailed
            ? std::optional(AudioMixer::MixFailure(AudioMixer::MixError::exportFailed(QStringLiteral("no room"))))
            : std::nullopt;
        std::optional<bool> saving;
        if (c.phase != Phase::setup)
            goLive(*controller);
        if (c.recordingFailed) {
            // With the mix failing, this stop does not end the session. It stays live with
            // recordingFailed set, and the question changes from ending the session to saving the
            // notes.
            awaitTask(controller->model()->stopSession());
            ASSERT_TRUE(controller->model()->recordingFailed());
        }
        if (c.phase == Phase::saving) {
            // The save is started but not awaited. Its writer sleeps for 50 ms, and the checks for
            // the saving phase fall within that time.
            collectInto([](SessionModel &m) -> QCoro::Task<bool> {
                co_await m.saveNotesOnly();
                co_return true;
            }(*controller->model()), saving);
            ASSERT_EQ(controller->model()->phase(), Phase::saving);
        }

        EXPECT_EQ(controller->confirmSessionClose(), c.closes);
        EXPECT_EQ(asked, c.question == Question::None ? std::vector<Question>{} : std::vector<Question>{c.question});

        // The phases need different ways out: a save finishes by itself, a live session is
        // discarded without a question, and one not yet started can simply be closed.
        if (saving)
            ASSERT_TRUE(QTest::qWaitFor([&] { return saving.has_value(); }, test::waitCeiling()));
        else if (c.phase == Phase::live)
            controller->model()->discardSession();
        else
            closeByTheUser(*controller);
        ASSERT_TRUE(QTest::qWaitFor(closed, test::waitCeiling()));
        // The shared recorder must be idle before the next case begins. A stop when nothing is
        // recording does no harm; it gives an empty result.
        awaitTask(recorder.stop());
    }
}

TEST_F(SessionWindowTest, ClosingBeforeASessionClosesAtOnceAndTheNextOpeningIsFresh)
{
    SessionWindowController *first = open();
    ASSERT_TRUE(first);
    QQuickWindow *window = first->window();
    EXPECT_EQ(window->title(), QStringLiteral("Session"));
    EXPECT_EQ(window->size(), QSize(1100, 700));
    EXPECT_EQ(window->minimumSize(), QSize(820, 520));
    saveScreenshot(*window, QStringLiteral("session-window-setup"));
    // Joining gives the first session something that a fresh one lacks, so the second one's
    // platform can show that nothing was carried over.
    first->model()->setLink(QStringLiteral("zoom.us/j/123456789"));
    first->model()->joinViaLink();

    closeByTheUser(*first);

    EXPECT_TRUE(closed());
    SessionWindowController *second = open();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->model()->platform(), QStringLiteral("Session")) << "a new, empty session";
    EXPECT_TRUE(second->window()->isVisible());
}

TEST_F(SessionWindowTest, OpeningWhileOpenFrontsTheWindowAndKeepsItsSession)
{
    SessionWindowController *first = open();
    ASSERT_TRUE(first);
    goLive(*first);
    first->model()->markMoment();

    // The second model has no items. Finding the same controller with its one marked moment
    // afterwards shows that this model was not taken up and the live session was kept.
    SessionWindowController::openSessionWindow(*engine, makeModel());

    EXPECT_EQ(SessionWindowController::current(), first);
    EXPECT_EQ(first->model()->phase(), Phase::live);
    EXPECT_EQ(first->model()->items().size(), 1);
    first->model()->discardSession();
}

TEST_F(SessionWindowTest, ClosingWhileLiveAsksAndKeepRecordingChangesNothing)
{
    SessionWindowController *controller = open();
    ASSERT_TRUE(controller);
    goLive(*controller);

    closeByTheUser(*controller);

    EXPECT_EQ(controller->question(), Question::EndSession);
    QQuickItem *keep = nullptr;
    // The button may not exist yet when the question is set, so it is looked up afresh on each
    // try. Its text is checked too, because the object name gives just a position.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        keep = item(*controller, QStringLiteral("questionButton1"));
        return keep && keep->isVisible() && keep->property("text") == QStringLiteral("Keep Recording");
    }, test::waitCeiling()));
    QTest::qWait(300); // the dialog's opening transition
    saveScreenshot(*controller->window(), QStringLiteral("session-window-end-session"));
    // Emits the button's signal directly, so the test does not depend on where the button lies or
    // on mouse events.
    QMetaObject::invokeMethod(keep, "clicked");
    QCoreApplication::processEvents();

    EXPECT_FALSE(closed());
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_EQ(controller->model()->phase(), Phase::live);
    EXPECT_EQ(controller->question(), Question::None);
    controller->model()->discardSession();
}

TEST_F(SessionWindowTest, StopAndSaveKeepsTheNoteBeingTypedAndTheSummaryComesAfterTheWindow)
{
    SessionWindowController *controller = open();
    ASSERT_TRUE(controller);
    goLive(*controller);
    // The draft has not been added as a note. Stopping turns it into the session's single note, so
    // text still being typed is not lost by closing.
    controller->model()->setDraft(QStringLiteral("Typed when closing"));

    closeByTheUser(*controller);
    controller->answer(0); // "Stop & Save"

    ASSERT_TRUE(QTest::qWaitFor(closed, test::waitCeiling()));
    ASSERT_EQ(results.size(), 1u);
    ASSERT_EQ(results[0].notes.size(), 1u);
    EXPECT_EQ(results[0].notes[0].text, QStringLiteral("Typed when closing"));
    ASSERT_EQ(alerts->alerts.size(), 1u);
    // False means that current() was already null when the alert came, so the alert did not appear
    // over an open session window.
    EXPECT_EQ(alerts->windowOpenAtAlert, std::vector<bool>{false});
}

TEST_F(SessionWindowTest, AfterTheSoundWasLostDiscardClosesWithoutAResult)
{
    fake.mixFailure = AudioMixer::MixFailure(AudioMixer::MixError::exportFailed(QStringLiteral("no room")));
    SessionWindowController *controller = open();
    ASSERT_TRUE(controller);
    goLive(*controller);
    awaitTask(controller->model()->stopSession());
    ASSERT_TRUE(controller->model()->recordingFailed());

    closeByTheUser(*controller);
    ASSERT_EQ(controller->question(), Question::SaveNotes);
    // Cancel leaves the failure in place, so the next close asks again and Discard can then be
    // given.
    controller->answer(2); // "Cancel"
    EXPECT_FALSE(closed());
    closeByTheUser(*controller);
    controller->answer(1); // "Discard"

    EXPECT_TRUE(QTest::qWaitFor(closed, test::waitCeiling()));
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(alerts->alerts.empty());
}

TEST_F(SessionWindowTest, QuittingWhileLiveAsksFirstAndGoesOnOnceTheSessionIsSaved)
{
    int quits = 0;
    const auto quit = [&quits] { ++quits; };
    SessionWindowController *controller = open();
    ASSERT_TRUE(controller);
    goLive(*controller);

    SessionWindowController::requestQuit(quit);
    ASSERT_EQ(controller->question(), Question::EndSession);
    // This answer also drops the waiting quit, which has to be requested anew. If the first
    // request were still held, saving would run both, and the final count would be 3 instead of 2.
    controller->answer(1); // "Keep Recording"
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(closed());
    EXPECT_EQ(controller->model()->phase(), Phase::live);

    SessionWindowController::requestQuit(quit);
    controller->answer(0); // "Stop & Save"
    ASSERT_TRUE(QTest::qWaitFor(closed, test::waitCeiling()));
    EXPECT_TRUE(QTest::qWaitFor([&quits] { return quits == 1; }, test::waitCeiling())) << "once the session is saved";
    EXPECT_EQ(results.size(), 1u);

    SessionWindowController::requestQuit(quit); // no window: at once
    EXPECT_EQ(quits, 2);
}

} // namespace
} // namespace quillora::test
