#pragma once

#include "transcription/whispermodel.h"

#include <QObject>
#include <QString>

namespace quillora {

class TranscriptionService;

// What the transcription sections read of the transcription service, and the two
// things they ask of it. The service's own properties behind an interface, so the
// section's model is tested with state a test sets by hand.
class TranscriptionControl : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isLoadingModel() const = 0;
    // A file transcription runs; live-stream windows do not count.
    virtual bool isTranscribing() const = 0;
    virtual QString loadErrorMessage() const = 0;
    // The raw name of the loaded model; empty when none is.
    virtual QString loadedModelName() const = 0;
    // Fraction of the model download under way, 0 to 1.
    virtual double modelDownloadProgress() const = 0;
    // Starts switching to `model` and returns; the switch runs on in the service,
    // also after the settings window has closed.
    virtual void switchModel(WhisperModel model) = 0;
    // Stops the model download under way; the load ends at once with no model.
    virtual void cancelModelLoad() = 0;

signals:
    // Any of the five values above changed.
    void stateChanged();
};

// The control over the application's transcription service.
class ServiceTranscriptionControl final : public TranscriptionControl {
    Q_OBJECT
public:
    explicit ServiceTranscriptionControl(TranscriptionService &service, QObject *parent = nullptr);

    bool isLoadingModel() const override;
    bool isTranscribing() const override;
    QString loadErrorMessage() const override;
    QString loadedModelName() const override;
    double modelDownloadProgress() const override;
    void switchModel(WhisperModel model) override;
    void cancelModelLoad() override;

private:
    TranscriptionService &m_service;
};

} // namespace quillora
