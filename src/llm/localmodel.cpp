/*
 * Builds a ready-to-use LocalModel from a folder and answers questions about its chat format and
 * stop tokens. load() reads the config, tokenizer and weights in turn, checks that they fit
 * together, then creates the object and fills its stop list. isStopToken relies on that list being
 * sorted.
 */
#include "llm/localmodel.h"

#include "llm/chattemplate.h"

#include <algorithm>

namespace quillora {

namespace {

// A missing `required` token makes load() fail, while a missing `endOfTurn` token is skipped.
struct FamilyTokens {
    std::vector<std::string> required; // the template cannot be written without these
    std::vector<std::string> endOfTurn;
};

FamilyTokens familyTokens(ModelFamily family)
{
    if (family == ModelFamily::Qwen2)
        return {{"<|im_start|>", "<|im_end|>"}, {"<|im_end|>", "<|endoftext|>"}};
    return {{"<|begin_of_text|>", "<|start_header_id|>", "<|end_header_id|>", "<|eot_id|>"}, {"<|eot_id|>"}};
}

} // namespace

// Leaves the stop tokens empty; load() fills them before it hands the model out.
LocalModel::LocalModel(Key, Transformer transformer, BpeTokenizer tokenizer, size_t threads)
    : m_transformer(std::move(transformer)), m_tokenizer(std::move(tokenizer)),
      m_pool(std::make_unique<ml::ThreadPool>(threads))
{
}

Result<std::shared_ptr<LocalModel>, LlmError> LocalModel::load(const std::string &folder,
                                                               const std::function<void(double)> &progress,
                                                               size_t threads)
{
    // Calling an empty std::function would throw, and `progress` is empty by default.
    const auto report = [&](double fraction) {
        if (progress)
            progress(fraction);
    };
    report(0.0);
    auto config = loadLlmConfig(folder);
    if (!config)
        return Failure{config.error()};
    auto tokenizer = BpeTokenizer::load(folder);
    if (!tokenizer)
        return Failure{tokenizer.error()};
    report(0.2);
    auto archive = ml::SafetensorsArchive::openFolder(folder);
    if (!archive)
        return Failure{LlmError{LlmError::Kind::InvalidWeights, archive.error().description()}};
    report(0.6);
    auto transformer = Transformer::load(*config, std::move(*archive));
    if (!transformer)
        return Failure{transformer.error()};
    // Spare embedding rows are accepted: 1000 ids fit 1024 rows, but 1025 ids do not.
    if (tokenizer->idCount() > transformer->vocabularyRows())
        return Failure{LlmError{LlmError::Kind::InvalidTokenizer,
                                "The tokenizer has " + std::to_string(tokenizer->idCount()) +
                                    " ids but the model only " + std::to_string(transformer->vocabularyRows()) +
                                    " embedding rows."}};

    const FamilyTokens tokens = familyTokens(config->family);
    for (const auto &name : tokens.required)
        if (!tokenizer->tokenId(name))
            return Failure{LlmError{LlmError::Kind::InvalidTokenizer,
                                    "The tokenizer lacks the chat token " + name + "."}};

    // make_shared needs a public constructor, hence the Key argument. The transformer and
    // tokenizer are moved from here, so later steps go through `model`.
    auto model = std::make_shared<LocalModel>(Key{}, std::move(*transformer), std::move(*tokenizer), threads);
    // Config ids outside the embedding rows are dropped without failing the load.
    for (int id : config->eosTokenIds)
        if (id >= 0 && size_t(id) < model->m_transformer.vocabularyRows())
            model->m_stopTokens.push_back(id);
    for (const auto &name : tokens.endOfTurn)
        if (const auto id = model->m_tokenizer.tokenId(name))
            model->m_stopTokens.push_back(*id);
    // Sorting comes first because unique drops only neighbouring repeats: 7, 5, 7 becomes 5, 7.
    // The order also serves the binary search in isStopToken.
    std::sort(model->m_stopTokens.begin(), model->m_stopTokens.end());
    model->m_stopTokens.erase(std::unique(model->m_stopTokens.begin(), model->m_stopTokens.end()),
                              model->m_stopTokens.end());
    report(1.0);
    return model;
}

// Families other than Qwen 2 get the Llama 3 prompt, so a new family needs a branch here and in
// familyTokens.
ChatPrompt LocalModel::chatPrompt(const std::optional<std::string> &system, std::string_view user) const
{
    if (config().family == ModelFamily::Qwen2)
        return qwen2ChatPrompt(system, user);
    return llama3ChatPrompt(system, user);
}

bool LocalModel::isStopToken(int id) const
{
    return std::binary_search(m_stopTokens.begin(), m_stopTokens.end(), id);
}

} // namespace quillora
