#include "settingswindow/transcriptioncontrol.h"

#include "settingswindow/settingslogging.h"
#include "transcription/transcriptionservice.h"

#include <algorithm>

namespace quillora {
namespace {

// Runs the switch to its end and logs a failure. It holds only the service, which
// lives as long as the process, so it may outlive the window that started it.
QCoro::Task<> switchAndReport(TranscriptionService &service, WhisperModel model)
{
    QCoro::Task<> switching = service.switchModel(model);
    co_await switching;
    if (!service.loadErrorMessage().isEmpty())
        qCWarning(lcSettings).noquote() << "Switching to the Whisper model" << model.rawValue()
                                        << "failed:" << service.loadErrorMessage();
}

} // namespace

ServiceTranscriptionControl::ServiceTranscriptionControl(TranscriptionService &service, QObject *parent)
    : TranscriptionControl(parent), m_service(service)
{
    for (auto changed : {&TranscriptionService::isLoadingModelChanged, &TranscriptionService::isTranscribingChanged,
                         &TranscriptionService::loadErrorMessageChanged, &TranscriptionService::loadedModelNameChanged,
                         &TranscriptionService::modelDownloadFractionChanged})
        connect(&m_service, changed, this, &TranscriptionControl::stateChanged);
}

bool ServiceTranscriptionControl::isLoadingModel() const { return m_service.isLoadingModel(); }

bool ServiceTranscriptionControl::isTranscribing() const { return m_service.isTranscribing(); }

QString ServiceTranscriptionControl::loadErrorMessage() const { return m_service.loadErrorMessage(); }

QString ServiceTranscriptionControl::loadedModelName() const { return m_service.loadedModelName(); }

double ServiceTranscriptionControl::modelDownloadProgress() const
{
    // The service gives -1 while nothing is being downloaded.
    return std::max(0.0, m_service.modelDownloadFraction());
}

void ServiceTranscriptionControl::switchModel(WhisperModel model) { switchAndReport(m_service, model); }

void ServiceTranscriptionControl::cancelModelLoad() { m_service.cancelModelLoad(); }

} // namespace quillora
