#include "ai/localmodelruntime.h"

// Built only when the on-device model library is not part of the build: every load
// fails with a sentence the user can read, so the local provider ends a fall-back
// chain with an error rather than a missing symbol.
namespace quillora {

namespace {
class UnavailableLocalModelRuntime : public LocalModelRuntime {
public:
    Result<std::shared_ptr<const LoadedLocalModel>, LocalModelRuntimeError>
    loadModel(const std::string &, const std::string &, const Progress &, const ShouldCancel &) override
    {
        return Failure{LocalModelRuntimeError{"This build has no on-device model runtime"}};
    }
};
} // namespace

std::unique_ptr<LocalModelRuntime> makeLocalModelRuntime() { return std::make_unique<UnavailableLocalModelRuntime>(); }

} // namespace quillora
