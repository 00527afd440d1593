/*
 * Turns a variant name into a loaded speech recogniser. The name selects a hub repository and a
 * folder, the hub client fetches the repository into that folder, and the engine loads the result.
 * The lookups run in the coroutine before it suspends; fetching and loading block, so they run one
 * after the other on a thread-pool worker. A failure at either stage ends the chain as a
 * RecognizerError.
 */
#include "transcription/hubrecognizerfactory.h"

#include "base/storagefolders.h"
#include "hub/hubclient.h"
#include "hub/hubsettings.h"
#include "transcription/whisperenginerecognizer.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace quillora {
namespace {

constexpr const char *revision = "main";

RecognizerCreation downloadAndLoad(const QString &repository, const QString &folder, const QString &endpoint,
                                   const ModelLoadControl &control)
{
    const Result<QString, HubError> fetched =
        HubClient(endpoint).downloadToFolder(repository, revision, folder, control.progress, control.isCancelled);
    if (!fetched) {
        // Cancellation keeps its own kind, so a caller can tell a requested stop from a failed
        // download.
        const bool cancelled = fetched.error().kind == HubError::Kind::Cancelled;
        return Failure{RecognizerError{cancelled ? RecognizerError::Kind::Cancelled : RecognizerError::Kind::Download,
                                       fetched.error().description()}};
    }
    Result<std::shared_ptr<WhisperEngineRecognizer>, RecognizerError> loaded = WhisperEngineRecognizer::loadFolder(*fetched);
    if (!loaded)
        return Failure{loaded.error()};
    return std::shared_ptr<WhisperRecognizer>(std::move(loaded).value());
}

} // namespace

HubRecognizerFactory::HubRecognizerFactory(QString modelsFolder) : m_modelsFolder(std::move(modelsFolder)) {}

std::optional<QString> HubRecognizerFactory::repositoryOf(const QString &variantName)
{
    // The names are listed in pairs because no simple rule derives one from the other: in the
    // turbo variant the second underscore becomes a hyphen, not a slash.
    static const QList<std::pair<QString, QString>> variants{
        {QStringLiteral("openai_whisper-small"), QStringLiteral("openai/whisper-small")},
        {QStringLiteral("openai_whisper-medium"), QStringLiteral("openai/whisper-medium")},
        {QStringLiteral("openai_whisper-large-v3_turbo"), QStringLiteral("openai/whisper-large-v3-turbo")},
    };
    for (const auto &[variant, repository] : variants) {
        if (variant == variantName)
            return repository;
    }
    return std::nullopt;
}

// The parameters are taken by value because the coroutine outlives the call: its frame keeps its
// own copies across the suspension, where a reference could dangle.
QCoro::Task<RecognizerCreation> HubRecognizerFactory::create(QString variantName, ModelLoadControl control)
{
    const std::optional<QString> repository = repositoryOf(variantName);
    // An unknown name ends here, before a worker starts or a request is made, with the name itself
    // as the error's detail.
    if (!repository)
        co_return Failure{RecognizerError{RecognizerError::Kind::UnknownVariant, variantName}};
    // The known names are plain folder names, so the variant's folder stays inside the models folder.
    const QString folder = (m_modelsFolder.isEmpty() ? whisperModelsDirectory() : m_modelsFolder) + QLatin1Char('/')
                           + variantName;
    // The settings are read here, on the GUI thread, not in the worker.
    const QString endpoint = HubSettings::endpoint();
    // NOTE: a named local: GCC 12 destroys the temporaries of a co_await operand twice.
    QFuture<RecognizerCreation> creating = QtConcurrent::run(downloadAndLoad, *repository, folder, endpoint, std::move(control));
    co_return co_await creating;
}

} // namespace quillora
