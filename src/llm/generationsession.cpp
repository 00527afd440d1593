/*
 * Turns one chat message into an answer by rendering it, encoding it to ids, generating new ids
 * and decoding them. Generation first runs the prompt through the transformer in chunks that fill
 * a key/value cache, then alternates between sampling a token and feeding it back. The cache,
 * buffers and logits are local to each call, so calls share only the model, instructions and
 * settings. Failures come back as a Result, and a cancelled run drops the tokens made so far.
 */
#include "llm/generationsession.h"

#include <ml/threadpool.h>

#include <algorithm>

namespace quillora {

GenerationSession::GenerationSession(std::shared_ptr<const LocalModel> model, std::optional<std::string> instructions,
                                     GenerationSettings settings)
    : m_model(std::move(model)), m_instructions(std::move(instructions)), m_settings(settings)
{
}

Result<std::string, LlmError> GenerationSession::respond(std::string_view message,
                                                         const std::function<bool()> &shouldCancel)
{
    const ChatPrompt chat = m_model->chatPrompt(m_instructions, message);
    const std::vector<int> prompt = m_model->tokenizer().encode(chat.text, chat.messageSpans);
    auto answer = generate(prompt, shouldCancel);
    if (!answer)
        return Failure{answer.error()};
    return m_model->tokenizer().decode(*answer);
}

Result<std::vector<int>, LlmError> GenerationSession::generate(std::span<const int> prompt,
                                                               const std::function<bool()> &shouldCancel)
{
    const Transformer &transformer = m_model->transformer();
    const size_t limit = size_t(transformer.config().maxPositions);
    // Without this check no forward pass would run, and the sampler would read logits that are
    // still all zero.
    if (prompt.empty())
        return Failure{LlmError{LlmError::Kind::PromptTooLong, "The prompt is empty."}};
    // A prompt of exactly `limit` tokens is refused too, since it leaves no position for an
    // answer.
    if (prompt.size() >= limit)
        return Failure{LlmError{LlmError::Kind::PromptTooLong,
                                "The prompt has " + std::to_string(prompt.size()) + " tokens; the model reads at most " +
                                    std::to_string(limit) + "."}};
    for (int id : prompt)
        if (id < 0 || size_t(id) >= transformer.vocabularyRows())
            return Failure{LlmError{LlmError::Kind::InvalidTokenizer,
                                    "The prompt holds the token id " + std::to_string(id) +
                                        ", which the model has no embedding for."}};
    const auto cancelled = [&] { return shouldCancel && shouldCancel(); };
    // A negative setting counts as 0, and the length check above keeps the subtraction from
    // wrapping. With a limit of 4096 and a prompt of 4000, a setting of 2048 yields 96.
    const size_t maxNew = std::min(size_t(std::max(m_settings.maxNewTokens, 0)), limit - prompt.size());

    KvCache cache = transformer.makeCache();
    cache.reserve(prompt.size() + maxNew);
    ForwardBuffers buffers;
    std::vector<float> logits(transformer.vocabularyRows());
    // At least 1, or the loop below would never advance.
    const size_t step = size_t(std::max(m_settings.prefillStep, 1));
    // A prompt of 1200 tokens with a step of 512 runs as 512, 512 and 176. The first sample below
    // reads the logits left after the last chunk.
    for (size_t first = 0; first < prompt.size(); first += step) {
        if (cancelled())
            return Failure{LlmError{LlmError::Kind::Cancelled, "Generation was cancelled."}};
        transformer.forward(prompt.subspan(first, std::min(step, prompt.size() - first)), cache, logits.data(),
                            buffers, m_model->pool(), m_settings.kernel);
    }

    Sampler sampler(m_settings.sampling, m_settings.seed);
    // The pool's workers wait through the sampling between two steps instead of
    // falling asleep and being woken for each token.
    const ml::ThreadPool::KeepAwake awake(m_model->pool());
    std::vector<int> answer;
    while (answer.size() < maxNew) {
        const int next = sampler.sample(logits);
        if (m_model->isStopToken(next))
            break;
        answer.push_back(next);
        // Leaves before the forward pass, whose logits nobody would sample.
        if (answer.size() == maxNew)
            break;
        if (cancelled())
            return Failure{LlmError{LlmError::Kind::Cancelled, "Generation was cancelled."}};
        // Only the new token is passed, as the cache carries the earlier ones.
        const int token[] = {next};
        transformer.forward(token, cache, logits.data(), buffers, m_model->pool(), m_settings.kernel);
    }
    return answer;
}

} // namespace quillora
