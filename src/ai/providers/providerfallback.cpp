/*
 * Collects one reason for each provider that failed, joins them into a single text, and logs each
 * step to the next provider. askInTurn calls add and logFallback after every failure and asks for
 * the joined text once its list is used up.
 */
#include "ai/providers/providerfallback.h"

#include "ai/ailogging.h"

namespace quillora {

void ProviderFailures::add(const QString &providerName, const AIProviderError &error)
{
    // "Anthropic no longer serves …" names its provider already.
    if (error.kind == AIProviderError::Kind::ModelNotServed)
        m_reasons.append(error.description());
    else
        m_reasons.append(providerName + QStringLiteral(": ") + error.description());
}

std::optional<QString> ProviderFailures::text() const
{
    if (m_reasons.isEmpty())
        return std::nullopt;
    return m_reasons.join(QStringLiteral("; "));
}

void logFallback(const QString &providerName, const AIProviderError &error, const QString &nextName)
{
    // Shortened for the log only; ProviderFailures keeps the whole description.
    const QString reason = error.description().left(kLoggedErrorChars);
    if (nextName.isEmpty())
        qCInfo(lcAi).noquote() << providerName << "gave no answer and no provider is left:" << reason;
    else
        qCInfo(lcAi).noquote() << providerName << "gave no answer, asking" << nextName << "next:" << reason;
}

} // namespace quillora
