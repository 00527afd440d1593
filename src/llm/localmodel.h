#pragma once

#include "llm/bpetokenizer.h"
#include "llm/chattemplate.h"
#include "llm/llmconfig.h"
#include "llm/llmerror.h"
#include "llm/transformer.h"

#include <base/result.h>
#include <ml/threadpool.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillora {

// A loaded model: weights, tokenizer, chat template and stop tokens of one model
// folder, plus the worker threads its products run on. Immutable once loaded and
// shared (by shared_ptr) by every session that answers with it.
class LocalModel {
public:
    // Reads config.json, tokenizer.json and the safetensors weights of `folder`.
    // `progress` gets the fraction done, 0 to 1. `threads` 0 uses every core.
    static Result<std::shared_ptr<LocalModel>, LlmError> load(const std::string &folder,
                                                              const std::function<void(double)> &progress = {},
                                                              size_t threads = 0);

    const LlmConfig &config() const { return m_transformer.config(); }
    const BpeTokenizer &tokenizer() const { return m_tokenizer; }
    const Transformer &transformer() const { return m_transformer; }
    ml::ThreadPool &pool() const { return *m_pool; }

    // The family's chat prompt for instructions and one user message.
    ChatPrompt chatPrompt(const std::optional<std::string> &system, std::string_view user) const;
    // Ids that end an answer: the config's eos ids and the template's end-of-turn tokens.
    const std::vector<int> &stopTokens() const { return m_stopTokens; }
    bool isStopToken(int id) const;

private:
    struct Key {}; // only load() builds one
public:
    LocalModel(Key, Transformer transformer, BpeTokenizer tokenizer, size_t threads);

private:

    Transformer m_transformer;
    BpeTokenizer m_tokenizer;
    std::vector<int> m_stopTokens;
    std::unique_ptr<ml::ThreadPool> m_pool;
};

} // namespace quillora
