/*
 * Creates the four AI providers over one shared network manager and keeps the routing that says
 * which provider a task prefers. Lookups go through getProvider, which listProviders and
 * hasAnyProvider call in the fixed order of allAIProviderTypes, asking isConfigured afresh. A
 * change announced by ProviderSetup makes the manager ask again and compare with m_lastAnswer
 * before it signals.
 */
#include "ai/providers/aimanager.h"

#include "ai/providers/keyringkeystore.h"
#include "ai/providers/localaimodel.h"
#include "ai/providers/providersetup.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>

namespace quillora {

AIManager::AIManager(KeyStore &keys, std::unique_ptr<LocalModelRuntime> localRuntime, QObject *parent)
    : QObject(parent),
      m_openai(keys, m_network),
      m_anthropic(keys, m_network),
      m_gemini(keys, m_network),
      m_local(std::move(localRuntime), rawValue(loadSavedLocalAIModel()))
{
    // The old answer is copied first because hasAnyProvider overwrites m_lastAnswer. If nobody has
    // asked yet, the copy is empty and differs from both true and false, so the first change is
    // signalled.
    connect(&ProviderSetup::shared(), &ProviderSetup::changed, this, [this] {
        const std::optional<bool> before = m_lastAnswer;
        if (hasAnyProvider() != before)
            emit hasAnyProviderChanged();
    });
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
    // setRouting runs after each field, so going from OpenAI in all three to Gemini emits
    // routingChanged three times; a field that already holds the type emits nothing.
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
        // The name test keeps a preferred provider from being listed twice: with all four
        // configured and Gemini preferred, the list is Gemini, OpenAI, Anthropic, Local AI.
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
    m_lastAnswer = std::any_of(allAIProviderTypes.begin(), allAIProviderTypes.end(),
                               [this](AIProviderType type) { return getProvider(type).isConfigured(); });
    return *m_lastAnswer;
}

} // namespace quillora
