#pragma once

#include "base/result.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The on-device language-model runtime, as the local provider uses it. Plain C++
// (UTF-8 std::string, no Qt), so the runtime below it needs nothing of Qt. Every
// call blocks its caller: the provider makes them on worker threads of its own,
// never on the GUI thread.
namespace quillora {

// The generation settings of every local request.
struct LocalGenerationParameters {
    int maxNewTokens = 2048;
    double temperature = 0.6;
    double topP = 1.0;
    int topK = 0;      // 0: off
    double minP = 0.0; // 0: off
    // Penalties: none by default; each looks back over the last `penaltyContextTokens`.
    std::optional<double> repetitionPenalty;
    std::optional<double> presencePenalty;
    std::optional<double> frequencyPenalty;
    int penaltyContextTokens = 20;
    // Key/value cache: no size limit and not quantised unless set.
    std::optional<int> maxKVTokens;
    std::optional<int> kvBits;
    int kvGroupSize = 64;
    int quantizedKVStart = 0;
    int prefillStepTokens = 512; // prompt tokens per forward pass
};

// Why the runtime could not load or answer, in words a user can read.
struct LocalModelRuntimeError {
    std::string message;

    const std::string &description() const { return message; }
};

// Asked between steps of a long call; true stops it with an error.
using ShouldCancel = std::function<bool()>;

// One chat exchange: the instructions it was opened with and one user message.
class LocalChatSession {
public:
    virtual ~LocalChatSession() = default;

    // The whole answer to one plain-text user message, once generation has finished.
    virtual Result<std::string, LocalModelRuntimeError> respond(const std::string &userMessage,
                                                                const ShouldCancel &shouldCancel) = 0;
};

// A loaded model (weights, tokenizer and chat template together), shared by every
// session that answers with it and kept alive by them.
class LoadedLocalModel {
public:
    virtual ~LoadedLocalModel() = default;

    // A fresh session with no earlier turns. Sessions own their own caches, so one
    // may be opened while another of the same model is answering.
    virtual std::unique_ptr<LocalChatSession> openSession(const std::string &instructions,
                                                          const LocalGenerationParameters &parameters) const = 0;
};

class LocalModelRuntime {
public:
    // The fraction completed, 0 to 1; may be called on any thread.
    using Progress = std::function<void(double fractionCompleted)>;

    virtual ~LocalModelRuntime() = default;

    // The quantised instruction model `hubId` at `revision`, fetched from the model
    // hub into the model cache folder when it is not there yet, then loaded. May run
    // while a session of another model answers on another thread. `progress` may be empty.
    virtual Result<std::shared_ptr<const LoadedLocalModel>, LocalModelRuntimeError>
    loadModel(const std::string &hubId, const std::string &revision, const Progress &progress,
              const ShouldCancel &shouldCancel) = 0;
    // Whether `loadModel` would find every file of `hubId` at `revision` on this
    // computer and fetch nothing. Looks at the disk only; quick enough for any thread.
    virtual bool hasModelFiles(const std::string &hubId, const std::string &revision) const = 0;
};

// The runtime the application answers with: models fetched through the hub client
// and run by the language-model core (localllmruntime.cpp).
std::unique_ptr<LocalModelRuntime> makeLocalModelRuntime();

} // namespace quillora
