#include "ai/providers/aimanager.h"

#include "ai/providers/keyringkeystore.h"
#include "ai/providers/localaimodel.h"

#include <QCoreApplication>
#include <QSet>

namespace quillora {

AIManager::AIManager(KeyStore &keys, std::unique_ptr<LocalModelRuntime> localRuntime, QObject *parent)
    : QObject(parent),
      m_openai(keys, m_network),
      m_anthropic(keys, m_network),
      m_gemini(keys, m_network),
      m_local(std::move(localRuntime), rawValue(loadSavedLocalAIModel()))
{
}

AIManager &AIManager::shared()
{
    // Parented to the application so it goes before Qt's networking does.
    static AIManager *manager =
        new AIManager(KeyringKeyStore::shared(), makeLocalModelRuntime(), QCoreApplication::instance());
    return *manager;
}

void AIManager::setRouting(const ProviderRouting &routing)
{
    if (routing == m_routing)
        return;
    m_routing = routing;
    emit routingChanged();
}

void AIManager::setPreferredProvider(AIProviderType type)
{
    ProviderRouting routing = m_routing;
    for (AIProviderType ProviderRouting::*field : {&ProviderRouting::synthesis, &ProviderRouting::extraction,
                                                   &ProviderRouting::qa}) {
        routing.*field = type;
        setRouting(routing);
    }
}

AIProvider &AIManager::getProvider(AIProviderType type)
{
    switch (type) {
    case AIProviderType::OpenAI:
        return m_openai;
    case AIProviderType::Anthropic:
        return m_anthropic;
    case AIProviderType::Gemini:
        return m_gemini;
    case AIProviderType::Local:
        return m_local;
    }
    Q_UNREACHABLE();
}

QList<AIProvider *> AIManager::listProviders(std::optional<AIProviderType> preferred)
{
    QList<AIProvider *> providers;
    QSet<QString> names;
    const auto addIfConfigured = [&](AIProviderType type) {
        AIProvider &provider = getProvider(type);
        if (names.contains(provider.name()) || !provider.isConfigured())
            return;
        providers.append(&provider);
        names.insert(provider.name());
    };
    if (preferred)
        addIfConfigured(*preferred);
    for (AIProviderType type : allAIProviderTypes)
        addIfConfigured(type);
    return providers;
}

bool AIManager::hasAnyProvider()
{
    for (AIProviderType type : allAIProviderTypes) {
        if (getProvider(type).isConfigured())
            return true;
    }
    return false;
}

} // namespace quillora
