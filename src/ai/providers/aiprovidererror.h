#pragma once

#include <QString>

namespace quillora {

// Why a provider gave no answer. The first four kinds are the providers' own
// failures with fixed texts; the others carry the text of whatever failed below
// them (the network, the reply's JSON, the local model runtime). No text ever
// holds an API key.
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
    };

    Kind kind = Kind::InvalidResponse;
    qint64 statusCode = 0; // HttpError only
    QString message;       // the reply body, the decoding detail or the failure's own text

    static AIProviderError httpError(qint64 statusCode, QString message);
    static AIProviderError decodingError(QString detail);
    static AIProviderError notConfigured();
    static AIProviderError invalidResponse();
    static AIProviderError unsafeAPIKey();
    static AIProviderError network(QString description);
    static AIProviderError malformedReply(QString description);
    static AIProviderError localModel(QString description);

    // The same error with each occurrence of `secret` in its text replaced by "•••",
    // also of the form it takes without the whitespace around it, as HTTP sends it.
    AIProviderError withSecretMasked(const QString &secret) const;

    // The sentence shown to the user.
    QString description() const;
    // Callers treat a rate limit differently from other failures in their notes.
    bool isRateLimited() const { return kind == Kind::HttpError && statusCode == 429; }
};

} // namespace quillora
