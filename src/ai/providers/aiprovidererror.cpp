/*
 * Builds the errors that providers return and answers what callers ask of them: the sentence to
 * show and whether asking again may help. The factories go through made(), which leaves unnamed
 * fields at their defaults, and then add what their kind needs. description() and the retry tests
 * choose by kind first, because message and statusCode mean different things from kind to kind.
 */
#include "ai/providers/aiprovidererror.h"

namespace quillora {
namespace {
AIProviderError made(AIProviderError::Kind kind, qint64 statusCode = 0, QString message = {})
{
    AIProviderError error;
    error.kind = kind;
    error.statusCode = statusCode;
    error.message = std::move(message);
    return error;
}
} // namespace

AIProviderError AIProviderError::httpError(qint64 statusCode, QString message)
{
    return made(Kind::HttpError, statusCode, std::move(message));
}

AIProviderError AIProviderError::serviceError(qint64 statusCode, QString message, QString code)
{
    // fromService makes description() show the service's own words instead of a generic HTTP line,
    // except for 401 and 403.
    AIProviderError error = made(Kind::HttpError, statusCode, std::move(message));
    error.code = std::move(code);
    error.fromService = true;
    return error;
}

AIProviderError AIProviderError::decodingError(QString detail) { return made(Kind::DecodingError, 0, std::move(detail)); }
AIProviderError AIProviderError::notConfigured() { return made(Kind::NotConfigured); }
AIProviderError AIProviderError::invalidResponse() { return made(Kind::InvalidResponse); }
AIProviderError AIProviderError::unsafeAPIKey() { return made(Kind::UnsafeAPIKey); }
AIProviderError AIProviderError::network(QString description) { return made(Kind::Network, 0, std::move(description)); }

AIProviderError AIProviderError::malformedReply(QString description)
{
    return made(Kind::MalformedReply, 0, std::move(description));
}

AIProviderError AIProviderError::localModel(QString description)
{
    return made(Kind::LocalModel, 0, std::move(description));
}

AIProviderError AIProviderError::modelNotServed(QString provider, QString model, qint64 statusCode)
{
    // For this kind message holds the bare model name, which description() sets into its sentence
    // beside the provider.
    AIProviderError error = made(Kind::ModelNotServed, statusCode, std::move(model));
    error.provider = std::move(provider);
    return error;
}

AIProviderError AIProviderError::cutOff(int tokenLimit)
{
    AIProviderError error = made(Kind::CutOff);
    // generateJSON reads this limit: a cut at 1000 tokens is asked again with 4000, while 0 means
    // no second request.
    error.tokenLimit = tokenLimit;
    return error;
}

AIProviderError AIProviderError::blocked(QString reason) { return made(Kind::Blocked, 0, std::move(reason)); }
AIProviderError AIProviderError::cancelled() { return made(Kind::Cancelled); }

AIProviderError AIProviderError::withSecretMasked(const QString &secret) const
{
    AIProviderError masked = *this;
    // The longer form first: once the trimmed one is replaced, the whole would no longer match.
    for (const QString &form : {secret, secret.trimmed()}) {
        // An empty form is skipped because Qt finds an empty pattern at every position and would
        // scatter the mask through the message.
        if (!form.isEmpty())
            masked.message.replace(form, QStringLiteral("•••"));
    }
    return masked;
}

QString AIProviderError::description() const
{
    switch (kind) {
    case Kind::HttpError:
        // Tested before fromService, so a refused key gives the same hint whatever the service
        // wrote.
        if (statusCode == 401 || statusCode == 403)
            return QStringLiteral("Auth failed (%1) — check API key").arg(statusCode);
        // A 429 that carries the service's own message passes on to the last return, where its
        // code can tell a rate limit from a spent quota.
        if (!fromService && statusCode == 429)
            return QStringLiteral("Rate limited (429)");
        // The status is filled in before the message, so a percent sign followed by a digit in the
        // message is not taken for a placeholder.
        if (!fromService)
            return message.isEmpty() ? QStringLiteral("HTTP %1").arg(statusCode)
                                     : QStringLiteral("HTTP %1: %2").arg(statusCode).arg(message);
        // A message "Quota exceeded" with code "insufficient_quota" reads "Quota exceeded
        // (insufficient_quota)".
        return code.isEmpty() ? message : message + QStringLiteral(" (") + code + u')';
    case Kind::DecodingError:
        return QStringLiteral("Failed to decode response: ") + message;
    case Kind::NotConfigured:
        return QStringLiteral("API key not configured");
    case Kind::InvalidResponse:
        return QStringLiteral("Invalid response from provider");
    case Kind::UnsafeAPIKey:
        return QStringLiteral("API key holds a line break or another character that cannot be sent — check API key");
    case Kind::ModelNotServed:
        return QStringLiteral("%1 no longer serves “%2”. Choose another model in Settings → AI Providers.")
            .arg(provider, message);
    case Kind::CutOff:
        return QStringLiteral("The answer was cut off at its length limit");
    case Kind::Blocked:
        return QStringLiteral("The answer was blocked (%1)").arg(message);
    case Kind::Cancelled:
        return QStringLiteral("Cancelled");
    // These three kinds already carry their full text in message, so nothing is put around it.
    case Kind::Network:
    case Kind::MalformedReply:
    case Kind::LocalModel:
        return message;
    }
    Q_UNREACHABLE();
}

bool AIProviderError::isRateLimited() const
{
    // A spent quota also arrives as 429, but waiting does not restore it, so the code has to be
    // checked as well.
    return kind == Kind::HttpError && statusCode == 429 && code != QLatin1String("insufficient_quota");
}

bool AIProviderError::isRetryable() const
{
    // The kind must be tested first, since ModelNotServed also carries a status code and must not
    // be asked again because of it.
    if (kind != Kind::HttpError)
        return false;
    switch (statusCode) {
    case 408:
    case 409:
    case 500:
    case 502:
    case 503:
    case 504:
    case 529:
        return true;
    // 429 has no case of its own: it gets here and is retryable unless its code is
    // insufficient_quota. Other statuses, such as 400, give false.
    default:
        return isRateLimited();
    }
}

} // namespace quillora
