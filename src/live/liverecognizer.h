#pragma once

#include "live/speechmodelstatus.h"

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
    // Whether the model is being downloaded or loaded; it lives as long as the recogniser.
    virtual const SpeechModelStatus &modelStatus() const = 0;
};

// The recogniser over the transcription service. Windows are encoded over their own
// five seconds rather than padded to thirty: a sixth of the encoder's work, which lets
// five streams keep up on one CPU.
class ServiceLiveRecognizer final : public LiveRecognizer {
public:
    explicit ServiceLiveRecognizer(TranscriptionService &service);

    QCoro::Task<> ensureModelLoaded(QString modelName) override;
    QCoro::Task<std::optional<QString>> transcribeWindow(std::vector<float> samples) override;
    const SpeechModelStatus &modelStatus() const override { return m_status; }

private:
    void showModelStatus();

    TranscriptionService &m_service;
    // Follows the service's load while it lives; its connections go with it.
    SpeechModelStatus m_status;
};

} // namespace quillora
