#include "ai/providers/localmodelprovider.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <exception>

namespace quillora {

namespace {
using LoadResult = Result<LocalModelProvider::LoadedModel, LocalModelRuntimeError>;
using AnswerResult = Result<std::string, LocalModelRuntimeError>;

// Models are always taken at the head of their main branch.
constexpr const char *modelRevision = "main";

LocalModelRuntimeError unexpected(const std::exception &error)
{
    return {std::string("The on-device model failed: ") + error.what()};
}
} // namespace

struct LocalModelProvider::PendingLoad {
    QString modelId;
    QFuture<LoadResult> result;
    std::vector<Progress> listeners; // touched on the GUI thread only
    std::shared_ptr<std::atomic_bool> cancelled = std::make_shared<std::atomic_bool>(false);
};

LocalModelProvider::LocalModelProvider(std::unique_ptr<LocalModelRuntime> runtime, QString modelId, QObject *parent)
    : AIProvider(parent), m_runtime(std::move(runtime)), m_modelId(std::move(modelId))
{
    m_loadThread.setMaxThreadCount(1);
    m_generationThread.setMaxThreadCount(1);
    // Both stay for the life of the provider rather than waking a thread per request.
    m_loadThread.setExpiryTimeout(-1);
    m_generationThread.setExpiryTimeout(-1);
}

LocalModelProvider::~LocalModelProvider()
{
    // Running and queued work sees this between steps and ends early.
    m_stopping->store(true);
}

void LocalModelProvider::setModelId(const QString &modelId)
{
    if (modelId == m_modelId)
        return;
    m_modelId = modelId;
    m_container.reset();
}

bool LocalModelProvider::canAnswerWithoutDownload() const
{
    return m_container || m_runtime->hasModelFiles(m_modelId.toStdString(), modelRevision);
}

LocalGenerationParameters LocalModelProvider::generationParameters() { return LocalGenerationParameters{}; }

std::shared_ptr<LocalModelProvider::PendingLoad> LocalModelProvider::startLoad()
{
    auto pending = std::make_shared<PendingLoad>();
    pending->modelId = m_modelId;
    // Reports hop to the GUI thread, where the listeners live.
    std::weak_ptr<PendingLoad> weakPending = pending;
    LocalModelRuntime::Progress report = [weakPending](double fraction) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weakPending, fraction] {
                if (std::shared_ptr<PendingLoad> load = weakPending.lock()) {
                    for (const Progress &listener : load->listeners)
                        listener(fraction);
                }
            },
            Qt::QueuedConnection);
    };
    pending->result = QtConcurrent::run(
        &m_loadThread, [runtime = m_runtime.get(), hubId = m_modelId.toStdString(), report, stopping = m_stopping,
                        cancelled = pending->cancelled]() -> LoadResult {
            try {
                return runtime->loadModel(hubId, modelRevision, report,
                                          [stopping, cancelled] { return stopping->load() || cancelled->load(); });
            } catch (const std::exception &error) {
                return Failure{unexpected(error)};
            }
        });
    return pending;
}

QCoro::Task<Result<LocalModelProvider::LoadedModel, AIProviderError>> LocalModelProvider::loadModel(Progress progress)
{
    if (m_container) {
        LoadedModel loaded = m_container; // a copy: the provider keeps its own
        co_return loaded;
    }
    if (!m_pendingLoad || m_pendingLoad->modelId != m_modelId)
        m_pendingLoad = startLoad();
    std::shared_ptr<PendingLoad> pending = m_pendingLoad;
    if (progress)
        pending->listeners.push_back(std::move(progress));

    QPointer<LocalModelProvider> self(this);
    LoadResult loaded = co_await pending->result;
    if (!self)
        co_return Failure{AIProviderError::localModel(QStringLiteral("The local model provider has stopped"))};
    if (m_pendingLoad == pending)
        m_pendingLoad.reset();
    if (!loaded)
        co_return Failure{AIProviderError::localModel(QString::fromStdString(loaded.error().description()))};
    // A switch while this load ran means it no longer names the chosen model: the
    // callers that asked for it get it, but it is not kept.
    if (pending->modelId == m_modelId && !m_container)
        m_container = loaded.value();
    co_return loaded.value();
}

void LocalModelProvider::cancelLoad()
{
    if (!m_pendingLoad)
        return;
    m_pendingLoad->cancelled->store(true);
    // The next request starts a load of its own rather than joining this one.
    m_pendingLoad.reset();
}

QCoro::Task<Result<QString, AIProviderError>> LocalModelProvider::generate(QString system, QString prompt)
{
    // NOTE: made before it is awaited: GCC 12 can destroy temporaries of a co_await
    // expression twice.
    QCoro::Task<Result<LoadedModel, AIProviderError>> loading = loadModel();
    Result<LoadedModel, AIProviderError> model = co_await std::move(loading);
    if (!model)
        co_return Failure{model.error()};

    QFuture<AnswerResult> answer = QtConcurrent::run(
        &m_generationThread,
        [model = model.value(), system = system.toStdString(), prompt = prompt.toStdString(),
         stopping = m_stopping]() -> AnswerResult {
            try {
                std::unique_ptr<LocalChatSession> session = model->openSession(system, generationParameters());
                return session->respond(prompt, [stopping] { return stopping->load(); });
            } catch (const std::exception &error) {
                return Failure{unexpected(error)};
            }
        });
    AnswerResult answered = co_await answer;
    if (!answered)
        co_return Failure{AIProviderError::localModel(QString::fromStdString(answered.error().description()))};
    co_return QString::fromStdString(answered.value());
}

} // namespace quillora
