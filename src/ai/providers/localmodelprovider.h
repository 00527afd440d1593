#pragma once

#include "ai/providers/aiprovider.h"
#include "ai/providers/localmodelruntime.h"

#include <QFuture>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace quillora {

// The provider that answers with the on-device model, so AI features work without
// any key. A GUI-thread object whose operations take turns there: a load runs on a
// thread of its own and is shared by every request that finds no model loaded, and
// generations wait in one queue and run one at a time on a second thread (a long
// video's chunks must not start dozens of generations and key/value caches at once
// on one CPU model). Loading and switching models never wait behind that queue.
class LocalModelProvider : public AIProvider {
    Q_OBJECT
public:
    using LoadedModel = std::shared_ptr<const LoadedLocalModel>;
    // Gets the fraction completed of a load, on the GUI thread.
    using Progress = std::function<void(double fractionCompleted)>;

    LocalModelProvider(std::unique_ptr<LocalModelRuntime> runtime, QString modelId, QObject *parent = nullptr);
    ~LocalModelProvider() override;

    QString name() const override { return QStringLiteral("Local AI"); }
    // Once its model is on this computer: no request downloads it unasked, only the
    // onboarding's or the settings' Download button does.
    bool isConfigured() const override { return canAnswerWithoutDownload(); }
    QCoro::Task<Result<QString, AIProviderError>> generate(QString system, QString prompt) override;

    // The hub id of the model that answers.
    QString modelId() const { return m_modelId; }
    // A new id drops the loaded model; requests already running finish with it.
    void setModelId(const QString &modelId);
    bool hasLoadedModel() const { return m_container != nullptr; }
    // Whether a request is answered without fetching anything: the model is loaded,
    // or its files are whole in the model cache.
    bool canAnswerWithoutDownload() const;

    // The loaded model, fetching and loading it first when needed. A load already
    // running for the current model is joined, and `progress` hears its reports.
    QCoro::Task<Result<LoadedModel, AIProviderError>> loadModel(Progress progress = {});
    // Stops the running load at its next step: whoever waits for it gets a failure,
    // and the files already fetched stay for the next load to resume from.
    void cancelLoad();

    // The settings every local generation uses.
    static LocalGenerationParameters generationParameters();

private:
    struct PendingLoad;

    std::shared_ptr<PendingLoad> startLoad();

    std::unique_ptr<LocalModelRuntime> m_runtime;
    QString m_modelId;
    LoadedModel m_container;
    std::shared_ptr<PendingLoad> m_pendingLoad; // the load running for m_modelId, if any
    std::shared_ptr<std::atomic_bool> m_stopping = std::make_shared<std::atomic_bool>(false);
    // Declared after the runtime, so both threads have stopped before it goes.
    QThreadPool m_loadThread;
    QThreadPool m_generationThread;
};

} // namespace quillora
