/*
 * Runs a SessionRecorder whose captures, clock, mixer and microphone permission are fakes, so a
 * recording needs no sound hardware and no real waiting. A test sets the fakes' fields, awaits
 * start, moves the clock by hand if time must pass, then awaits stop or takes the quit path. The
 * outcome is read from the recorder's state and sentences, the fakes' counters and flags, and the
 * files on disk. The temporary session folder is watched throughout: it goes once its sound is
 * elsewhere or not worth keeping, and stays while it holds the last copy.
 */
#include "recording/recorder/sessionrecorder.h"

#include "ai/awaittask.h"
#include "fakerecorderparts.h"
#include "support/environmentoverride.h"
#include "support/temphome.h"
#include "support/waitceiling.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quillora {
namespace {

using State = SessionRecorder::State;

const QString noAudioWarning = QStringLiteral(
    "No audio is reaching the recording. Check that the call is playing sound and your microphone is connected.");

// A recorder with fake captures that start and deliver, a clock at 7 March 2025 14:05,
// the system's temporary folder and the recordings folder both private to the test.
class SessionRecorderTest : public test::TempHomeTest {
protected:
    QStringList temporaryFolders() const
    {
        return QDir(temp.path()).entryList({QStringLiteral("session-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    }
    QString recordings() const { return home.applicationFolder() + QStringLiteral("/recordings"); }
    void start() { test::awaitTask(recorder.start()); }
    std::optional<QString> stop() { return test::awaitTask(recorder.stop()); }
    // The argument is the clock's absolute reading, not a step to add: tickAt(4.0) followed by
    // tickAt(4.1) moves time on by a tenth of a second. The meters are updated by hand because the
    // warnings change there.
    void tickAt(double seconds)
    {
        fake.clock->elapsedSeconds = seconds;
        recorder.updateMeters();
    }
    // Both captures receive sound from the start.
    void givenBothCapturesHearSound()
    {
        // The microphone's first buffer is 10 ms before the computer's, so a test can tell whether
        // the earlier of the two times was taken.
        fake.system->firstBufferHostTime = hostTimeForSeconds(100.02);
        fake.mic->firstBufferHostTime = hostTimeForSeconds(100.01);
        fake.system->status.framesWritten = 48000;
        fake.mic->status.framesWritten = 44100;
    }

    // The order of these members matters. The folder must exist before its path goes into TMPDIR,
    // and the fakes before the recorder built from their parts. Destruction runs the other way, so
    // the recorder goes first and the folder last.
    QTemporaryDir temp;
    test::EnvironmentOverride temporaryFolder{"TMPDIR", QFile::encodeName(temp.path())};
    test::FakeRecorderParts fake;
    SessionRecorder recorder{fake.parts()};
};

TEST_F(SessionRecorderTest, WithNothingChosenOnlyTheErrorChanges)
{
    recorder.setCaptureSystem(false);
    recorder.setCaptureMic(false);

    start();

    EXPECT_EQ(recorder.lastError(), QStringLiteral("Choose at least one thing to record."));
    EXPECT_EQ(recorder.state(), State::idle);
    EXPECT_EQ(fake.systemCapturesMade + fake.micCapturesMade, 0);
    EXPECT_TRUE(temporaryFolders().isEmpty());
}

TEST_F(SessionRecorderTest, TheComputersSoundAloneAsksNoMicrophoneAccess)
{
    recorder.setCaptureMic(false);

    start();

    EXPECT_EQ(recorder.state(), State::recording);
    EXPECT_EQ(fake.accessAsked, 0);
    EXPECT_TRUE(fake.system->started);
    EXPECT_EQ(fake.micCapturesMade, 0);
    ASSERT_EQ(temporaryFolders().size(), 1);
    struct stat info {};
    // Masking the mode with 0777 drops the file type bits; 0700 then leaves access to the owner,
    // with nothing for group or others.
    ASSERT_EQ(stat(QFile::encodeName(temp.filePath(temporaryFolders()[0])).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "a call's sound is the user's alone";
}

TEST_F(SessionRecorderTest, RefusedMicrophoneAccessStartsNothing)
{
    test::PendingAccess access;
    SessionRecorder::Parts parts = fake.parts();
    // The answer is held back until access.answer, which leaves start suspended at the question.
    // The lambda refers to access, so access is declared before the recorder that receives the
    // lambda.
    parts.askMicrophoneAccess = [&access] { return access.ask(); };
    SessionRecorder refused(std::move(parts));

    std::optional<bool> done;
    // The coroutine lambda captures nothing and takes the recorder as a parameter. A capture would
    // live in the lambda object, which is destroyed at the end of this statement while the
    // coroutine is still suspended; parameters are kept in the coroutine's frame.
    test::collectInto([](SessionRecorder &r) -> QCoro::Task<bool> {
        co_await r.start();
        co_return true;
    }(refused), done);
    access.answer(false);
    ASSERT_TRUE(QTest::qWaitFor([&done] { return done.has_value(); }, test::waitCeiling()));

    EXPECT_EQ(refused.lastError(),
              QStringLiteral("Quillora doesn't have microphone access. Allow it in System Settings → Privacy & "
                             "Security → Microphone, or turn off “Your microphone”."));
    EXPECT_EQ(refused.state(), State::idle);
    EXPECT_TRUE(temporaryFolders().isEmpty());
    // The computer's sound needs no permission, yet it is not captured either: the microphone
    // question is settled before the first capture is made.
    EXPECT_EQ(fake.systemCapturesMade, 0);
}

TEST_F(SessionRecorderTest, AMicrophoneFailingAfterTheComputersSoundStartedLeavesNothingRunning)
{
    fake.mic->startFailure = CaptureStartError(CaptureError::noInput());

    start();

    EXPECT_EQ(recorder.state(), State::idle);
    EXPECT_EQ(recorder.lastError(), QStringLiteral("No microphone is available. Plug one in, or turn off “Your microphone”."));
    // Both flags being set shows the order and the rollback: the computer's sound was started
    // first, and had to be stopped again when the microphone failed.
    EXPECT_TRUE(fake.system->started);
    EXPECT_TRUE(fake.system->stopped);
    EXPECT_TRUE(temporaryFolders().isEmpty());
}

TEST_F(SessionRecorderTest, AChosenMicrophoneIsPassedByItsIdAndAGoneOneIsTheDefault)
{
    fake.inputs = {AudioInputDevice{7, QStringLiteral("usb-headset"), QStringLiteral("USB headset")}};
    // The list must be read before the start, since the text id is matched against it to find the
    // numeric device id: usb-headset gives 7. Without a match the capture gets no id, which means
    // the default microphone.
    recorder.refreshInputs();
    struct Case {
        const char *name;
        QString chosen;
        std::optional<std::uint32_t> deviceId;
    };
    const Case cases[] = {
        {"a listed microphone", QStringLiteral("usb-headset"), 7u},
        {"one no longer listed", QStringLiteral("unplugged-mic"), std::nullopt},
        {"none chosen", QString(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        recorder.setSelectedInputUID(c.chosen);
        start();
        ASSERT_EQ(recorder.state(), State::recording);
        EXPECT_EQ(fake.mic->deviceId, c.deviceId);
        stop();
    }

    // A refresh clears a choice that is not in the list, while a listed one survives it.
    recorder.setSelectedInputUID(QStringLiteral("unplugged-mic"));
    recorder.refreshInputs();
    EXPECT_TRUE(recorder.selectedInputUID().isEmpty());
    recorder.setSelectedInputUID(QStringLiteral("usb-headset"));
    recorder.refreshInputs();
    EXPECT_EQ(recorder.selectedInputUID(), QStringLiteral("usb-headset"));
}

// The saving warning waits until more than 4 s have passed; with no frame written by
// then it says no audio arrives, and it clears with the first frame.
TEST_F(SessionRecorderTest, TheNoAudioWarningWaitsForFourSecondsAndClearsWithSound)
{
    start();
    EXPECT_EQ(recorder.elapsed(), 0);

    tickAt(4.0);
    EXPECT_DOUBLE_EQ(recorder.elapsed(), 4.0);
    EXPECT_TRUE(recorder.notSaving().isEmpty());
    tickAt(4.1);
    EXPECT_EQ(recorder.notSaving(), noAudioWarning);

    {
        // The recording is running now, so the status is changed under the fake's lock; the tests
        // that set it before the start take none. Frames from the microphone alone are enough to
        // clear the warning.
        const std::lock_guard lock(fake.mic->lock);
        fake.mic->status.framesWritten = 4096;
    }
    tickAt(4.2);
    EXPECT_TRUE(recorder.notSaving().isEmpty());
}

TEST_F(SessionRecorderTest, ACaptureWhoseWritesAllFailWarnsOfTheWriteError)
{
    // The error carries a full path, but the sentence shows the file name alone: /tmp/x/mic.caf
    // becomes mic.caf.
    fake.mic->status.writeError =
        CaptureFileError{CaptureFileError::Kind::Write, QStringLiteral("/tmp/x/mic.caf"), QStringLiteral("No space left on device")};
    start();

    tickAt(4.5);

    EXPECT_EQ(recorder.notSaving(),
              QStringLiteral("Recording isn't being saved (“mic.caf” couldn't be written: No space left on device). "
                             "Stop and start again."));
}

// A level of exactly 0.002 is sound; the microphone is silent only once it has been
// below that for more than 4 s.
TEST_F(SessionRecorderTest, TheMicrophoneIsSilentAfterMoreThanFourQuietSeconds)
{
    // The first tick takes 0.002 and the second 0.001, so quiet is counted from 0.2. At 4.2 it has
    // lasted 4.0 s, which is not yet more than four; at 4.3 it has lasted 4.1 s.
    fake.mic->peaks = {0.002f, 0.001f};
    start();

    tickAt(0.1);
    EXPECT_FLOAT_EQ(recorder.micLevel(), 0.002f);
    EXPECT_FALSE(recorder.micSilent());
    tickAt(0.2); // quiet from here
    tickAt(4.2);
    EXPECT_FALSE(recorder.micSilent());
    tickAt(4.3);
    EXPECT_TRUE(recorder.micSilent());
}

TEST_F(SessionRecorderTest, StopGivesTheMixedFileOnceAndThenNothing)
{
    givenBothCapturesHearSound();
    start();

    const std::optional<QString> saved = stop();
    // The recorder is already idle here, so this stop gives an empty optional and, as the single
    // entry in the fake's mixes shows, does not mix again.
    const std::optional<QString> again = stop();

    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, recordings() + QStringLiteral("/Session 2025-03-07 14.05.m4a"));
    EXPECT_FALSE(again);
    EXPECT_EQ(recorder.state(), State::idle);
    EXPECT_TRUE(recorder.lastError().isEmpty());
    ASSERT_EQ(fake.mixes.size(), 1);
    ASSERT_EQ(fake.mixes[0].size(), 2);
    EXPECT_TRUE(fake.mixes[0][0].path.endsWith(QStringLiteral("/system.caf"))) << "the computer's sound first";
    EXPECT_EQ(recorder.lastAudioStartHostTime(), hostTimeForSeconds(100.01)) << "the earlier first buffer";
    EXPECT_TRUE(temporaryFolders().isEmpty());
}

TEST_F(SessionRecorderTest, ASecondStartWhileOneIsStartingMakesNoSecondCaptures)
{
    test::PendingAccess access;
    SessionRecorder::Parts parts = fake.parts();
    parts.askMicrophoneAccess = [&access] { return access.ask(); };
    SessionRecorder twice(std::move(parts));

    std::optional<bool> first;
    test::collectInto([](SessionRecorder &r) -> QCoro::Task<bool> {
        co_await r.start();
        co_return true;
    }(twice), first);
    // The first start is still waiting for the access answer, so this call can complete only by
    // returning without waiting for it. If it asked again, the count of questions would be 2.
    test::awaitTask(twice.start());
    access.answer(true);
    ASSERT_TRUE(QTest::qWaitFor([&first] { return first.has_value(); }, test::waitCeiling()));

    EXPECT_EQ(access.asked, 1);
    EXPECT_EQ(twice.state(), State::recording);
    EXPECT_EQ(fake.systemCapturesMade, 1);
    EXPECT_EQ(fake.micCapturesMade, 1);
    EXPECT_EQ(temporaryFolders().size(), 1);
    test::awaitTask(twice.stop());
}

// The mix fails: the capture files larger than 4096 bytes are kept under the raw names,
// an existing one of those names is kept too, and the sentence says where they are.
TEST_F(SessionRecorderTest, AFailedMixKeepsTheRawAudioBesideWhatWasThere)
{
    givenBothCapturesHearSound();
    fake.mixFailure = AudioMixer::MixFailure(AudioMixer::MixError::exportFailed(QStringLiteral("Audio export failed.")));
    // This file takes the name the computer's sound would get, so that one becomes (2). The
    // microphone's name is free and stays plain: the number is chosen for each file by itself.
    const QString earlier = recordings() + QStringLiteral("/Session 2025-03-07 14.05 (call — raw).caf");
    test::writeFile(earlier, "an earlier call");
    start();

    EXPECT_FALSE(stop());

    EXPECT_EQ(recorder.lastError(),
              QStringLiteral("Couldn't save the recording: Audio export failed. The raw audio was kept in Quillora's "
                             "recordings folder (Session 2025-03-07 14.05 (call — raw) (2).caf, Session 2025-03-07 "
                             "14.05 (mic — raw).caf)."));
    EXPECT_EQ(test::readFile(earlier), QByteArray("an earlier call"));
    EXPECT_EQ(test::readFile(recordings() + QStringLiteral("/Session 2025-03-07 14.05 (call — raw) (2).caf")),
              fake.system->fileContents);
    EXPECT_EQ(test::readFile(recordings() + QStringLiteral("/Session 2025-03-07 14.05 (mic — raw).caf")),
              fake.mic->fileContents);
    EXPECT_TRUE(temporaryFolders().isEmpty());
    EXPECT_EQ(recorder.state(), State::idle);
}

// Capture files of 4096 bytes or less hold no sound worth keeping.
TEST_F(SessionRecorderTest, AStopWithNoAudioSaysNothingWasRecorded)
{
    // 4096 is the limit itself and still counts as empty. No first buffer time is set in this
    // test, so there is no audio start to report either.
    fake.system->fileContents = QByteArray(4096, 'h');
    fake.mic->fileContents = QByteArray(100, 'h');
    start();

    EXPECT_FALSE(stop());

    EXPECT_EQ(recorder.lastError(), QStringLiteral("Couldn't save the recording: Nothing was recorded."));
    EXPECT_FALSE(recorder.lastAudioStartHostTime());
    EXPECT_TRUE(QDir(recordings()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(temporaryFolders().isEmpty());
}

// A file that cannot be moved out is the only copy of the call: its folder stays.
TEST_F(SessionRecorderTest, RawAudioThatCannotBeMovedStaysInItsFolder)
{
    givenBothCapturesHearSound();
    fake.mixFailure = AudioMixer::MixFailure(AudioMixer::MixError::exportFailed(QStringLiteral("Audio export failed.")));
    start();
    ASSERT_EQ(temporaryFolders().size(), 1);
    const QString folder = temp.filePath(temporaryFolders()[0]);
    // The folder must exist before it can be marked immutable. That flag stops new entries even
    // for root, whom plain permission bits would not stop.
    ASSERT_TRUE(QDir().mkpath(recordings()));
    QProcess chattr;
    chattr.start(QStringLiteral("chattr"), {QStringLiteral("+i"), QStringLiteral("--"), recordings()});
    chattr.waitForFinished();
    // Setting the flag needs privileges and a file system that supports it, so its effect is
    // probed instead of chattr's exit code. If the probe can be created, the folder is still
    // writable and the test cannot run.
    if (QFile(recordings() + QStringLiteral("/probe")).open(QIODevice::WriteOnly)) {
        QFile::remove(recordings() + QStringLiteral("/probe"));
        GTEST_SKIP() << "the recordings folder cannot be made unwritable here";
    }

    EXPECT_FALSE(stop());
    // The flag is cleared before the checks, since the temporary home could not be removed while
    // the folder is immutable.
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), QStringLiteral("--"), recordings()});

    EXPECT_EQ(recorder.lastError(), QStringLiteral("Couldn't save the recording: Audio export failed. The raw audio is "
                                                   "still in “%1”.")
                                        .arg(folder));
    EXPECT_EQ(test::readFile(folder + QStringLiteral("/system.caf")), fake.system->fileContents);
    EXPECT_EQ(test::readFile(folder + QStringLiteral("/mic.caf")), fake.mic->fileContents);
}

TEST_F(SessionRecorderTest, QuittingWhileRecordingKeepsTheCaptureFiles)
{
    givenBothCapturesHearSound();
    start();

    // Nothing is awaited here: the captures are stopped and the files moved by the time the call
    // returns. They get the same raw names as after a failed mix.
    recorder.keepRecordingForQuit();

    EXPECT_EQ(recorder.state(), State::idle);
    EXPECT_TRUE(fake.system->stopped && fake.mic->stopped);
    EXPECT_TRUE(fake.mixes.isEmpty()) << "no mix on the way out";
    EXPECT_TRUE(QFile::exists(recordings() + QStringLiteral("/Session 2025-03-07 14.05 (call — raw).caf")));
    EXPECT_TRUE(QFile::exists(recordings() + QStringLiteral("/Session 2025-03-07 14.05 (mic — raw).caf")));
    EXPECT_TRUE(temporaryFolders().isEmpty());
}

} // namespace
} // namespace quillora
