#pragma once

#include "base/result.h"
#include "recording/capture/captureerror.h"
#include "recording/capture/capturefilewriter.h"
#include "recording/capture/recordstream.h"
#include "recording/mixer/audiomixertrack.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quillora {

// Records one microphone into one capture file ("mic.caf"): a source of the sound
// server at its own rate and channel count, in buffers of 4096 frames. Made for one
// recording: started once and stopped once, on the GUI thread; its buffers are
// written on its mainloop thread "quillora.capture.mic".
class MicCapture {
public:
    explicit MicCapture(CaptureFileWriterFactory writerFactory = openCafWriter);

    // Records the source of `deviceId` (an AudioInputDevice's id), or the server's
    // default input without one. No microphone to record (no default input, a default
    // that is an output's monitor, a source without a format) fails with `noInput`
    // before any file is made; a source that is gone or refuses fails at "select
    // microphone". A failure releases all it made.
    Result<void, CaptureStartError> start(const QString &filePath, std::optional<std::uint32_t> deviceId = {});
    // The file and the host time of its first buffer; none when no buffer arrived.
    std::optional<AudioMixer::Track> stop();

    CaptureWriteStatus writeStatus() const { return m_stream.writeStatus(); }
    LevelMeter &meter() { return m_stream.meter(); }

    // The body run for each buffer, on the capture's thread.
    void writeBuffer(std::span<const float> interleaved, HostTime bufferStartHostTime)
    {
        m_stream.writeBuffer(interleaved, bufferStartHostTime);
    }

private:
    Result<void, CaptureStartError> startSteps(const QString &filePath, std::optional<std::uint32_t> deviceId);

    RecordStream m_stream;
};

} // namespace quillora
