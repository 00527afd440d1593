#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace quillora {

class TranscriptionService;

// The speech recogniser as a live tab uses it; the real one is the transcription
// service with its on-device Whisper model.
class LiveRecognizer {
public:
    virtual ~LiveRecognizer() = default;
    // Returns once the model of that variant name is loaded, or its load has failed.
    virtual QCoro::Task<> ensureModelLoaded(QString modelName) = 0;
    // The cleaned text of a 5-second window of 16 kHz mono samples, or none.
    virtual QCoro::Task<std::optional<QString>> transcribeWindow(std::vector<float> samples) = 0;
};

// The recogniser over the transcription service. Windows are encoded over their own
// five seconds rather than padded to thirty: a sixth of the encoder's work, which lets
// five streams keep up on one CPU.
class ServiceLiveRecognizer final : public LiveRecognizer {
public:
    explicit ServiceLiveRecognizer(TranscriptionService &service) : m_service(service) {}

    QCoro::Task<> ensureModelLoaded(QString modelName) override;
    QCoro::Task<std::optional<QString>> transcribeWindow(std::vector<float> samples) override;

private:
    TranscriptionService &m_service;
};

} // namespace quillora
