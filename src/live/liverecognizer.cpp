/*
 * Passes the live streams' load and transcription calls to the transcription service and folds two
 * of its signals into one model status.
 */
#include "live/liverecognizer.h"

#include "transcription/transcriptionservice.h"

namespace quillora {

ServiceLiveRecognizer::ServiceLiveRecognizer(TranscriptionService &service) : m_service(service)
{
    QObject::connect(&m_service, &TranscriptionService::isLoadingModelChanged, &m_status, [this] { showModelStatus(); });
    QObject::connect(&m_service, &TranscriptionService::modelDownloadFractionChanged, &m_status,
                     [this] { showModelStatus(); });
    // The signals report changes only, so the stage at construction is read once here.
    showModelStatus();
}

// The fraction counts only while a load is running: 0.4 then shows as Downloading at 0.4, while a
// negative value or 1 shows as Loading.
void ServiceLiveRecognizer::showModelStatus()
{
    const double downloaded = m_service.modelDownloadFraction();
    if (!m_service.isLoadingModel())
        m_status.set(SpeechModelStatus::Stage::Ready);
    else if (downloaded >= 0 && downloaded < 1)
        m_status.set(SpeechModelStatus::Stage::Downloading, downloaded);
    else
        m_status.set(SpeechModelStatus::Stage::Loading);
}

// Both hand the service's own tasks on, so a tab that goes mid-way leaves nothing
// of this adapter in use.
QCoro::Task<> ServiceLiveRecognizer::ensureModelLoaded(QString modelName)
{
    return m_service.ensureModelLoaded(std::move(modelName));
}

QCoro::Task<std::vector<std::optional<QString>>>
ServiceLiveRecognizer::transcribeWindows(std::vector<std::vector<float>> windows)
{
    return m_service.transcribeLiveWindows(std::move(windows));
}

} // namespace quillora
