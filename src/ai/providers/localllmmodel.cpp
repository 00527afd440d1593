/*
 * Adapts GenerationSession to the chat interface the local provider uses. The parameters are
 * turned into generation settings once, when a session is opened, while the kept copy is checked
 * on each message. Failures come back as LocalModelRuntimeError carrying the session's own
 * message.
 */
#include "ai/providers/localllmmodel.h"

#include "llm/generationsession.h"

#include <random>

namespace quillora {

namespace {

class LocalLlmChatSession : public LocalChatSession {
public:
    // Opening a session does not report unsupported settings: they are only stored here, and
    // respond() then refuses each message.
    LocalLlmChatSession(std::shared_ptr<const LocalModel> model, std::string instructions,
                        const LocalGenerationParameters &parameters)
        : m_parameters(parameters), m_session(std::move(model), std::move(instructions), settingsFor(parameters))
    {
    }

    Result<std::string, LocalModelRuntimeError> respond(const std::string &userMessage,
                                                        const ShouldCancel &shouldCancel) override
    {
        // Settings the runtime does not implement fail loudly rather than being ignored.
        if (m_parameters.repetitionPenalty || m_parameters.presencePenalty || m_parameters.frequencyPenalty)
            return Failure{LocalModelRuntimeError{"The on-device model does not support repetition penalties."}};
        // Both checks come before m_session is used, so a refused message generates nothing and
        // leaves the session as it was.
        if (m_parameters.maxKVTokens || m_parameters.kvBits)
            return Failure{
                LocalModelRuntimeError{"The on-device model does not support a limited or quantised cache."}};
        auto answer = m_session.respond(userMessage, shouldCancel);
        if (!answer)
            return Failure{LocalModelRuntimeError{answer.error().message}};
        return std::move(*answer);
    }

private:
    // Static because it runs in the constructor's initialiser list, before m_session exists; it
    // may rely on its argument only.
    static GenerationSettings settingsFor(const LocalGenerationParameters &parameters)
    {
        GenerationSettings settings;
        settings.maxNewTokens = parameters.maxNewTokens;
        settings.sampling.temperature = float(parameters.temperature);
        settings.sampling.topP = float(parameters.topP);
        settings.sampling.topK = parameters.topK;
        settings.sampling.minP = float(parameters.minP);
        settings.prefillStep = parameters.prefillStepTokens;
        // Drawn once per session, so the same prompt can be sampled differently in another
        // session.
        settings.seed = std::random_device{}();
        return settings;
    }

    LocalGenerationParameters m_parameters;
    GenerationSession m_session;
};

} // namespace

std::unique_ptr<LocalChatSession> LocalLlmModel::openSession(const std::string &instructions,
                                                             const LocalGenerationParameters &parameters) const
{
    // The session shares ownership of the model, so the weights stay alive for it even after this
    // object is gone.
    return std::make_unique<LocalLlmChatSession>(m_model, instructions, parameters);
}

} // namespace quillora
