#pragma once

#include "ai/providers/anthropicprovider.h"
#include "ai/providers/geminiprovider.h"
#include "ai/providers/localmodelprovider.h"
#include "ai/providers/openaiprovider.h"
#include "ai/providers/providerrouting.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>

#include <optional>

namespace quillora {

class KeyStore;

// Owns the four providers and the task routing; every AI feature asks it for the
// providers it may use, best first. One shared instance on the GUI thread, kept for
// the life of the process.
class AIManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(quillora::ProviderRouting routing READ routing WRITE setRouting NOTIFY routingChanged)
    // Asked afresh at each read; a change announced through ProviderSetup is
    // signalled when it changes the answer.
    Q_PROPERTY(bool hasAnyProvider READ hasAnyProvider NOTIFY hasAnyProviderChanged)
public:
    // The local provider answers with the model saved under "localAIModel".
    AIManager(KeyStore &keys, std::unique_ptr<LocalModelRuntime> localRuntime, QObject *parent = nullptr);

    // The application's instance: keys from the desktop keyring, the on-device runtime.
    static AIManager &shared();

    OpenAIProvider &openai() { return m_openai; }
    AnthropicProvider &anthropic() { return m_anthropic; }
    GeminiProvider &gemini() { return m_gemini; }
    LocalModelProvider &local() { return m_local; }

    ProviderRouting routing() const { return m_routing; }
    void setRouting(const ProviderRouting &routing);
    // The settings window's one preferred-provider choice: it becomes the first
    // choice of synthesis, extraction and qa, written in that order.
    void setPreferredProvider(AIProviderType type);

    AIProvider &getProvider(AIProviderType type);
    // The configured providers: `preferred` first when it is configured, then the
    // others in the fixed order OpenAI, Anthropic, Gemini, Local AI, each once.
    // Empty when no key is stored and the on-device model is not on the computer.
    QList<AIProvider *> listProviders(std::optional<AIProviderType> preferred = std::nullopt);
    bool hasAnyProvider();

signals:
    void routingChanged();
    void hasAnyProviderChanged();

private:
    QNetworkAccessManager m_network; // first, so the providers go before it
    OpenAIProvider m_openai;
    AnthropicProvider m_anthropic;
    GeminiProvider m_gemini;
    LocalModelProvider m_local;
    ProviderRouting m_routing;
    // The answer last given, so an announced change is signalled only when it tells.
    std::optional<bool> m_lastAnswer;
};

} // namespace quillora
