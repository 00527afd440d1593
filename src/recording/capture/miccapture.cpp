/*
 * Chooses a microphone source and starts a record stream on it. The steps run in a fixed order:
 * connect, find the source, check its format, open the file, record; so a missing microphone is
 * noticed before a file exists. Each step returns its failure at once, and the public start
 * function undoes the partial work in one place. The buffers, the file and the level meter belong
 * to the record stream.
 */
#include "recording/capture/miccapture.h"

#include "recording/recordinglogging.h"

namespace quillora {
namespace {

// At 48000 Hz this is about 85 ms of sound per buffer.
constexpr std::uint32_t micFragmentFrames = 4096;

const QString selectStage = QStringLiteral("select microphone");

Failure<CaptureStartError> selectFailed(int serverError)
{
    qCWarning(lcRecording).nospace() << "The microphone did not start recording: " << pa_strerror(serverError) << " ("
                                     << serverError << ")";
    return Failure{CaptureStartError(CaptureError::coreAudio(selectStage, serverError))};
}

Failure<CaptureStartError> noInput(const char *why)
{
    qCWarning(lcRecording) << "No microphone to record:" << why;
    return Failure{CaptureStartError(CaptureError::noInput())};
}

} // namespace

MicCapture::MicCapture(CaptureFileWriterFactory writerFactory)
    : m_stream("quillora.capture.mic", RecordStream::serverDeadline, std::move(writerFactory))
{
}

Result<void, CaptureStartError> MicCapture::start(const QString &filePath, std::optional<std::uint32_t> deviceId)
{
    // The steps return from many places without cleaning up; the stop below covers them all, so a
    // new step needs no release code of its own.
    auto started = startSteps(filePath, deviceId);
    if (!started)
        m_stream.stop();
    return started;
}

Result<void, CaptureStartError> MicCapture::startSteps(const QString &filePath, std::optional<std::uint32_t> deviceId)
{
    PulseClient &client = m_stream.client();
    if (auto connected = client.connect(); !connected)
        return selectFailed(connected.error());

    PulseSourceInfo source;
    if (deviceId) {
        auto chosen = client.sourceInfo(*deviceId);
        if (!chosen)
            return selectFailed(chosen.error());
        source = std::move(chosen).value();
        // The index in decimal names the very source chosen, even if another takes its name.
        source.name = QByteArray::number(*deviceId);
    } else {
        // Without a chosen device the default takes two queries: the server gives the source's
        // name, then the name gives its details.
        auto server = client.serverInfo();
        if (!server)
            return selectFailed(server.error());
        if (server->defaultSourceName.isEmpty())
            return noInput("the sound server has no default input");
        auto fallback = client.sourceInfo(server->defaultSourceName);
        // The default can vanish between the two queries. That counts as having no microphone,
        // while other errors are reported as a failed step with the server's code.
        if (!fallback && fallback.error() == PA_ERR_NOENTITY)
            return noInput("the default input is gone");
        if (!fallback)
            return selectFailed(fallback.error());
        // A machine with speakers and no microphone reports the speakers' monitor.
        if (fallback->isMonitor)
            return noInput("the default input is an output's monitor");
        source = std::move(fallback).value();
    }
    // The sample spec must be checked before the file is opened, because its rate and channel
    // count become the file's format.
    const pa_sample_spec &spec = source.sampleSpec;
    if (spec.rate == 0 || spec.channels == 0 || !pa_sample_spec_valid(&spec))
        return noInput("the input has no usable format");
    const CaptureFormat format{int(spec.rate), int(spec.channels)};

    if (auto opened = m_stream.openFile(filePath, format); !opened) {
        qCWarning(lcRecording) << "The microphone has no capture file:" << opened.error().description();
        return Failure{CaptureStartError(opened.error())};
    }
    // Every stage of the record stream carries the same name here, so a failure reads alike
    // whichever step it came from.
    const RecordStream::Stages stages{selectStage, selectStage, selectStage};
    if (auto recording = m_stream.record(source.name, source.channelMap, micFragmentFrames, stages); !recording)
        return selectFailed(recording.error().code);
    return {};
}

std::optional<AudioMixer::Track> MicCapture::stop() { return m_stream.stop(); }

} // namespace quillora
