/*
 * Records from a sound server of the test's own and compares three views of one capture: the track
 * stop() returns, the counts in writeStatus() and the file read back from disk. Moments are taken
 * on the host clock, so a tone's place in the file can be checked against when it was played.
 * Failures are brought about from outside, by a writer that refuses buffers, a missing server, a
 * server without devices and an output unloaded in mid-start. The tests of a failed start also
 * check that no mainloop thread remains.
 */
#include "recording/capture/systemaudiocapture.h"

#include "capturefile.h"
#include "support/testsoundserver.h"
#include "support/waitceiling.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace quillora {
namespace {

using test::TestSoundServer;
using namespace std::chrono_literals;

// The capture's mainloop thread, as Linux keeps its name (15 bytes).
const QString captureThread = QStringLiteral("quillora.captur");

// Compares before subtracting, so a moment already past returns at once; the difference is slept
// as nanoseconds, the unit of host times here.
void sleepUntil(HostTime moment)
{
    const HostTime now = hostTimeNow();
    if (moment > now)
        std::this_thread::sleep_for(std::chrono::nanoseconds(moment - now));
}

// Each time becomes a double before the subtraction, so an earlier `to` gives a negative result:
// from 2,500,000,000 to 2,000,000,000 is -0.5.
double secondsBetween(HostTime from, HostTime to) { return (double(to) - double(from)) / 1e9; }

// Rate and channel count of a source as `pactl list short sources` prints it
// ("s16le 2ch 44100Hz").
std::pair<int, int> sourceRateAndChannels(const TestSoundServer &server, const QString &source)
{
    for (const QString &line : server.pactl({"list", "short", "sources"}).split(u'\n')) {
        const QStringList fields = line.split(u'\t');
        // Fields are separated by tabs, with the name second and the format fourth. The length
        // check also skips the empty piece after the last newline.
        if (fields.size() < 4 || fields[1] != source)
            continue;
        // The text has channels before rate, the result rate before channels: "2ch 44100Hz"
        // returns {44100, 2}.
        const auto match = QRegularExpression(QStringLiteral("(\\d+)ch (\\d+)Hz")).match(fields[3]);
        return {match.captured(2).toInt(), match.captured(1).toInt()};
    }
    // Marks the test failed without ending it; the caller carries on with the zeros.
    ADD_FAILURE() << "no source " << source.toStdString();
    return {0, 0};
}

// Writes to the real capture file until `goodWrites` have gone through, then fails
// every write, each with a reason of its own.
struct FailingWrites {
    // A plain int that write() reads, so set it before the capture starts. `failures` is atomic
    // because the test polls it while the capture is still writing.
    int goodWrites = 0;
    std::atomic<long> framesAccepted = 0;
    std::atomic<int> failures = 0;

    CaptureFileWriterFactory factory()
    {
        // The factory and its writers refer back to this object, so it must outlive the capture:
        // declare it first.
        return [this](const QString &path, CaptureFormat format)
                   -> Result<std::unique_ptr<CaptureFileWriter>, CaptureFileError> {
            auto real = openCafWriter(path, format);
            if (!real)
                return Failure{real.error()};
            return std::unique_ptr<CaptureFileWriter>(std::make_unique<Writer>(*this, std::move(real).value(), format));
        };
    }

    class Writer final : public CaptureFileWriter {
    public:
        Writer(FailingWrites &owner, std::unique_ptr<CaptureFileWriter> real, CaptureFormat format)
            : m_owner(owner), m_real(std::move(real)), m_format(format)
        {
        }
        Result<void, CaptureFileError> write(std::span<const float> interleaved) override
        {
            // Counted for each writer: with goodWrites at 5, calls 0 to 4 pass and the sixth is
            // the first to fail.
            if (m_writes++ < m_owner.goodWrites) {
                // Frames, not samples: 960 interleaved samples in 2 channels add 480.
                m_owner.framesAccepted += long(interleaved.size()) / m_format.channelCount;
                return m_real->write(interleaved);
            }
            // Numbered from 1, so the reason shows which failure the capture kept.
            const int failure = ++m_owner.failures;
            return Failure{CaptureFileError{CaptureFileError::Kind::Write, "system.caf",
                                            QStringLiteral("failure %1").arg(failure)}};
        }
        void finish() override { m_real->finish(); }

    private:
        FailingWrites &m_owner;
        std::unique_ptr<CaptureFileWriter> m_real;
        CaptureFormat m_format;
        int m_writes = 0;
    };
};

class SystemAudioCaptureTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QString capturePath() const { return folder.filePath(QStringLiteral("system.caf")); }
};

// GIVEN the test server, WHEN a 1 kHz tone plays on the default output during the
// middle second of a 3-second capture, THEN the file holds it at the moment it played.
TEST_F(SystemAudioCaptureTest, RecordsWhatTheOutputPlaysOnTheHostClock)
{
    TestSoundServer server;
    ASSERT_TRUE(server.isRunning());
    SystemAudioCapture capture;
    test::TonePlayer tone(server, nullptr); // the default output

    // Taken before start() is called, as the lower bound for the first buffer's time.
    const HostTime startedAt = hostTimeNow();
    auto started = capture.start(capturePath());
    ASSERT_TRUE(started) << started.error().description().toStdString();
    EXPECT_EQ(test::threadsNamed(captureThread), 1);
    sleepUntil(startedAt + hostTimeForSeconds(1.0));
    // The player's time point becomes a plain nanosecond count to be comparable with host times,
    // which holds only while both clocks share an epoch.
    const HostTime toneStart = HostTime(std::chrono::nanoseconds(tone.play(1000, 1.0).time_since_epoch()).count());
    sleepUntil(startedAt + hostTimeForSeconds(3.0));
    // This reading and the one after stop() bracket the recording's end, and so give the lower and
    // upper bounds for the file's length.
    const HostTime stopping = hostTimeNow();
    const std::optional<AudioMixer::Track> track = capture.stop();
    const HostTime stopped = hostTimeNow();
    const CaptureWriteStatus status = capture.writeStatus();

    // The first buffer was recorded after the start was asked for and before the tone,
    // a second later, however late a busy machine ran the capture's thread.
    ASSERT_TRUE(track);
    EXPECT_EQ(track->path, capturePath());
    EXPECT_GT(secondsBetween(startedAt, track->startHostTime), -0.1);
    EXPECT_LT(track->startHostTime, toneStart);
    EXPECT_EQ(test::threadsNamed(captureThread), 0);

    const auto contents = test::readCaptureFile(capturePath());
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->containerName, QStringLiteral("caf"));
    EXPECT_EQ(contents->codecName, QStringLiteral("pcm_f32le"));
    // The file is expected in the monitor's own rate and channel count, whatever the server chose,
    // so neither is fixed here.
    const auto [rate, channels] = sourceRateAndChannels(server, QStringLiteral("quillora_test_speakers.monitor"));
    EXPECT_EQ(contents->sampleRateHz, rate);
    EXPECT_EQ(contents->channelCount, channels);
    // It holds every moment from its first buffer to the stop.
    EXPECT_GT(contents->seconds(), secondsBetween(track->startHostTime, stopping) - 0.15);
    EXPECT_LT(contents->seconds(), secondsBetween(track->startHostTime, stopped) + 0.15);
    EXPECT_EQ(status.framesWritten, contents->frameCount());
    EXPECT_FALSE(status.writeError);

    const auto loud = test::loudSpan(*contents, 0.05f);
    ASSERT_TRUE(loud);
    // Negative, as the first buffer precedes the tone. With a first buffer 0.9 s early, the tone
    // lies from 0.9 to 1.9 s in the file, and the sums below come to 0.0 and 1.0.
    const double firstBufferOffset = secondsBetween(toneStart, track->startHostTime);
    EXPECT_NEAR(firstBufferOffset + loud->startSeconds, 0.0, 0.1);
    EXPECT_NEAR(firstBufferOffset + loud->endSeconds, 1.0, 0.1);

    struct stat info {};
    // st_mode also carries the file's type; the mask leaves the permission bits, which must be
    // read and write for the owner alone.
    ASSERT_EQ(stat(QFile::encodeName(capturePath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "a call's sound is the user's alone";
}

// A suspended output delivers nothing to its monitor.
TEST_F(SystemAudioCaptureTest, StoppedBeforeItsFirstBufferGivesNoTrackButKeepsItsFile)
{
    TestSoundServer server;
    ASSERT_TRUE(server.isRunning());
    // Suspended before the capture starts, so no buffer can slip in first; start() is still
    // expected to succeed.
    server.pactl({"suspend-sink", TestSoundServer::speakers, "1"});
    SystemAudioCapture capture;

    auto started = capture.start(capturePath());
    ASSERT_TRUE(started) << started.error().description().toStdString();
    std::this_thread::sleep_for(200ms);

    EXPECT_FALSE(capture.stop());
    EXPECT_EQ(capture.writeStatus().framesWritten, 0);
    EXPECT_TRUE(QFile::exists(capturePath()));
}

// GIVEN a writer that fails after five buffers, WHEN the capture runs on, THEN the first error is
// kept and the frame count stands still.
TEST_F(SystemAudioCaptureTest, KeepsTheFirstWriteErrorAndStopsCountingFailedWrites)
{
    TestSoundServer server;
    ASSERT_TRUE(server.isRunning());
    FailingWrites writes;
    writes.goodWrites = 5;
    SystemAudioCapture capture(writes.factory());

    auto started = capture.start(capturePath());
    ASSERT_TRUE(started) << started.error().description().toStdString();
    const HostTime deadline = hostTimeNow() + hostTimeForSeconds(test::waitCeiling() / 1000.0);
    // Waits for three failures rather than one, so later errors have had the chance to replace the
    // first. The ceiling ends the loop on a stuck capture, and the ASSERT_GE below reports it.
    while (writes.failures < 3 && hostTimeNow() < deadline)
        std::this_thread::sleep_for(10ms);
    const CaptureWriteStatus afterFailures = capture.writeStatus();
    std::this_thread::sleep_for(100ms);
    const CaptureWriteStatus later = capture.writeStatus();
    capture.stop();

    ASSERT_GE(writes.failures, 3);
    ASSERT_TRUE(later.writeError);
    EXPECT_EQ(later.writeError->reason, QStringLiteral("failure 1"));
    EXPECT_EQ(afterFailures.framesWritten, writes.framesAccepted);
    // Writes went on failing during the 100 ms between the two readings, and none of them may add
    // frames.
    EXPECT_EQ(later.framesWritten, afterFailures.framesWritten);
    EXPECT_EQ(later.writeError->description(), QStringLiteral("“system.caf” couldn't be written: failure 1"));
}

// The connection comes before the file is made, so this failure leaves neither a thread nor a
// file.
TEST_F(SystemAudioCaptureTest, WithoutASoundServerTheConnectionStepFails)
{
    test::NoSoundServer noServer;
    SystemAudioCapture capture;

    auto started = capture.start(capturePath());

    ASSERT_FALSE(started);
    const CaptureError *error = started.error().captureError();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->stage(), QStringLiteral("tap"));
    EXPECT_GT(error->status(), 0) << "the server's own error code";
    EXPECT_EQ(error->message(), QStringLiteral("Couldn't start recording (tap, error %1).").arg(error->status()));
    EXPECT_EQ(test::threadsNamed(captureThread), 0);
    EXPECT_FALSE(QFile::exists(capturePath()));
}

// A reachable server with no output fails at a later step, with -1 in place of a server's code and
// a message of its own.
TEST_F(SystemAudioCaptureTest, AServerWithoutAnOutputReadsAsBlocked)
{
    TestSoundServer server(TestSoundServer::Devices::None);
    ASSERT_TRUE(server.isRunning());
    SystemAudioCapture capture;

    auto started = capture.start(capturePath());

    ASSERT_FALSE(started);
    const CaptureError *error = started.error().captureError();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->stage(), QStringLiteral("output device"));
    EXPECT_EQ(error->status(), -1);
    EXPECT_TRUE(error->message().startsWith(QStringLiteral("The computer's sound can't be recorded")));
    EXPECT_EQ(test::threadsNamed(captureThread), 0);
}

// The output goes away between finding its monitor and recording it: the start fails
// after the file was made, and releases the file with the rest.
TEST_F(SystemAudioCaptureTest, AStartFailingAfterTheFileWasMadeLeavesNothingOpen)
{
    TestSoundServer server;
    ASSERT_TRUE(server.isRunning());
    // The capture asks for its writer once it knows the monitor's format and before it records, so
    // this is the moment to remove the output. The real file is open when the start fails.
    SystemAudioCapture capture([&server](const QString &path, CaptureFormat format) {
        auto writer = openCafWriter(path, format);
        server.pactl({"unload-module", "module-null-sink"});
        return writer;
    });

    auto started = capture.start(capturePath());

    ASSERT_FALSE(started);
    const CaptureError *error = started.error().captureError();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->stage(), QStringLiteral("start"));
    EXPECT_EQ(error->message(), QStringLiteral("Couldn't start recording (start, error %1).").arg(error->status()));
    EXPECT_EQ(test::threadsNamed(captureThread), 0);
    EXPECT_TRUE(QFile::exists(capturePath()));
    // Checked while the capture still exists, so the failed start itself must have closed the
    // file, not the destructor. The file stays on disk.
    EXPECT_EQ(test::openDescriptorsOf(capturePath()), 0);
}

} // namespace
} // namespace quillora
