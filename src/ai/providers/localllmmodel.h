#pragma once

#include "llm/localmodel.h"

#include <ai/providers/localmodelruntime.h>

#include <memory>

namespace quillora {

// A loaded model as the local provider sees it: each session it opens is a
// GenerationSession of its own with a fresh cache and a random seed.
class LocalLlmModel : public LoadedLocalModel {
public:
    explicit LocalLlmModel(std::shared_ptr<const LocalModel> model) : m_model(std::move(model)) {}

    std::unique_ptr<LocalChatSession> openSession(const std::string &instructions,
                                                  const LocalGenerationParameters &parameters) const override;

private:
    std::shared_ptr<const LocalModel> m_model;
};

} // namespace quillora
