#pragma once

#include "base/result.h"
#include "recording/capture/captureerror.h"
#include "recording/capture/recordstream.h"
#include "recording/mixer/audiomixertrack.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace quillora {

// One capture as the session recorder runs it: started once into its file, read by
// the meter under its locks, stopped once. The recorder starts and stops its captures
// on a worker thread; the meter reads them from the GUI thread.
class RecorderCapture {
public:
    virtual ~RecorderCapture() = default;

    virtual Result<void, CaptureStartError> start(const QString &filePath) = 0;
    // The file and the host time of its first buffer; none when no buffer arrived.
    virtual std::optional<AudioMixer::Track> stop() = 0;
    virtual CaptureWriteStatus writeStatus() const = 0;
    // The meter's peak since the last call, at most 1.0.
    virtual float takePeak() = 0;
};

// Makes the captures of one recording: the computer's sound, and the microphone of a
// device id (the default input without one).
struct CaptureFactory {
    std::function<std::unique_ptr<RecorderCapture>()> system;
    std::function<std::unique_ptr<RecorderCapture>(std::optional<std::uint32_t> deviceId)> microphone;

    // SystemAudioCapture and MicCapture on the sound server.
    static CaptureFactory soundServer();
};

} // namespace quillora
