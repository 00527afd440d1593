/*
 * Runs model downloads as coroutines and publishes their state through change signals. Each
 * download takes a number from m_downloadRun, and cancelling raises it, so progress and results of
 * an abandoned run are dropped. A switch of model waits for downloadEnded before it touches the
 * provider. The state has no lock, so calls belong on this object's thread.
 */
#include "ai/providers/localmodelmanager.h"

#include "ai/providers/aimanager.h"
#include "ai/providers/localmodelprovider.h"
#include "ai/providers/providersetup.h"

#include <QCoreApplication>
#include <QPointer>

#include <QCoro/QCoroSignal>

namespace quillora {

LocalModelManager::LocalModelManager(LocalModelProvider &provider, QObject *parent)
    : QObject(parent), m_provider(provider)
{
}

LocalModelManager &LocalModelManager::shared()
{
    // The application object must exist at the first call to become the parent. It deletes the
    // manager with itself, so later calls would get a dangling reference.
    static LocalModelManager *manager = new LocalModelManager(AIManager::shared().local(), QCoreApplication::instance());
    return *manager;
}

// `model` supplies only the shown name and the loaded id; the provider loads the id it was last
// given by setModelId, so the two must agree.
void LocalModelManager::downloadModel(LocalAIModel model)
{
    if (m_isDownloading)
        return;
    setIsDownloading(true);
    setStatus(QStringLiteral("Downloading ") + displayName(model) + QStringLiteral(" model\u2026"));
    setDownloadProgress(0);
    // Comes last because a QCoro task runs at once up to its first suspension, and may already set
    // the final state.
    runDownload(model);
}

void LocalModelManager::cancelDownload()
{
    if (!m_isDownloading)
        return;
    // Raised before cancelLoad, so that a load ending inside that call is already outdated: run 1
    // resumes, finds 2, and returns without overwriting the cancelled status.
    ++m_downloadRun;
    m_provider.cancelLoad();
    setDownloadProgress(0);
    setStatus(QStringLiteral("Download cancelled"));
    setIsDownloading(false);
    emit downloadEnded();
}

QCoro::Task<> LocalModelManager::runDownload(LocalAIModel model)
{
    QPointer<LocalModelManager> self(this);
    const int run = ++m_downloadRun;
    LocalModelProvider::Progress progress = [self, run](double fraction) {
        if (self && self->m_downloadRun == run)
            self->setDownloadProgress(fraction);
    };
    // NOTE: made before it is awaited: GCC 12 can destroy temporaries of a co_await
    // expression twice.
    auto loading = m_provider.loadModel(std::move(progress));
    auto loaded = co_await std::move(loading);
    // The manager may have been destroyed during the wait, so `self` is tested before any member
    // is read.
    if (!self || m_downloadRun != run)
        co_return;
    if (loaded) {
        setIsReady(true);
        setLoadedModelId(rawValue(model));
        setStatus(QStringLiteral("Model ready"));
    } else {
        setStatus(QStringLiteral("Download failed: ") + loaded.error().description());
    }
    // Cleared before the signal, because switchModel tests this flag when it wakes and would
    // otherwise wait again.
    setIsDownloading(false);
    emit downloadEnded();
    ProviderSetup::shared().announceChange();
}

QCoro::Task<> LocalModelManager::switchModel(LocalAIModel model)
{
    QPointer<LocalModelManager> self(this);
    // A loop, since two waiting switches can wake on one signal: the first starts a new download
    // and the second must wait for that too.
    while (m_isDownloading) {
        auto ended = qCoro(this, &LocalModelManager::downloadEnded);
        co_await ended;
        if (!self)
            co_return;
    }
    // Saved before the download starts, so the choice stays even if the download fails or is
    // cancelled.
    saveLocalAIModel(model);
    m_provider.setModelId(rawValue(model));
    setIsReady(false);
    setLoadedModelId(QString());
    ProviderSetup::shared().announceChange();
    downloadModel(model);
}

// Like the setters below, it stores the value before emitting, so slots read the new state, and
// stays silent when nothing changed.
void LocalModelManager::setIsDownloading(bool value)
{
    if (value == m_isDownloading)
        return;
    m_isDownloading = value;
    emit isDownloadingChanged();
}

void LocalModelManager::setDownloadProgress(double value)
{
    if (value == m_downloadProgress)
        return;
    m_downloadProgress = value;
    emit downloadProgressChanged();
}

void LocalModelManager::setStatus(const QString &value)
{
    if (value == m_status)
        return;
    m_status = value;
    emit statusChanged();
}

void LocalModelManager::setIsReady(bool value)
{
    if (value == m_isReady)
        return;
    m_isReady = value;
    emit isReadyChanged();
}

void LocalModelManager::setLoadedModelId(const QString &value)
{
    if (value == m_loadedModelId)
        return;
    m_loadedModelId = value;
    emit loadedModelIdChanged();
}

} // namespace quillora
