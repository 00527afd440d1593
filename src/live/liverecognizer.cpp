#include "live/liverecognizer.h"

#include "transcription/transcriptionservice.h"

namespace quillora {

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
