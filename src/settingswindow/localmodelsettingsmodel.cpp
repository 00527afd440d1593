#include "settingswindow/localmodelsettingsmodel.h"

#include "ai/providers/downloadprogress.h"
#include "ai/providers/localmodelmanager.h"
#include "settingswindow/settingslogging.h"

#include <QCoro/QCoroSignal>

#include <algorithm>

// NOTE: every awaited task below is a named local: GCC 12 destroys the temporaries
// of a co_await operand twice.

namespace quillora {
namespace {

// Waits for the download the manager runs, if any, and logs a failure. It holds only
// the manager, which lives as long as the process, so it may outlive the window.
QCoro::Task<> reportDownload(LocalModelManager &manager, LocalAIModel model)
{
    if (manager.isDownloading()) {
        auto ended = qCoro(&manager, &LocalModelManager::downloadEnded);
        co_await ended;
    }
    if (!manager.isReady())
        qCWarning(lcSettings).noquote() << "The local model" << rawValue(model) << "did not load:" << manager.status();
}

QCoro::Task<> switchAndReport(LocalModelManager &manager, LocalAIModel model)
{
    QCoro::Task<> switching = manager.switchModel(model);
    co_await switching;
    QCoro::Task<> download = reportDownload(manager, model);
    co_await download;
}

} // namespace

LocalModelSettingsModel::LocalModelSettingsModel(QObject *parent)
    : LocalModelSettingsModel(LocalModelManager::shared(), parent)
{
}

LocalModelSettingsModel::LocalModelSettingsModel(LocalModelManager &manager, QObject *parent)
    : QObject(parent), m_manager(manager), m_selectedModel(loadSavedLocalAIModel())
{
    for (auto changed : {&LocalModelManager::isReadyChanged, &LocalModelManager::isDownloadingChanged,
                         &LocalModelManager::downloadProgressChanged, &LocalModelManager::statusChanged})
        connect(&m_manager, changed, this, &LocalModelSettingsModel::managerChanged);
}

QStringList LocalModelSettingsModel::modelLabels()
{
    QStringList labels;
    for (LocalAIModel model : allLocalAIModels)
        labels.append(displayName(model) + QStringLiteral(" (") + approximateDownloadSize(model) + QLatin1Char(')'));
    return labels;
}

QString LocalModelSettingsModel::description(LocalAIModel model)
{
    switch (model) {
    case LocalAIModel::Llama1B:
        return QStringLiteral("Quickest but can produce repetitive briefs. Best for chat, not structured extraction.");
    case LocalAIModel::Llama3B:
        return QStringLiteral("Recommended. Reliable on briefs, synthesis, and chat.");
    case LocalAIModel::Qwen7B:
        return QStringLiteral(
            "Best for technical content (math, code, dense lectures). Slower but the highest accuracy.");
    }
    return {};
}

int LocalModelSettingsModel::selectedModelIndex() const
{
    return int(std::find(allLocalAIModels.begin(), allLocalAIModels.end(), m_selectedModel) - allLocalAIModels.begin());
}

void LocalModelSettingsModel::setSelectedModelIndex(int index)
{
    if (index < 0 || index >= int(allLocalAIModels.size()) || index == selectedModelIndex())
        return;
    m_selectedModel = allLocalAIModels.at(index);
    emit selectedModelChanged();
    localModelChanged(m_selectedModel);
}

void LocalModelSettingsModel::localModelChanged(LocalAIModel model)
{
    if (m_manager.loadedModelId() == rawValue(model))
        return;
    switchAndReport(m_manager, model);
}

bool LocalModelSettingsModel::isReady() const { return m_manager.isReady(); }

bool LocalModelSettingsModel::isDownloading() const { return m_manager.isDownloading(); }

QString LocalModelSettingsModel::downloadButtonLabel() const
{
    return isReady() ? QStringLiteral("Redownload Model") : QStringLiteral("Download Model");
}

double LocalModelSettingsModel::downloadProgress() const { return boundedDownloadFraction(m_manager.downloadProgress()); }

QString LocalModelSettingsModel::percentText() const { return downloadPercentText(m_manager.downloadProgress()); }

QString LocalModelSettingsModel::status() const { return m_manager.status(); }

void LocalModelSettingsModel::downloadModel()
{
    if (m_manager.isDownloading())
        return;
    const LocalAIModel saved = loadSavedLocalAIModel();
    m_manager.downloadModel(saved);
    reportDownload(m_manager, saved);
}

void LocalModelSettingsModel::cancelDownload() { m_manager.cancelDownload(); }

} // namespace quillora
