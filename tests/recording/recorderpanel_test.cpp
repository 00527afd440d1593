/*
 * Drives the floating recorder panel as a real window on the screen. Most tests share a fixture
 * whose recorder runs on fake captures and a fake clock: they open the panel through
 * RecordingWindows, click its items by name and wait for the recorder or the window to follow. The
 * last test builds its own recorder with default parts over a test sound server and plays two
 * tones into it. Consent has to be acknowledged before a test can click the start button straight
 * away.
 */
#include "recording/views/recordingconsent.h"
#include "recording/windows/recordingwindows.h"

#include "ai/awaittask.h"
#include "recorderviewfixture.h"
#include "support/environmentoverride.h"
#include "support/screenshot.h"
#include "support/temphome.h"
#include "support/testsoundserver.h"
#include "support/waitceiling.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>

namespace quillora::test {
namespace {

using State = SessionRecorder::State;

// _NET_WM_DESKTOP of `window` as its X server holds it; none when it is not set.
std::optional<std::uint32_t> desktopOf(QWindow &window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return std::nullopt;
    // The array's size counts the terminating zero, which is not part of the atom's name, hence
    // the minus one. The 1 asks only for an existing atom, so a name the server has never seen
    // gives XCB_ATOM_NONE. XCB leaves its replies to the caller to free, which is why both are
    // held with std::free.
    const char name[] = "_NET_WM_DESKTOP";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr), &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return std::nullopt;
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, xcb_window_t(window.winId()), atom->atom,
                                                XCB_ATOM_CARDINAL, 0, 1),
                               nullptr),
        &std::free);
    // One 32-bit value was asked for, so a set property answers with exactly four bytes; an unset
    // one answers with a length of zero.
    if (!reply || xcb_get_property_value_length(reply.get()) != 4)
        return std::nullopt;
    return *static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
}

// The panel as the application makes it, through the engine's windows, over a
// recorder with fake captures.
class RecorderPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake.system->firstBufferHostTime = hostTimeForSeconds(100.02);
        fake.system->status.framesWritten = 48000;
    }
    void TearDown() override
    {
        // A recording still running, for example after a failed assertion, is stopped and waited
        // for here, before the members it uses are destroyed.
        if (recorder.state() == State::recording)
            awaitTask(recorder.stop());
    }
    QQuickWindow &showPanel(RecordingWindows::RecordedHandler onRecorded = {})
    {
        windows.showRecorderPanel(std::move(onRecorded));
        QQuickWindow *panel = windows.recorderPanel();
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and can't stand
        // in a function that returns a reference.
        EXPECT_TRUE(panel);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel, test::waitCeiling()));
        return *panel;
    }

    // The order of these members matters. The folder must exist before TMPDIR names it, `fake`
    // before the recorder takes its parts, and the engine and recorder before the windows that
    // refer to them. Destruction runs the other way, so the windows go before what they use.
    QTemporaryDir temp;
    EnvironmentOverride temporaryFolder{"TMPDIR", QFile::encodeName(temp.path())};
    FakeRecorderParts fake;
    SessionRecorder recorder{fake.parts()};
    std::unique_ptr<QQmlEngine> engine = makeQmlEngine();
    RecordingWindows windows{*engine, recorder};
    QStringList saved;
};

TEST_F(RecorderPanelTest, AFloatingToolWindowAtTheTopRightOfTheScreenOnEveryDesktop)
{
    QQuickWindow &panel = showPanel();

    EXPECT_EQ(panel.title(), QStringLiteral("Record Session"));
    EXPECT_TRUE(panel.flags().testFlag(Qt::Tool));
    EXPECT_TRUE(panel.flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(panel.flags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(panel.width(), 340);
    EXPECT_EQ(panel.minimumSize(), panel.maximumSize()) << "not resizable";
    QQuickItem *view = itemNamed(panel, QStringLiteral("recorderView"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.height() == qCeil(view->implicitHeight()); }, test::waitCeiling()))
        << "as high as its content";
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::right() is the last pixel inside, one less than the edge, so both sides add one. On a
    // usable area that ends at 1920, the panel's frame must end at 1896.
    EXPECT_EQ(panel.frameGeometry().right() + 1, available.right() + 1 - 24);
    EXPECT_EQ(panel.frameGeometry().top(), available.top() + 24);
    // All bits set is the value by which the window manager hints mean every desktop.
    EXPECT_EQ(desktopOf(panel), 0xFFFFFFFFu);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&panel, test::waitCeiling())) << "it takes the keyboard";
}

TEST_F(RecorderPanelTest, ItGrowsWithTheFormThatReplacesTheNotice)
{
    QQuickWindow &panel = showPanel();
    // This test leaves consent alone, since it needs the notice still showing: clickItem fails on
    // a button that isn't visible.
    clickItem(panel, QStringLiteral("understandButton"));

    QQuickItem *start = itemNamed(panel, QStringLiteral("startButton"));
    // Both conditions are awaited together because the panel grows in steps: the button's lower
    // edge must be inside it, and the minimum and maximum size must be equal again, so that the
    // panel can't be resized at its new height.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return start->mapToScene(QPointF(0, start->height())).y() <= panel.height() && panel.minimumSize() == panel.maximumSize();
    }, test::waitCeiling())) << "the form's last row is inside the panel";
}

TEST_F(RecorderPanelTest, ALaterCallMakesNothingNewAndKeepsTheFirstCallback)
{
    RecordingConsent::shared().acknowledge();
    QQuickWindow &panel = showPanel([this](const QString &path) { saved.append(QStringLiteral("first ") + path); });
    const qsizetype windowsBefore = QGuiApplication::topLevelWindows().size();
    // The two callbacks differ only in the word they put before the path, so the single saved
    // entry tells which one ran, and a second entry would show that both did.
    windows.showRecorderPanel([this](const QString &path) { saved.append(QStringLiteral("second ") + path); });
    EXPECT_EQ(windows.recorderPanel(), &panel);
    EXPECT_EQ(QGuiApplication::topLevelWindows().size(), windowsBefore) << "no second panel";

    clickItem(panel, QStringLiteral("startButton"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return recorder.state() == State::recording; }, test::waitCeiling()));
    clickItem(panel, QStringLiteral("stopButton"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !saved.isEmpty(); }, test::waitCeiling()));

    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(saved[0].startsWith(QStringLiteral("first "))) << saved[0].toStdString();
}

TEST_F(RecorderPanelTest, ClosedDuringARecordingItReopensShowingStopAndTheTime)
{
    RecordingConsent::shared().acknowledge();
    QQuickWindow &panel = showPanel();
    clickItem(panel, QStringLiteral("startButton"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return recorder.state() == State::recording; }, test::waitCeiling()));

    panel.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.isVisible(); }, test::waitCeiling()));
    // The clock moves before updateMeters, so the update reads 75 seconds, shown as 1:15 once the
    // panel is back.
    fake.clock->elapsedSeconds = 75;
    recorder.updateMeters();
    EXPECT_EQ(recorder.state(), State::recording) << "closing only hides the panel";

    windows.showRecorderPanel({});

    // Waits on the reference from the first call: the same window must come back, not a new one.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, test::waitCeiling()));
    EXPECT_TRUE(isShown(panel, QStringLiteral("stopButton")));
    EXPECT_EQ(itemNamed(panel, QStringLiteral("elapsedLabel"))->property("text"), QStringLiteral("1:15"));
    // A window manager drops this property when a window is withdrawn, so the value from the first
    // showing can't be relied on after a close.
    EXPECT_EQ(desktopOf(panel), 0xFFFFFFFFu) << "said again for the new mapping";
}

// The panel over the real recorder on a sound server of the test's own: the call's
// sound and the microphone both heard.
TEST(RecorderPanelOnTheSoundServerTest, BothBarsMoveWhileRecording)
{
    TempHome home;
    QTemporaryDir temp;
    EnvironmentOverride temporaryFolder{"TMPDIR", QFile::encodeName(temp.path())};
    TestSoundServer server;
    ASSERT_TRUE(server.isRunning());
    SessionRecorder recorder{SessionRecorder::Parts{}};
    recorder.refreshInputs();
    RecordingConsent::shared().acknowledge();
    const std::unique_ptr<QQmlEngine> engine = makeQmlEngine();
    RecordingWindows windows{*engine, recorder};
    windows.showRecorderPanel({});
    QQuickWindow &panel = *windows.recorderPanel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, test::waitCeiling()));

    TonePlayer call(server, TestSoundServer::speakers);
    TonePlayer voice(server, TestSoundServer::microphoneFeed);
    clickItem(panel, QStringLiteral("startButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.state() == State::recording; }, test::waitCeiling()));
    // Each tone plays on a thread of its own, so both sound together while this thread keeps
    // handling events for the recorder and the panel.
    std::thread callThread([&] { call.play(440, 2.5, 0.3f); });
    std::thread voiceThread([&] { voice.play(660, 2.5, 0.5f); });
    // The result is kept and checked only after the joins. An ASSERT here would leave the test
    // with both threads still joinable, and destroying such a std::thread ends the program.
    const bool bothHeard = QTest::qWaitFor([&] { return recorder.systemLevel() > 0.1f && recorder.micLevel() > 0.1f; }, test::waitCeiling());
    QTest::qWait(400);
    saveScreenshot(panel, QStringLiteral("recorder-recording"));
    callThread.join();
    voiceThread.join();

    EXPECT_TRUE(bothHeard);
    // The joins hold up this thread's event loop, so the bars are measured much as the screenshot
    // caught them, even though the tones are over by now.
    for (const char *bar : {"systemLevelBar", "micLevelBar"})
        EXPECT_GT(itemNamed(panel, QString::fromLatin1(bar))->findChild<QQuickItem *>(QStringLiteral("levelFill"))->width(), 40) << bar;
    const std::optional<QString> file = awaitTask(recorder.stop());
    EXPECT_TRUE(file && QFile::exists(*file));
}

} // namespace
} // namespace quillora::test
