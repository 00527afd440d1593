#pragma once

#include "settingswindow/transcriptioncontrol.h"

#include <QList>

namespace quillora::test {

// The service's published state, set by the test. A switch does what the service's
// first steps do (store the choice, drop the model, start loading) and waits for
// the test to end it.
class FakeTranscriptionControl final : public TranscriptionControl {
    Q_OBJECT
public:
    bool isLoadingModel() const override { return loading; }
    bool isTranscribing() const override { return transcribing; }
    QString loadErrorMessage() const override { return errorMessage; }
    QString loadedModelName() const override { return loadedName; }
    double modelDownloadProgress() const override { return downloaded; }
    void switchModel(WhisperModel model) override
    {
        switches.append(model);
        WhisperModel::save(model);
        loadedName.clear();
        errorMessage.clear();
        loading = true;
        emit stateChanged();
    }

    // As the service's cancel does: the load ends with no model and no error.
    void cancelModelLoad() override
    {
        ++cancels;
        loading = false;
        downloaded = 0;
        emit stateChanged();
    }
    void reportDownload(double fraction)
    {
        downloaded = fraction;
        emit stateChanged();
    }

    void finishLoad(const QString &name)
    {
        loading = false;
        loadedName = name;
        emit stateChanged();
    }
    void failLoad(const QString &message)
    {
        loading = false;
        errorMessage = message;
        emit stateChanged();
    }
    void setTranscribing(bool running)
    {
        transcribing = running;
        emit stateChanged();
    }

    bool loading = false;
    bool transcribing = false;
    QString errorMessage;
    QString loadedName;
    double downloaded = 0;
    int cancels = 0;
    QList<WhisperModel> switches;
};

} // namespace quillora::test
