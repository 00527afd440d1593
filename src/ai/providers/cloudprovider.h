#pragma once

#include "ai/providers/aiprovider.h"
#include "ai/providers/keystore.h"
#include "ai/providers/providerhttpclient.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace quillora {

// What the three cloud providers share: the key read afresh from the key store for
// every request, and the HTTPS exchange. A key is only ever held for the one request.
class CloudProvider : public AIProvider {
    Q_OBJECT
public:
    CloudProvider(KeyStore &keys, QNetworkAccessManager &network, QString keyAccount, QObject *parent);

    // Configured as soon as any key is stored, an empty one too.
    bool isConfigured() const override;
    QString keyAccount() const { return m_keyAccount; }
    ProviderHttpClient &http() { return m_http; }

protected:
    // The stored key, or why no request can be made with it.
    Result<QString, AIProviderError> usableKey() const;
    // The key as header bytes; an empty key still gives a header, with an empty value.
    static QByteArray headerValue(const QString &key);
    // A path of member names and array indexes into a JSON reply.
    using AnswerPath = std::vector<std::variant<const char *, int>>;

    // Posts `body` and returns the answer text found at `answerPath` in the JSON
    // reply: the exchange every cloud provider makes once it has built its request.
    // A server may echo the request, so `key` is masked in every error text.
    QCoro::Task<Result<QString, AIProviderError>> exchange(QUrl url, ProviderHttpClient::Headers headers,
                                                           nlohmann::json body, AnswerPath answerPath, QString key);
    // The same for a body that carries an image: `buildBody` runs on a worker thread,
    // where building and serialising megabytes of Base64 cannot stall the GUI.
    QCoro::Task<Result<QString, AIProviderError>> exchange(QUrl url, ProviderHttpClient::Headers headers,
                                                           std::function<nlohmann::json()> buildBody,
                                                           AnswerPath answerPath, QString key);
    // The reply body parsed as JSON; a body that is not JSON gives the parser's words.
    static Result<nlohmann::json, AIProviderError> parseReply(const QByteArray &body);
    // The string at the end of `path` inside `reply`; nothing when a step is
    // missing or of another kind.
    static std::optional<QString> stringAt(const nlohmann::json &reply, const AnswerPath &path);

private:
    QCoro::Task<Result<QString, AIProviderError>> exchangeSerialised(QUrl url, ProviderHttpClient::Headers headers,
                                                                     QByteArray body, AnswerPath answerPath,
                                                                     QString key);

    KeyStore &m_keys;
    ProviderHttpClient m_http;
    QString m_keyAccount;
};

} // namespace quillora
