#pragma once

#include <QString>

namespace quillora {

// Why a provider gave no answer. The first four kinds are the providers' own
// failures; the others carry the text of whatever failed below them (the network,
// the reply's JSON, the local model runtime) or say what became of the answer. No
// text ever holds an API key.
struct AIProviderError {
    enum class Kind {
        HttpError,       // the service answered with status 400 or more
        DecodingError,   // a JSON answer did not decode into the requested record
        NotConfigured,   // no API key is stored
        InvalidResponse, // the reply has no answer text where the API puts it
        UnsafeAPIKey,    // the stored key cannot be sent in a header (a line break, say)
        Network,         // the request did not get an HTTP reply (connection, TLS, time-out)
        MalformedReply,  // the reply body is not JSON
        LocalModel,      // the local model runtime failed to load or to answer
        ModelNotServed,  // the service does not serve the model asked for
        CutOff,          // the answer stopped at its length limit
        Blocked,         // the service withheld the answer (a safety block, a refusal)
        Cancelled,       // the user cancelled the request
    };

    Kind kind = Kind::InvalidResponse;
    qint64 statusCode = 0; // HttpError and ModelNotServed
    // HttpError: the service's own message, or the status's reason phrase when the body
    // was not the service's error JSON. ModelNotServed: the model. Blocked: the reason
    // the service gave. Otherwise the failure's own text.
    QString message;
    // HttpError: the service's error code or type ("rate_limit_error",
    // "insufficient_quota", "NOT_FOUND"); empty when the body named none.
    QString code;
    // HttpError: whether `message` is the service's own words rather than a reason phrase.
    bool fromService = false;
    // ModelNotServed: "Anthropic", "OpenAI" or "Gemini".
    QString provider;
    // CutOff: the length limit the request asked for; 0 when it left it to the service.
    int tokenLimit = 0;

    static AIProviderError httpError(qint64 statusCode, QString message);
    // A status of 400 or more with the service's own error message and code.
    static AIProviderError serviceError(qint64 statusCode, QString message, QString code);
    static AIProviderError decodingError(QString detail);
    static AIProviderError notConfigured();
    static AIProviderError invalidResponse();
    static AIProviderError unsafeAPIKey();
    static AIProviderError network(QString description);
    static AIProviderError malformedReply(QString description);
    static AIProviderError localModel(QString description);
    static AIProviderError modelNotServed(QString provider, QString model, qint64 statusCode);
    static AIProviderError cutOff(int tokenLimit);
    static AIProviderError blocked(QString reason);
    static AIProviderError cancelled();

    // The same error with each occurrence of `secret` in its text replaced by "•••",
    // also of the form it takes without the whitespace around it, as HTTP sends it.
    AIProviderError withSecretMasked(const QString &secret) const;

    // The sentence shown to the user.
    QString description() const;
    // A passing rate limit, which waiting cures; a 429 for an exhausted quota is not one.
    bool isRateLimited() const;
    // A failure the official clients ask again after: a time-out, a conflict, a rate
    // limit, a server error or an overloaded service.
    bool isRetryable() const;
};

} // namespace quillora
