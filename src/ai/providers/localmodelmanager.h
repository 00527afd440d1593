#pragma once

#include "ai/providers/localaimodel.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

namespace quillora {

class LocalModelProvider;

// Drives the download and load of the on-device model and publishes their progress
// for the onboarding sheet and the settings window. It reports only on loads it
// starts itself. One shared instance on the GUI thread; nothing here is kept
// between launches.
class LocalModelManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isDownloading READ isDownloading NOTIFY isDownloadingChanged)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY downloadProgressChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool isReady READ isReady NOTIFY isReadyChanged)
    // Empty when no load started here has succeeded since launch or the last switch.
    Q_PROPERTY(QString loadedModelId READ loadedModelId NOTIFY loadedModelIdChanged)
public:
    explicit LocalModelManager(LocalModelProvider &provider, QObject *parent = nullptr);

    // The instance over the shared AIManager's local provider.
    static LocalModelManager &shared();

    bool isDownloading() const { return m_isDownloading; }
    double downloadProgress() const { return m_downloadProgress; }
    QString status() const { return m_status; }
    bool isReady() const { return m_isReady; }
    QString loadedModelId() const { return m_loadedModelId; }

    // Starts fetching and loading the local provider's model, `model` being the saved
    // choice it is set to; returns at once. Ignored while a download runs.
    void downloadModel(LocalAIModel model);
    // Stops the running download: the manager is idle again at once, saying so, and
    // the files fetched so far stay for the next download to resume from.
    void cancelDownload();
    // Saves `model` as the choice and loads it. A download already running is waited
    // for first, so it can never leave the previous model loaded under the new choice.
    QCoro::Task<> switchModel(LocalAIModel model);

signals:
    void isDownloadingChanged();
    void downloadProgressChanged();
    void statusChanged();
    void isReadyChanged();
    void loadedModelIdChanged();
    // A download started here has ended, whatever its outcome.
    void downloadEnded();

private:
    QCoro::Task<> runDownload(LocalAIModel model);

    void setIsDownloading(bool value);
    void setDownloadProgress(double value);
    void setStatus(const QString &value);
    void setIsReady(bool value);
    void setLoadedModelId(const QString &value);

    LocalModelProvider &m_provider;
    // Counts the downloads started, so a cancelled one that ends later changes nothing.
    int m_downloadRun = 0;
    bool m_isDownloading = false;
    double m_downloadProgress = 0;
    QString m_status;
    bool m_isReady = false;
    QString m_loadedModelId;
};

} // namespace quillora
