#pragma once

#include "llm/linearweight.h"
#include "llm/llmerror.h"
#include "llm/localmodel.h"
#include "llm/sampler.h"

#include <base/result.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillora {

// How one answer is generated.
struct GenerationSettings {
    int maxNewTokens = 2048;
    SamplingSettings sampling;
    int prefillStep = 512; // prompt tokens per forward pass
    uint64_t seed = 0;
    DecodeKernel kernel = DecodeKernel::Int8Activations;
};

// One chat exchange on a loaded model: instructions, then one user message and
// the whole answer. Owns its key/value cache and buffers; runs on the caller's
// thread (spreading each product over the model's pool). One session per
// request, so nothing of an earlier request is remembered.
class GenerationSession {
public:
    GenerationSession(std::shared_ptr<const LocalModel> model, std::optional<std::string> instructions,
                      GenerationSettings settings);

    // The answer to `message`, without its stop token. `shouldCancel` is asked
    // between tokens.
    Result<std::string, LlmError> respond(std::string_view message, const std::function<bool()> &shouldCancel = {});

    // The ids generated after `prompt` until a stop token (not included) or the
    // token limit.
    Result<std::vector<int>, LlmError> generate(std::span<const int> prompt,
                                                const std::function<bool()> &shouldCancel = {});

private:
    std::shared_ptr<const LocalModel> m_model;
    std::optional<std::string> m_instructions;
    GenerationSettings m_settings;
};

} // namespace quillora
