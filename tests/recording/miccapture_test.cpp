/*
 * Runs MicCapture in real time against the fixture's own sound server and judges it by what start
 * and stop return and by the capture file read back. A test first shapes the server through pactl
 * where its case needs that, then starts a capture, sleeps while sound flows, and stops it. The
 * last test also wraps the file writer, to learn when the first buffer reached it.
 */
#include "recording/capture/miccapture.h"

#include "recording/capture/audioinputdevice.h"

#include "capturefile.h"
#include "support/testsoundserver.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace quillora {
namespace {

using test::TestSoundServer;
using namespace std::chrono_literals;

class MicCaptureTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.isRunning()); }

    QString capturePath() const { return folder.filePath(QStringLiteral("mic.caf")); }

    // Records while a 500 Hz tone plays into the virtual microphone's feed.
    std::optional<test::CaptureFileContents> recordTone(std::optional<std::uint32_t> deviceId)
    {
        MicCapture capture;
        test::TonePlayer feed(server, TestSoundServer::microphoneFeed);
        auto started = capture.start(capturePath(), deviceId);
        // EXPECT and not ASSERT: the fatal macros return without a value, which a function
        // returning an optional can't do.
        EXPECT_TRUE(started) << started.error().description().toStdString();
        if (!started)
            return std::nullopt;
        // The pauses before and after the tone keep its edges inside the recording, so that the
        // length measured later is the tone's own.
        std::this_thread::sleep_for(200ms);
        feed.play(500, 0.5);
        std::this_thread::sleep_for(200ms);
        EXPECT_TRUE(capture.stop());
        return test::readCaptureFile(capturePath());
    }

    TestSoundServer server;
    QTemporaryDir folder;
};

TEST_F(MicCaptureTest, RecordsTheDefaultInputOrTheChosenOne)
{
    const QList<AudioInputDevice> inputs = listAudioInputDevices();
    // Fatal because inputs[0] is read below. The server's sinks have monitor sources too, so a
    // count of one also shows that those are not listed as microphones.
    ASSERT_EQ(inputs.size(), 1);
    struct Case {
        const char *name;
        std::optional<std::uint32_t> deviceId;
    };
    const Case cases[] = {{"the default input", std::nullopt}, {"the listed microphone", inputs[0].id}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto contents = recordTone(c.deviceId);
        ASSERT_TRUE(contents);
        EXPECT_EQ(contents->codecName, QStringLiteral("pcm_f32le"));
        const auto tone = test::loudSpan(*contents, 0.05f);
        ASSERT_TRUE(tone);
        EXPECT_NEAR(tone->endSeconds - tone->startSeconds, 0.5, 0.1);
        EXPECT_NEAR(test::toneFrequencyHz(*contents, *tone), 500, 25);
    }
}

TEST_F(MicCaptureTest, AMicrophoneThatIsGoneCannotBeSelected)
{
    // pactl prints the new module's index with a line break; trimmed, it is the argument
    // unload-module takes.
    const QString module = server.pactl({"load-module", "module-remap-source", "master=quillora_test_mic_feed.monitor",
                                         "source_name=quillora_test_unplugged"})
                               .trimmed();
    std::optional<std::uint32_t> unplugged;
    for (const AudioInputDevice &input : listAudioInputDevices()) {
        if (input.uid == QStringLiteral("quillora_test_unplugged"))
            unplugged = input.id;
    }
    ASSERT_TRUE(unplugged);
    // Unloaded after its id was noted, so start gets an id that did belong to a listed microphone
    // and no longer does.
    server.pactl({"unload-module", module});
    MicCapture capture;

    auto started = capture.start(capturePath(), unplugged);

    ASSERT_FALSE(started);
    const CaptureError *error = started.error().captureError();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message(),
              QStringLiteral("Couldn't start recording (select microphone, error %1).").arg(PA_ERR_NOENTITY));
    // A refused start must leave no capture thread behind. Linux keeps 15 characters of a thread's
    // name, the length of this one.
    EXPECT_EQ(test::threadsNamed(QStringLiteral("quillora.captur")), 0);
}

// A machine with speakers and no microphone reports its speakers' monitor as the
// default input: that is the computer's own sound, not a microphone.
TEST_F(MicCaptureTest, ADefaultInputThatIsAnOutputsMonitorIsNoMicrophone)
{
    server.pactl({"set-default-source", "quillora_test_speakers.monitor"});
    MicCapture capture;

    auto started = capture.start(capturePath());

    ASSERT_FALSE(started);
    ASSERT_NE(started.error().captureError(), nullptr);
    EXPECT_EQ(started.error().captureError()->kind(), CaptureError::Kind::NoInput);
    EXPECT_EQ(started.error().description(),
              QStringLiteral("No microphone is available. Plug one in, or turn off “Your microphone”."));
    EXPECT_FALSE(QFile::exists(capturePath()));
}

// A suspended microphone delivers nothing.
TEST_F(MicCaptureTest, StoppedBeforeItsFirstBufferGivesNoTrackButKeepsItsFile)
{
    server.pactl({"suspend-sink", TestSoundServer::microphoneFeed, "1"});
    MicCapture capture;

    auto started = capture.start(capturePath());
    ASSERT_TRUE(started) << started.error().description().toStdString();
    std::this_thread::sleep_for(200ms);

    EXPECT_FALSE(capture.stop());
    EXPECT_TRUE(QFile::exists(capturePath()));
}

// Notes when the first buffer is written and how long it is.
struct FirstWrite {
    // Zero means that nothing has been written yet. Atomic, because write may run on another
    // thread than the test that reads it.
    std::atomic<HostTime> at = 0;
    std::atomic<double> seconds = 0;

    // The lambda keeps `this` and the writer it makes keeps a reference, so a FirstWrite must
    // outlive the capture it is given to. A failure to open the real file is passed on.
    CaptureFileWriterFactory factory()
    {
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
        Writer(FirstWrite &owner, std::unique_ptr<CaptureFileWriter> real, CaptureFormat format)
            : m_owner(owner), m_real(std::move(real)), m_format(format)
        {
        }
        Result<void, CaptureFileError> write(std::span<const float> interleaved) override
        {
            if (m_owner.at == 0) {
                // 960 floats in 2 channels at 48000 Hz are 960 / 2 / 48000 = 0.01 s. `seconds` is
                // stored before `at`, so whoever sees a time in `at` also finds the length.
                m_owner.seconds = double(interleaved.size()) / m_format.channelCount / m_format.sampleRateHz;
                m_owner.at = hostTimeNow();
            }
            return m_real->write(interleaved);
        }
        void finish() override { m_real->finish(); }

    private:
        FirstWrite &m_owner;
        std::unique_ptr<CaptureFileWriter> m_real;
        CaptureFormat m_format;
    };
};

// The first buffer was heard before it could be written: its host time comes from the
// stream's timing, not from the moment of the write.
TEST_F(MicCaptureTest, TheFirstHostTimeIsWhenTheBufferWasHeard)
{
    FirstWrite first;
    MicCapture capture(first.factory());

    auto started = capture.start(capturePath());
    ASSERT_TRUE(started) << started.error().description().toStdString();
    std::this_thread::sleep_for(300ms);
    const auto track = capture.stop();

    ASSERT_TRUE(track);
    ASSERT_NE(first.at.load(), 0u);
    // A buffer of 0.01 s heard from time T can be written at T + 0.01 s at the earliest. A start
    // stamped at the write itself would put the sum past `at`.
    EXPECT_LE(track->startHostTime + hostTimeForSeconds(first.seconds), first.at.load());
}

} // namespace
} // namespace quillora
