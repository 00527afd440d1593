#pragma once

#include "live/speechmodelstatus.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace quillora {

class TranscriptionService;

// The speech recogniser as the live streams use it; the real one is the transcription
// service with its on-device Whisper model.
class LiveRecognizer {
public:
    virtual ~LiveRecognizer() = default;
    // Returns once the model of that variant name is loaded, or its load has failed.
    virtual QCoro::Task<> ensureModelLoaded(QString modelName) = 0;
    // The cleaned text of each 5-second window of 16 kHz mono samples, or none, in
    // order; the windows (of different streams) are recognised side by side.
    virtual QCoro::Task<std::vector<std::optional<QString>>> transcribeWindows(std::vector<std::vector<float>> windows) = 0;
    // Whether the model is being downloaded or loaded; it lives as long as the recogniser.
    virtual const SpeechModelStatus &modelStatus() const = 0;
};

// The recogniser over the transcription service. Windows are encoded over their own
// five seconds rather than padded to thirty, their decoding is bounded by what five
// seconds of speech can hold, and the windows of a batch take each decoder step
// together: what lets five streams keep up on a few cores.
class ServiceLiveRecognizer final : public LiveRecognizer {
public:
    explicit ServiceLiveRecognizer(TranscriptionService &service);

    QCoro::Task<> ensureModelLoaded(QString modelName) override;
    QCoro::Task<std::vector<std::optional<QString>>> transcribeWindows(std::vector<std::vector<float>> windows) override;
    const SpeechModelStatus &modelStatus() const override { return m_status; }

private:
    void showModelStatus();

    TranscriptionService &m_service;
    // Follows the service's load while it lives; its connections go with it.
    SpeechModelStatus m_status;
};

} // namespace quillora
