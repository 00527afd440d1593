#pragma once

#include "base/result.h"
#include "recording/capture/captureerror.h"
#include "recording/capture/capturefilewriter.h"
#include "recording/capture/recordstream.h"
#include "recording/mixer/audiomixertrack.h"

#include <QString>

#include <optional>

namespace quillora {

// Records everything the computer plays into one capture file ("system.caf"): the
// monitor of the sound server's default output, at its own rate and channel count,
// in buffers of about 20 ms. A monitor carries all that the output plays, Quillora's
// own sound included; the server cannot leave one program out of it.
// Made for one recording: started once and stopped once, on the GUI thread; its
// buffers are written on its mainloop thread "quillora.capture.system".
class SystemAudioCapture {
public:
    explicit SystemAudioCapture(CaptureFileWriterFactory writerFactory = openCafWriter);

    // Connects, finds the default output's monitor, creates the file and starts the
    // stream. A failure releases all it made and says which step failed.
    Result<void, CaptureStartError> start(const QString &filePath);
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
    Result<void, CaptureStartError> startSteps(const QString &filePath);

    RecordStream m_stream;
};

} // namespace quillora
