#pragma once

#include "ai/providers/localaimodel.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace quillora {

class LocalModelManager;

// The "Local AI (On-device)" section: the model picker, which switches at once
// unless the model is the loaded one, and the shared manager's download. A download
// started by the onboarding shows here too, and one started here runs on when the
// window closes. The picker starts at the saved choice; making the model starts no
// download. Made afresh with each view; GUI thread.
class LocalModelSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList modelLabels READ modelLabels CONSTANT)
    Q_PROPERTY(int selectedModelIndex READ selectedModelIndex WRITE setSelectedModelIndex NOTIFY selectedModelChanged)
    Q_PROPERTY(QString selectedModelDescription READ selectedModelDescription NOTIFY selectedModelChanged)
    Q_PROPERTY(bool isReady READ isReady NOTIFY managerChanged)
    Q_PROPERTY(bool isDownloading READ isDownloading NOTIFY managerChanged)
    Q_PROPERTY(QString downloadButtonLabel READ downloadButtonLabel NOTIFY managerChanged)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY managerChanged)
    Q_PROPERTY(QString percentText READ percentText NOTIFY managerChanged)
    Q_PROPERTY(QString status READ status NOTIFY managerChanged)
public:
    // Over the shared manager.
    explicit LocalModelSettingsModel(QObject *parent = nullptr);
    explicit LocalModelSettingsModel(LocalModelManager &manager, QObject *parent = nullptr);

    // "Fast (~700 MB)", "Balanced (~1.8 GB)", "High Quality (~4.3 GB)".
    static QStringList modelLabels();
    static QString description(LocalAIModel model);

    int selectedModelIndex() const;
    LocalAIModel selectedModel() const { return m_selectedModel; }
    void setSelectedModelIndex(int index);
    QString selectedModelDescription() const { return description(m_selectedModel); }

    bool isReady() const;
    bool isDownloading() const;
    // "Redownload Model" while ready, else "Download Model".
    QString downloadButtonLabel() const;
    // The manager's fraction, bounded for the bar.
    double downloadProgress() const;
    QString percentText() const;
    QString status() const;

    // The button: downloads the saved model, whatever the picker shows.
    Q_INVOKABLE void downloadModel();
    // "Cancel" while it downloads: the section is idle again at once.
    Q_INVOKABLE void cancelDownload();

signals:
    void selectedModelChanged();
    void managerChanged();

private:
    void localModelChanged(LocalAIModel model);

    LocalModelManager &m_manager;
    LocalAIModel m_selectedModel;
};

} // namespace quillora
