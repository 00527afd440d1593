/*
 * Puts the computer's sound and the microphone behind one interface, so the recorder can start,
 * stop and meter both alike. The two classes hold their capture by value and forward to it;
 * callers reach them only through the factory.
 */
#include "recording/recorder/recordercapture.h"

#include "recording/capture/miccapture.h"
#include "recording/capture/systemaudiocapture.h"

namespace quillora {
namespace {

class SystemCapture final : public RecorderCapture {
public:
    Result<void, CaptureStartError> start(const QString &filePath) override { return m_capture.start(filePath); }
    std::optional<AudioMixer::Track> stop() override { return m_capture.stop(); }
    CaptureWriteStatus writeStatus() const override { return m_capture.writeStatus(); }
    float takePeak() override { return m_capture.meter().takePeak(); }

private:
    SystemAudioCapture m_capture;
};

class MicrophoneCapture final : public RecorderCapture {
public:
    explicit MicrophoneCapture(std::optional<std::uint32_t> deviceId) : m_deviceId(deviceId) {}
    Result<void, CaptureStartError> start(const QString &filePath) override
    {
        // The interface's start() takes just a file, so the device chosen at construction is added
        // here.
        return m_capture.start(filePath, m_deviceId);
    }
    std::optional<AudioMixer::Track> stop() override { return m_capture.stop(); }
    CaptureWriteStatus writeStatus() const override { return m_capture.writeStatus(); }
    float takePeak() override { return m_capture.meter().takePeak(); }

private:
    // Empty stands for the default input, and is passed on as it is.
    std::optional<std::uint32_t> m_deviceId;
    MicCapture m_capture;
};

} // namespace

CaptureFactory CaptureFactory::soundServer()
{
    // Each call builds a new capture that the caller owns. Nothing is reused between recordings,
    // which suits captures that are started and stopped once.
    return CaptureFactory{[] { return std::unique_ptr<RecorderCapture>(std::make_unique<SystemCapture>()); },
                          [](std::optional<std::uint32_t> deviceId) {
                              return std::unique_ptr<RecorderCapture>(std::make_unique<MicrophoneCapture>(deviceId));
                          }};
}

} // namespace quillora
