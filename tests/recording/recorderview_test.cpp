/*
 * Tests the recorder's QML content by itself, in a plain window made from text. show() creates the
 * window around a recorder with fake captures, the tests click items by name, and tickAt moves the
 * fake clock and makes the recorder take new levels. A stop runs into HeldMix, which waits for an
 * answer, so a test can look at the saving state for as long as it needs. Files reported by the
 * view gather in the host window's `saved` list.
 */
#include "recording/views/recordingconsent.h"

#include "ai/awaittask.h"
#include "recorderviewfixture.h"
#include "support/environmentoverride.h"
#include "support/eventually.h"
#include "support/screenshot.h"
#include "support/waitceiling.h"
#include "ui/systemcolors.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace quillora::test {
namespace {

using State = SessionRecorder::State;

// The compact recorder's content in a window of its width, over a recorder with
// fake captures that hear sound, a clock the test moves and a mix it can hold.
class RecorderViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake.inputs = {{7, QStringLiteral("alsa_input.usb-headset"), QStringLiteral("USB Headset")}};
        fake.system->firstBufferHostTime = hostTimeForSeconds(100.02);
        fake.mic->firstBufferHostTime = hostTimeForSeconds(100.01);
        fake.system->status.framesWritten = 48000;
        fake.mic->status.framesWritten = 44100;
    }
    void TearDown() override
    {
        // Must come before the stop: a mix that is still being held would wait for an answer that
        // no one gives any more, and awaitTask with it.
        heldMix.holding = false;
        if (recorder->state() == State::recording)
            awaitTask(recorder->stop());
    }
    // Shows the view, with the notice already acknowledged unless told otherwise.
    void show(bool acknowledged = true)
    {
        // Done before the view is created, so that it comes up with the form and not the notice.
        if (acknowledged)
            RecordingConsent::shared().acknowledge();
        // `recorder` is a required property, so it has to be handed over at creation. The handler
        // assigns a new list instead of pushing to the old one, because QML doesn't notice a
        // change made inside a `var` array.
        host = createFromText(*engine, R"(
            import QtQuick
            import Quillora.Recording
            Window {
                id: host
                required property SessionRecorder recorder
                property var saved: []
                width: 340
                height: view.implicitHeight
                color: "#f5f5f5"
                RecorderView {
                    id: view
                    objectName: "recorderView"
                    anchors.fill: parent
                    recorder: host.recorder
                    onRecorded: path => host.saved = host.saved.concat([path])
                }
            })",
                              {{QStringLiteral("recorder"), QVariant::fromValue(recorder.get())}});
        window = qobject_cast<QQuickWindow *>(host.get());
        // A failed ASSERT leaves only this helper, not the test that called it, which then goes on
        // with whatever `window` holds.
        ASSERT_TRUE(window);
        ASSERT_TRUE(showAndWait(*window));
    }
    void startRecording()
    {
        clickItem(*window, QStringLiteral("startButton"));
        // The click only sets the start going; the state is awaited so that the next step meets a
        // running recording.
        ASSERT_TRUE(QTest::qWaitFor([this] { return recorder->state() == State::recording; }, test::waitCeiling()));
    }
    void tickAt(double seconds)
    {
        // The time is set first because updateMeters is what takes it up. The tests read labels
        // straight after this call, without waiting.
        fake.clock->elapsedSeconds = seconds;
        recorder->updateMeters();
    }
    QString textOf(const QString &name) const { return itemNamed(*window, name)->property("text").toString(); }
    QStringList saved() const { return host->property("saved").toStringList(); }

    QTemporaryDir temp;
    EnvironmentOverride temporaryFolder{"TMPDIR", QFile::encodeName(temp.path())};
    FakeRecorderParts fake;
    HeldMix heldMix;
    // The initialiser uses `fake` and `heldMix`, so both must be declared above it. It swaps the
    // mix before the recorder is made.
    std::unique_ptr<SessionRecorder> recorder = [this] {
        SessionRecorder::Parts parts = fake.parts();
        parts.mix = heldMix.mix();
        return std::make_unique<SessionRecorder>(std::move(parts));
    }();
    std::unique_ptr<QQmlEngine> engine = makeQmlEngine();
    // Owns the window that `window` merely points to. Declared after the recorder and the engine,
    // so the QML objects are destroyed before either of them.
    std::unique_ptr<QObject> host;
    QQuickWindow *window = nullptr;
};

TEST_F(RecorderViewTest, BeforeConsentOnlyTheNoticeShowsAndIUnderstandSwitchesAtOnce)
{
    show(false);
    EXPECT_TRUE(isShown(*window, QStringLiteral("consentCard")));
    EXPECT_FALSE(isShown(*window, QStringLiteral("recorderForm")));
    QTest::qWait(100);
    saveScreenshot(*window, QStringLiteral("recorder-consent"));

    clickItem(*window, QStringLiteral("understandButton"));

    // Checked without any wait, since the switch must be complete when the click returns.
    EXPECT_FALSE(isShown(*window, QStringLiteral("consentCard")));
    EXPECT_TRUE(isShown(*window, QStringLiteral("recorderForm")));
    EXPECT_TRUE(QSettings().value(QStringLiteral("sessionRecordingConsentAcknowledged")).toBool())
        << "stored at once, for the setup page too";
}

TEST_F(RecorderViewTest, WithNothingChosenStartStaysEnabledAndTheRecorderSaysWhy)
{
    show();
    // Both sources start out chosen, so one click on each toggle turns them off; the assertion
    // below makes sure of that before Start is tried.
    clickItem(*window, QStringLiteral("captureSystemToggle"));
    clickItem(*window, QStringLiteral("captureMicToggle"));
    ASSERT_FALSE(recorder->captureSystem() || recorder->captureMic());
    EXPECT_FALSE(itemNamed(*window, QStringLiteral("microphonePicker"))->isEnabled());

    clickItem(*window, QStringLiteral("startButton"));

    ASSERT_TRUE(QTest::qWaitFor([this] { return isShown(*window, QStringLiteral("lastErrorLabel")); }, test::waitCeiling()));
    EXPECT_EQ(textOf(QStringLiteral("lastErrorLabel")), QStringLiteral("Choose at least one thing to record."));
    EXPECT_TRUE(isShown(*window, QStringLiteral("startButton")));
    EXPECT_EQ(recorder->state(), State::idle);
}

TEST_F(RecorderViewTest, TheControlsFollowTheRecordersStateAndAStopCallsBackWithTheFile)
{
    show();
    EXPECT_TRUE(itemNamed(*window, QStringLiteral("microphonePicker"))->isEnabled());
    startRecording();

    EXPECT_FALSE(isShown(*window, QStringLiteral("startButton")));
    EXPECT_TRUE(isShown(*window, QStringLiteral("stopButton")));
    for (const char *name : {"captureSystemToggle", "captureMicToggle", "microphonePicker"})
        EXPECT_FALSE(itemNamed(*window, QString::fromLatin1(name))->isEnabled()) << name;
    // Seconds are cut off, not rounded: 7.4 shows 0:07, and 3599.9 stays at 59:59, where rounding
    // would already give 1:00:00. At exactly 3600 the hour appears.
    const struct {
        double seconds;
        const char *shown;
    } clock[] = {{7.4, "0:07"}, {3599.9, "59:59"}, {3600, "1:00:00"}};
    for (const auto &c : clock) {
        tickAt(c.seconds);
        EXPECT_EQ(textOf(QStringLiteral("elapsedLabel")), QString::fromLatin1(c.shown));
    }

    clickItem(*window, QStringLiteral("stopButton"));
    // One held mix means that the stop has got as far as mixing and waits there, so the saving
    // label can be checked and photographed without a race.
    ASSERT_TRUE(QTest::qWaitFor([this] { return heldMix.held == 1; }, test::waitCeiling()));
    EXPECT_TRUE(isShown(*window, QStringLiteral("savingLabel")));
    EXPECT_EQ(textOf(QStringLiteral("savingLabel")), QStringLiteral("Saving recording…"));
    EXPECT_FALSE(isShown(*window, QStringLiteral("stopButton")));
    QTest::qWait(100);
    saveScreenshot(*window, QStringLiteral("recorder-saving"));
    EXPECT_TRUE(saved().isEmpty());

    // Lets the mix go on; only after this may the view report a file.
    heldMix.gate.answer(true);

    ASSERT_TRUE(QTest::qWaitFor([this] { return !saved().isEmpty(); }, test::waitCeiling()));
    ASSERT_EQ(saved().size(), 1);
    EXPECT_TRUE(saved()[0].endsWith(QStringLiteral(".m4a")));
    EXPECT_TRUE(QFile::exists(saved()[0]));
    EXPECT_TRUE(isShown(*window, QStringLiteral("startButton")));
}

TEST_F(RecorderViewTest, AStopThatSavesNothingCallsNothingAndShowsTheReason)
{
    // Without the time of a first buffer neither source counts as having recorded. The mix gets
    // the same answer as in a successful stop, so it is these two resets that make it fail.
    fake.system->firstBufferHostTime.reset();
    fake.mic->firstBufferHostTime.reset();
    show();
    startRecording();

    clickItem(*window, QStringLiteral("stopButton"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return heldMix.held == 1; }, test::waitCeiling()));
    heldMix.gate.answer(true);

    ASSERT_TRUE(QTest::qWaitFor([this] { return recorder->state() == State::idle; }, test::waitCeiling()));
    // The label is polled even though the recorder is already idle, as the text may arrive a
    // little after the state.
    EXPECT_EVENTUALLY_TRUE(textOf(QStringLiteral("lastErrorLabel"))
                               .startsWith(QStringLiteral("Couldn't save the recording: Nothing was recorded.")))
        << textOf(QStringLiteral("lastErrorLabel")).toStdString();
    EXPECT_TRUE(saved().isEmpty());
}

TEST_F(RecorderViewTest, TheSilentMicrophoneHintShowsOnlyWhileRecording)
{
    fake.system->peaks = {0.3f};
    fake.mic->peaks = {0.001f};
    show();
    EXPECT_FALSE(isShown(*window, QStringLiteral("micSilentHint")));
    startRecording();
    // Two ticks are needed for a silence to have a length: here 4.4 seconds pass between them with
    // the microphone at 0.001, while the system's sound stays audible at 0.3.
    tickAt(0.1);
    tickAt(4.5);
    ASSERT_TRUE(recorder->micSilent());

    EXPECT_TRUE(isShown(*window, QStringLiteral("micSilentHint")));
    EXPECT_EQ(textOf(QStringLiteral("micSilentHint")),
              QStringLiteral("Your microphone is silent. If your laptop's lid is closed, its built-in mic is off — pick "
                             "another microphone above."));
    QTest::qWait(200);
    saveScreenshot(*window, QStringLiteral("recorder-mic-silent"));

    clickItem(*window, QStringLiteral("stopButton"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return heldMix.held == 1; }, test::waitCeiling()));
    // Checked while the mix is held, so the hint has to go as soon as recording ends and not only
    // when the file is done.
    EXPECT_FALSE(isShown(*window, QStringLiteral("micSilentHint"))) << "not while finishing";
    heldMix.gate.answer(true);
    ASSERT_TRUE(QTest::qWaitFor([this] { return recorder->state() == State::idle; }, test::waitCeiling()));
    EXPECT_FALSE(isShown(*window, QStringLiteral("micSilentHint")));
}

TEST_F(RecorderViewTest, LevelBarsFillByTheirLevelOnlyWhileTheirSourceRecords)
{
    fake.system->peaks = {0.25f};
    fake.mic->peaks = {0.95f};
    show();
    QQuickItem *systemFill = itemNamed(*window, QStringLiteral("systemLevelBar"))->findChild<QQuickItem *>(QStringLiteral("levelFill"));
    QQuickItem *micFill = itemNamed(*window, QStringLiteral("micLevelBar"))->findChild<QQuickItem *>(QStringLiteral("levelFill"));
    ASSERT_TRUE(systemFill && micFill);
    // The system bar's width serves as the measure for both fills, so the two bars must be equally
    // wide.
    const double barWidth = itemNamed(*window, QStringLiteral("systemLevelBar"))->width();
    EXPECT_EQ(systemFill->width(), 0) << "idle bars are empty";
    EXPECT_DOUBLE_EQ(itemNamed(*window, QStringLiteral("systemLevelBar"))->opacity(), 0.4);

    startRecording();
    tickAt(0.1);

    // The fill follows the square root of the level times 1.2: 0.25 gives 0.6 of the bar, and 0.95
    // would give about 1.17 and stops at the full width. The widths are awaited, to within half a
    // pixel, because they need not be there right after the tick.
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(systemFill->width() - 0.6 * barWidth) < 0.5; }, test::waitCeiling()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(micFill->width() - barWidth) < 0.5; }, test::waitCeiling()));
    const SystemColors colors;
    EXPECT_EQ(systemFill->property("color").value<QColor>(), colors.green());
    EXPECT_EQ(micFill->property("color").value<QColor>(), colors.red()) << "above 0.9";
    EXPECT_DOUBLE_EQ(itemNamed(*window, QStringLiteral("systemLevelBar"))->opacity(), 1.0);
}

TEST_F(RecorderViewTest, AMicrophoneThatVanishedFallsBackToTheDefaultWhenTheViewShowsAgain)
{
    show();
    recorder->setSelectedInputUID(QStringLiteral("alsa_input.usb-headset"));
    EXPECT_EQ(itemNamed(*window, QStringLiteral("microphonePicker"))->property("currentText"), QStringLiteral("USB Headset"));
    // The device disappears while the view is hidden, so only showing it again can bring the
    // recorder to look at the inputs anew. The selection must then be empty, which the picker
    // shows as the system default.
    window->hide();
    fake.inputs.clear();

    ASSERT_TRUE(showAndWait(*window));

    EXPECT_EQ(recorder->selectedInputUID(), QString());
    EXPECT_EQ(itemNamed(*window, QStringLiteral("microphonePicker"))->property("currentText"), QStringLiteral("System default"));
}

} // namespace
} // namespace quillora::test
