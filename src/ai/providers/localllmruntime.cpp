/*
 * Turns a hub id and revision into a loaded model: fetch the folder, reuse the model already
 * loaded from it, or else load it. The map holds weak pointers, so it finds models that are still
 * in use without keeping them in memory itself. The folder functions are passed in, and
 * hubCacheFolders supplies the ones that work on the hub cache.
 */
#include "ai/providers/localllmruntime.h"

#include "ai/providers/localllmmodel.h"
#include "llm/localmodel.h"

#include <hub/hubcachelayout.h>
#include <hub/hubclient.h>
#include <hub/hubrepository.h>
#include <hub/hubsettings.h>

namespace quillora {

LocalLlmRuntime::LocalLlmRuntime(Folders folders, size_t threads)
    : m_folders(std::move(folders)), m_threads(threads)
{
}

Result<std::shared_ptr<const LoadedLocalModel>, LocalModelRuntimeError>
LocalLlmRuntime::loadModel(const std::string &hubId, const std::string &revision, const Progress &progress,
                           const ShouldCancel &shouldCancel)
{
    // Calling an empty std::function throws, so an absent callback is skipped here for both
    // stages.
    const auto report = [&](double fraction) {
        if (progress)
            progress(fraction);
    };
    // Held through the fetch and the load, so a second request for the same model finds the first
    // one's entry, and requests for other models wait too. The callbacks run under this lock and
    // must not call loadModel again.
    std::lock_guard lock(m_mutex);
    // The files take most of the time when they must be fetched; loading is the last tenth.
    auto folder = m_folders.fetch(hubId, revision, [&](double fraction) { report(0.9 * fraction); }, shouldCancel);
    if (!folder)
        return Failure{LocalModelRuntimeError{folder.error().message}};
    // Entries are keyed by folder, so the lookup has to follow the fetch. An expired entry gives a
    // null pointer and falls through to a new load.
    if (const auto it = m_loaded.find(*folder); it != m_loaded.end())
        if (auto shared = it->second.lock()) {
            report(1.0);
            return shared;
        }
    // The last point where a cancel is noticed: LocalModel::load is given no cancel callback.
    if (shouldCancel && shouldCancel())
        return Failure{LocalModelRuntimeError{"Loading the model was cancelled."}};
    // A fetch that is half done reports 0.45, and a load that is half done reports 0.95.
    auto model = LocalModel::load(*folder, [&](double fraction) { report(0.9 + 0.1 * fraction); }, m_threads);
    if (!model)
        return Failure{LocalModelRuntimeError{model.error().message}};
    std::shared_ptr<const LoadedLocalModel> loaded = std::make_shared<LocalLlmModel>(*model);
    m_loaded[*folder] = loaded;
    return loaded;
}

bool LocalLlmRuntime::hasModelFiles(const std::string &hubId, const std::string &revision) const
{
    // Takes no lock, so it answers while a load is running; this relies on m_folders staying
    // unchanged after construction.
    return m_folders.isWhole(hubId, revision);
}

LocalLlmRuntime::Folders hubCacheFolders(const std::string &endpoint)
{
    LocalLlmRuntime::FolderCheck isWhole = [](const std::string &hubId, const std::string &revision) {
        // The same checks of the names as a fetch: a name that leaves the cache is never whole.
        auto repository = HubRepository::make(QString::fromStdString(hubId), QString::fromStdString(revision));
        return repository.ok() && HubCacheLayout(hubCacheRoot(), *repository).completeFolder().has_value();
    };
    // The endpoint is captured by value because the function outlives this call.
    LocalLlmRuntime::FolderSource fetch = [endpoint](const std::string &hubId, const std::string &revision,
                                                     const LocalModelRuntime::Progress &progress,
                                                     const ShouldCancel &shouldCancel) -> Result<std::string, LlmError> {
        const HubClient client(QString::fromStdString(endpoint));
        auto folder = client.snapshot(QString::fromStdString(hubId), QString::fromStdString(revision), hubCacheRoot(),
                                      progress, shouldCancel);
        // Only a cancel keeps its kind; other hub failures become MissingFile, with the hub's
        // description as the message.
        if (!folder)
            return Failure{LlmError{folder.error().kind == HubError::Kind::Cancelled ? LlmError::Kind::Cancelled
                                                                                     : LlmError::Kind::MissingFile,
                                    folder.error().description().toStdString()}};
        return folder->toStdString();
    };
    return {std::move(fetch), std::move(isWhole)};
}

std::unique_ptr<LocalModelRuntime> makeLocalModelRuntime()
{
    // The endpoint is read once here, so a later change of the setting does not reach this
    // runtime.
    return std::make_unique<LocalLlmRuntime>(hubCacheFolders(HubSettings::endpoint().toStdString()));
}

} // namespace quillora
