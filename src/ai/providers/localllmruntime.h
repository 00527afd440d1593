#pragma once

#include "llm/llmerror.h"

#include <ai/providers/localmodelruntime.h>
#include <base/result.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace quillora {

// The local provider's runtime on this library: finds a model's folder, loads it
// once and shares it. Thread-safe; loads run one at a time, so requests that
// arrive together for the same model wait for one load instead of each making
// a copy.
class LocalLlmRuntime : public LocalModelRuntime {
public:
    // Gives the folder holding a model's files for a hub id and revision,
    // fetching them first where it can.
    using FolderSource = std::function<Result<std::string, LlmError>(
        const std::string &hubId, const std::string &revision, const Progress &progress,
        const ShouldCancel &shouldCancel)>;
    // Whether the folder of a hub id and revision is already whole, from the disk alone.
    using FolderCheck = std::function<bool(const std::string &hubId, const std::string &revision)>;
    // Where a model's files come from, and whether they are already here.
    struct Folders {
        FolderSource fetch;
        FolderCheck isWhole;
    };

    // `threads` 0 uses every core.
    explicit LocalLlmRuntime(Folders folders, size_t threads = 0);

    Result<std::shared_ptr<const LoadedLocalModel>, LocalModelRuntimeError>
    loadModel(const std::string &hubId, const std::string &revision, const Progress &progress,
              const ShouldCancel &shouldCancel) override;
    bool hasModelFiles(const std::string &hubId, const std::string &revision) const override;

private:
    Folders m_folders;
    size_t m_threads;
    std::mutex m_mutex;
    std::map<std::string, std::weak_ptr<const LoadedLocalModel>> m_loaded; // by folder
};

// Fetches models with the hub client into the model-hub cache folder (a model
// already whole there is used without any request) from `endpoint`.
LocalLlmRuntime::Folders hubCacheFolders(const std::string &endpoint);

} // namespace quillora
