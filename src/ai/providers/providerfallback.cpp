#include "ai/providers/providerfallback.h"

namespace quillora {

QString providerFailureText(const QString &providerName, const AIProviderError &error)
{
    if (error.isRateLimited())
        return providerName + QStringLiteral(" rate-limited — falling back");
    return providerName + QStringLiteral(": ") + error.description();
}

} // namespace quillora
