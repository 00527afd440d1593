#include "recording/capture/audioinputdevice.h"

#include "recording/capture/pulseclient.h"
#include "recording/recordinglogging.h"

namespace quillora {
namespace {

// Well below the 0.4 s of a stalled GUI thread that stops a playing video.
constexpr std::chrono::milliseconds listDeadline{250};

void logUnreadable(int serverError)
{
    qCWarning(lcRecording).nospace() << "The microphones could not be listed: " << pa_strerror(serverError) << " ("
                                     << serverError << ")";
}

} // namespace

QList<AudioInputDevice> listAudioInputDevices()
{
    PulseClient client("quillora.inputs", listDeadline);
    if (auto connected = client.connect(); !connected) {
        logUnreadable(connected.error());
        return {};
    }
    auto sources = client.sources();
    if (!sources) {
        logUnreadable(sources.error());
        return {};
    }
    QList<AudioInputDevice> devices;
    for (const PulseSourceInfo &source : *sources) {
        // A monitor is the computer's own sound, not a microphone.
        if (source.isMonitor || source.name.isEmpty())
            continue;
        devices.append(AudioInputDevice{source.index, QString::fromUtf8(source.name), source.description});
    }
    return devices;
}

} // namespace quillora
