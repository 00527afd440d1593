#include "ai/providers/providerfallback.h"

#include "ai/ailogging.h"

namespace quillora {

QString providerFailureText(const QString &providerName, const AIProviderError &error)
{
    if (error.isRateLimited())
        return providerName + QStringLiteral(" rate-limited — falling back");
    return providerName + QStringLiteral(": ") + error.description();
}

void logFallback(const QString &providerName, const AIProviderError &error, const QString &nextName)
{
    const QString reason = error.description().left(kLoggedErrorChars);
    if (nextName.isEmpty())
        qCInfo(lcAi).noquote() << providerName << "gave no answer and no provider is left:" << reason;
    else
        qCInfo(lcAi).noquote() << providerName << "gave no answer, asking" << nextName << "next:" << reason;
}

} // namespace quillora
