#include "ai/providers/aiprovidererror.h"

namespace quillora {

AIProviderError AIProviderError::httpError(qint64 statusCode, QString message)
{
    return {Kind::HttpError, statusCode, std::move(message)};
}

AIProviderError AIProviderError::decodingError(QString detail) { return {Kind::DecodingError, 0, std::move(detail)}; }
AIProviderError AIProviderError::notConfigured() { return {Kind::NotConfigured, 0, {}}; }
AIProviderError AIProviderError::invalidResponse() { return {Kind::InvalidResponse, 0, {}}; }
AIProviderError AIProviderError::unsafeAPIKey() { return {Kind::UnsafeAPIKey, 0, {}}; }
AIProviderError AIProviderError::withSecretMasked(const QString &secret) const
{
    AIProviderError masked = *this;
    // The longer form first: once the trimmed one is replaced, the whole would no longer match.
    for (const QString &form : {secret, secret.trimmed()}) {
        if (!form.isEmpty())
            masked.message.replace(form, QStringLiteral("•••"));
    }
    return masked;
}

AIProviderError AIProviderError::network(QString description) { return {Kind::Network, 0, std::move(description)}; }

AIProviderError AIProviderError::malformedReply(QString description)
{
    return {Kind::MalformedReply, 0, std::move(description)};
}

AIProviderError AIProviderError::localModel(QString description)
{
    return {Kind::LocalModel, 0, std::move(description)};
}

QString AIProviderError::description() const
{
    switch (kind) {
    case Kind::HttpError:
        if (statusCode == 401 || statusCode == 403)
            return QStringLiteral("Auth failed (%1) — check API key").arg(statusCode);
        if (statusCode == 429)
            return QStringLiteral("Rate limited (429)");
        return QStringLiteral("HTTP ") + QString::number(statusCode) + QStringLiteral(": ") + message;
    case Kind::DecodingError:
        return QStringLiteral("Failed to decode response: ") + message;
    case Kind::NotConfigured:
        return QStringLiteral("API key not configured");
    case Kind::InvalidResponse:
        return QStringLiteral("Invalid response from provider");
    case Kind::UnsafeAPIKey:
        return QStringLiteral("API key holds a line break or another character that cannot be sent — check API key");
    case Kind::Network:
    case Kind::MalformedReply:
    case Kind::LocalModel:
        return message;
    }
    Q_UNREACHABLE();
}

} // namespace quillora
