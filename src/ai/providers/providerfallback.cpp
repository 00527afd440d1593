#include "ai/providers/providerfallback.h"

namespace quillora {

void ProviderFailures::add(const QString &providerName, const AIProviderError &error)
{
    m_reasons.append(providerName + QStringLiteral(": ") + error.description());
}

std::optional<QString> ProviderFailures::text() const
{
    if (m_reasons.isEmpty())
        return std::nullopt;
    return m_reasons.join(QStringLiteral("; "));
}

} // namespace quillora
