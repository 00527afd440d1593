/*
 * Runs SessionRecorder with the real captures against a sound server that belongs to the test, and
 * checks the files it leaves behind. The fixture wraps each capture so that the track it returns
 * on stop is also kept for the test, whose start times then serve to place sounds in the mixed
 * file. Tests cover a normal stop, quitting while recording, and the server ending mid-recording.
 * Each one also checks that no session folder is left in progress.
 */
#include "recording/recorder/sessionrecorder.h"

#include "ai/awaittask.h"
#include "mixedmedia.h"
#include "support/environmentoverride.h"
#include "support/temphome.h"
#include "support/testsoundserver.h"
#include "support/waitceiling.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace quillora {
namespace {

using test::TestSoundServer;
using namespace std::chrono_literals;

// The real capture, with the track it gives noted for the test.
class NotedCapture final : public RecorderCapture {
public:
    // Keeps references to the fixture's list and lock, so the fixture must outlive every capture
    // made from its parts.
    NotedCapture(std::unique_ptr<RecorderCapture> real, QList<AudioMixer::Track> &noted, std::mutex &lock)
        : m_real(std::move(real)), m_noted(noted), m_lock(lock)
    {
    }
    Result<void, CaptureStartError> start(const QString &filePath) override { return m_real->start(filePath); }
    std::optional<AudioMixer::Track> stop() override
    {
        // The real stop runs before the lock is taken, so one capture's slow stop never holds up
        // the other; the lock guards just the append. A capture that returns no track is passed on
        // as it is and leaves no entry.
        auto track = m_real->stop();
        const std::lock_guard lock(m_lock);
        if (track)
            m_noted.append(*track);
        return track;
    }
    CaptureWriteStatus writeStatus() const override { return m_real->writeStatus(); }
    float takePeak() override { return m_real->takePeak(); }

private:
    std::unique_ptr<RecorderCapture> m_real;
    QList<AudioMixer::Track> &m_noted;
    std::mutex &m_lock;
};

// Puts a steady_clock moment on the scale of the captures' start times, in nanoseconds, so that
// the two can be subtracted from each other.
HostTime hostTimeOf(std::chrono::steady_clock::time_point moment)
{
    return HostTime(std::chrono::nanoseconds(moment.time_since_epoch()).count());
}

// The real captures and mixer on a sound server of the test's own.
class RecordingOnTheSoundServerTest : public test::TempHomeTest {
protected:
    // Members are initialised before this body runs, so the temporary folder and the server are
    // already in place. The lambdas copy the factory, which is a local here, and reach the list
    // and lock through this.
    RecordingOnTheSoundServerTest()
    {
        const CaptureFactory real = CaptureFactory::soundServer();
        parts.captures.system = [this, real] {
            return std::unique_ptr<RecorderCapture>(std::make_unique<NotedCapture>(real.system(), tracks, tracksLock));
        };
        parts.captures.microphone = [this, real](std::optional<std::uint32_t> deviceId) {
            return std::unique_ptr<RecorderCapture>(
                std::make_unique<NotedCapture>(real.microphone(deviceId), tracks, tracksLock));
        };
    }
    // Lists the working folders of sessions not yet finished. Empty after a stop or a quit means
    // the recorder has cleaned up after itself.
    QStringList temporaryFolders() const
    {
        return QDir(home.applicationFolder() + QStringLiteral("/recordings-in-progress"))
            .entryList({QStringLiteral("session-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    }
    QString recordings() const { return home.applicationFolder() + QStringLiteral("/recordings"); }

    // The order of these members matters: the folder must exist before TMPDIR can point at it, and
    // TMPDIR is set before the server is constructed. Destruction runs the other way, so the
    // folder goes after the server.
    QTemporaryDir temp;
    test::EnvironmentOverride temporaryFolder{"TMPDIR", QFile::encodeName(temp.path())};
    TestSoundServer server;
    SessionRecorder::Parts parts;
    QList<AudioMixer::Track> tracks;
    std::mutex tracksLock;
};

// GIVEN a tone on the speakers and then another into the microphone, WHEN they are
// recorded for about 3 s, THEN one M4A in the recordings folder holds each where it
// played, lined up on the earlier of the two captures' starts.
TEST_F(RecordingOnTheSoundServerTest, RecordsTheComputersSoundAndTheMicrophoneIntoOneFile)
{
    ASSERT_TRUE(server.isRunning());
    SessionRecorder recorder(parts);
    test::TonePlayer speakers(server, TestSoundServer::speakers);
    test::TonePlayer microphone(server, TestSoundServer::microphoneFeed);

    test::awaitTask(recorder.start());
    ASSERT_EQ(recorder.state(), SessionRecorder::State::recording) << recorder.lastError().toStdString();
    // Leaves a quiet stretch ahead of the first tone. The silence check at the end looks 0.25 s
    // back from that tone and needs recorded sound there.
    std::this_thread::sleep_for(500ms);
    const HostTime callTone = hostTimeOf(speakers.play(1000, 0.8));
    std::this_thread::sleep_for(300ms);
    const HostTime micTone = hostTimeOf(microphone.play(500, 0.8));
    std::this_thread::sleep_for(300ms);
    const std::optional<QString> saved = test::awaitTask(recorder.stop());

    ASSERT_TRUE(saved) << recorder.lastError().toStdString();
    EXPECT_EQ(QFileInfo(*saved).absolutePath(), recordings());
    EXPECT_TRUE(temporaryFolders().isEmpty());
    // One track from each capture. They are listed in the order the captures stopped, which is not
    // fixed, so the earlier start is found with min and not by index.
    ASSERT_EQ(tracks.size(), 2);
    ASSERT_TRUE(recorder.lastAudioStartHostTime());
    EXPECT_EQ(*recorder.lastAudioStartHostTime(), std::min(tracks[0].startHostTime, tracks[1].startHostTime));

    const auto mixed = test::decodeAudio(*saved);
    ASSERT_TRUE(mixed);
    // Turns a moment into seconds within the saved file, whose zero is the earlier capture's
    // start. A tone begun 0.7 s after that start gives 0.7, and its pitch is then measured from
    // 0.85 to 1.35 s, clear of its onset. Both pitch checks allow 5 percent.
    const auto placed = [&](HostTime moment) { return secondsForHostTime(moment - *recorder.lastAudioStartHostTime()); };
    EXPECT_NEAR(mixed->toneFrequencyHz(0, placed(callTone) + 0.15, placed(callTone) + 0.65), 1000, 50);
    EXPECT_NEAR(mixed->toneFrequencyHz(0, placed(micTone) + 0.15, placed(micTone) + 0.65), 500, 25);
    EXPECT_LT(mixed->peak(0, placed(callTone) - 0.25, placed(callTone) - 0.1), 0.01) << "silence before the call's tone";
}

TEST_F(RecordingOnTheSoundServerTest, QuittingWhileRecordingKeepsBothRawFiles)
{
    ASSERT_TRUE(server.isRunning());
    SessionRecorder recorder(parts);
    test::awaitTask(recorder.start());
    ASSERT_EQ(recorder.state(), SessionRecorder::State::recording) << recorder.lastError().toStdString();
    std::this_thread::sleep_for(1s);

    // Called in place of stop(), with the recording still running: nothing is mixed, and the two
    // raw files are moved to the recordings folder instead.
    recorder.keepRecordingForQuit();

    const QStringList kept = QDir(recordings()).entryList(QDir::Files);
    ASSERT_EQ(kept.size(), 2) << kept.join(u',').toStdString();
    EXPECT_TRUE(kept[0].endsWith(QStringLiteral(" (call — raw).caf")) || kept[1].endsWith(QStringLiteral(" (call — raw).caf")));
    EXPECT_TRUE(kept[0].endsWith(QStringLiteral(" (mic — raw).caf")) || kept[1].endsWith(QStringLiteral(" (mic — raw).caf")));
    // The names alone would also pass for files with hardly any sound in them, so the size is
    // checked as well.
    for (const QString &name : kept)
        EXPECT_GT(QFileInfo(recordings() + u'/' + name).size(), 4096);
    EXPECT_TRUE(temporaryFolders().isEmpty());
}

// GIVEN a recording of the computer's sound and the microphone, WHEN the sound server
// ends a second in, THEN the recorder says the recording stopped there and what is
// kept, and Stop saves a file as long as the clock says was heard.
TEST_F(RecordingOnTheSoundServerTest, TheSoundServerGoingAwayStopsTheRecordingWhereItWas)
{
    ASSERT_TRUE(server.isRunning());
    SessionRecorder recorder(parts);
    test::awaitTask(recorder.start());
    ASSERT_EQ(recorder.state(), SessionRecorder::State::recording) << recorder.lastError().toStdString();
    // Waits on the recorder's own clock and not on a sleep, so at least a second counts as heard
    // before the server ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.elapsed() >= 1.0; }, test::waitCeiling()));

    server.stop();

    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.soundLost(); }, test::waitCeiling())) << recorder.notSaving().toStdString();
    EXPECT_TRUE(recorder.notSaving().startsWith(QStringLiteral("The sound server stopped"))) << recorder.notSaving().toStdString();
    // Losing the server must be reported as lost sound, not mistaken for a silent microphone.
    EXPECT_FALSE(recorder.micSilent());
    // Read after the loss is noticed and before stop(), as this is the length the saved file is
    // held to.
    const double heard = recorder.elapsed();
    const std::optional<QString> saved = test::awaitTask(recorder.stop());

    ASSERT_TRUE(saved) << recorder.lastError().toStdString();
    const auto mixed = test::decodeAudio(*saved);
    ASSERT_TRUE(mixed);
    // Frames divided by rate give seconds: 57600 frames at 48000 Hz are 1.2 s. The clock may
    // differ from that by 0.6 s, but the length the recorder reports for the file must agree
    // within 0.1 s.
    const double held = double(mixed->frameCount()) / mixed->sampleRateHz;
    EXPECT_NEAR(held, heard, 0.6);
    EXPECT_NEAR(recorder.lastRecordingSeconds(), held, 0.1);
    EXPECT_TRUE(temporaryFolders().isEmpty());
}

} // namespace
} // namespace quillora
