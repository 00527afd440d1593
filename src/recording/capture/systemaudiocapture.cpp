/*
 * Finds the monitor of the server's default output and has a `RecordStream` record it. The steps
 * of a start feed one another: the connection, the output's name, its monitor, the monitor's
 * format, the file, then the stream. The first that fails ends the start with an error naming its
 * stage or the file's fault, and whatever was made by then is released through `stop`.
 */
#include "recording/capture/systemaudiocapture.h"

#include "recording/recordinglogging.h"

namespace quillora {
namespace {

// About 20 ms of sound arrives at a time.
constexpr int fragmentMilliseconds = 20;

// A failed step, logged with the server's own code. An access refusal is raised as
// 'nope' at any step, so it reads as a blocked recording.
Failure<CaptureStartError> failed(const QString &stage, int serverError)
{
    // The code's sign picks the text: positive is the server's own error, 0 a sample format that
    // is not valid, negative a missing output.
    qCWarning(lcRecording).nospace() << "The computer's sound did not start recording at " << stage << ": "
                                     << (serverError > 0 ? pa_strerror(serverError) : serverError == 0 ? "a format that can't be written" : "no output")
                                     << " (" << serverError << ")";
    const std::int32_t status = serverError == PA_ERR_ACCESS ? CaptureError::accessRefusedStatus : serverError;
    return Failure{CaptureStartError(CaptureError::coreAudio(stage, status))};
}

// −1: the server has no output whose sound could be recorded.
constexpr int noOutput = -1;

} // namespace

SystemAudioCapture::SystemAudioCapture(CaptureFileWriterFactory writerFactory)
    : m_stream("quillora.capture.system", RecordStream::serverDeadline, std::move(writerFactory))
{
}

Result<void, CaptureStartError> SystemAudioCapture::start(const QString &filePath)
{
    // `RecordStream::stop` works only once, so after a failed start this object cannot record
    // again.
    auto started = startSteps(filePath);
    if (!started)
        m_stream.stop();
    return started;
}

Result<void, CaptureStartError> SystemAudioCapture::startSteps(const QString &filePath)
{
    PulseClient &client = m_stream.client();
    if (auto connected = client.connect(); !connected)
        return failed(QStringLiteral("tap"), connected.error());

    // The default output and its monitor; a server without an output has neither.
    auto server = client.serverInfo();
    const QString outputStage = QStringLiteral("output device");
    if (!server)
        return failed(outputStage, server.error());
    if (server->defaultSinkName.isEmpty())
        return failed(outputStage, noOutput);
    auto sink = client.sinkInfo(server->defaultSinkName);
    // An output that vanished since `serverInfo` named it counts as no output, not as a server
    // error.
    if (!sink && sink.error() != PA_ERR_NOENTITY)
        return failed(outputStage, sink.error());
    if (!sink || sink->monitorSourceName.isEmpty())
        return failed(outputStage, noOutput);

    const QString formatStage = QStringLiteral("tap format");
    auto monitor = client.sourceInfo(sink->monitorSourceName);
    if (!monitor)
        return failed(formatStage, monitor.error());
    const pa_sample_spec &spec = monitor->sampleSpec;
    if (!pa_sample_spec_valid(&spec))
        return failed(formatStage, 0);
    const CaptureFormat format{int(spec.rate), int(spec.channels)};

    // Opened before the stream, since `record` takes its format from the file and buffers may
    // arrive as soon as it runs.
    if (auto opened = m_stream.openFile(filePath, format); !opened) {
        qCWarning(lcRecording) << "The computer's sound has no capture file:" << opened.error().description();
        return Failure{CaptureStartError(opened.error())};
    }

    const RecordStream::Stages stages{QStringLiteral("aggregate device"), QStringLiteral("IO proc"),
                                      QStringLiteral("start")};
    // At 48000 Hz this is 960 frames, at 44100 Hz 882; a fraction is cut off, so 11025 Hz gives
    // 220.
    const auto fragmentFrames = std::uint32_t(spec.rate * fragmentMilliseconds / 1000);
    auto recording = m_stream.record(monitor->name, monitor->channelMap, fragmentFrames, stages);
    if (!recording)
        return failed(recording.error().stage, recording.error().code);
    return {};
}

std::optional<AudioMixer::Track> SystemAudioCapture::stop() { return m_stream.stop(); }

} // namespace quillora
