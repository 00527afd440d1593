#pragma once

#include "ai/providers/aiprovider.h"
#include "ai/providers/answerreader.h"
#include "ai/providers/keystore.h"
#include "ai/providers/providerhttpclient.h"
#include "ai/providers/providermodels.h"

#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <functional>
#include <memory>

namespace quillora {

// What the three cloud providers share: the key read afresh from the key store for
// every request, the model the user chose, and the exchange: text answers streamed,
// so that the time-out measures silence, not the length of the answer; a failure the
// official clients ask again after (a time-out, a rate limit, an overloaded service)
// asked again up to twice, with their back-off and the service's "retry-after"; the
// service's own error words; and the answer's end read, so a cut or blocked answer
// never passes as whole. A key is only ever held for the one request.
class CloudProvider : public AIProvider {
    Q_OBJECT
public:
    // How often a failed request is asked again, and the back-off before each try.
    static constexpr int kMaxRetries = 2;
    static constexpr std::chrono::milliseconds kInitialRetryDelay{500};
    static constexpr std::chrono::milliseconds kMaxRetryDelay{8000};
    // A service's own "retry-after" is waited for when it is no longer than this.
    static constexpr std::chrono::milliseconds kLongestRetryAfter{60000};

    CloudProvider(KeyStore &keys, QNetworkAccessManager &network, QString keyAccount, ProviderModels models,
                  QObject *parent);

    // Configured as soon as any key is stored, an empty one too.
    bool isConfigured() const override;
    QString keyAccount() const { return m_keyAccount; }
    ProviderHttpClient &http() { return m_http; }
    // The model asked, as chosen in Settings, and the served list kept for Settings.
    const ProviderModels &models() const { return m_models; }

    QCoro::Task<Result<QString, AIProviderError>> generate(QString system, QString prompt) override;
    QCoro::Task<Result<QString, AIProviderError>> generateWith(QString system, QString prompt,
                                                               GenerationOptions options) override;
    // The answer about one image (`imageBase64`, standard Base64 of a `mediaType`
    // picture) under the instructions `system`: the image goes first in the user's
    // turn, then `instruction`. Not streamed: the answer is short, and its time-out
    // is sized to its length limit.
    QCoro::Task<Result<QString, AIProviderError>> generateWithImage(QString system, QByteArray imageBase64,
                                                                    QByteArray mediaType, QString instruction);
    // The models the service serves for generating text, as it names them in requests.
    QCoro::Task<Result<QStringList, AIProviderError>> listModels();

    // How long to wait before try `retry` (0 for the first retry): the service's own
    // wait when it names a reasonable one, else a doubling back-off with jitter.
    std::chrono::milliseconds retryDelay(int retry, std::optional<std::chrono::milliseconds> retryAfter) const;
    // Tests shorten the back-off.
    void setRetryDelays(std::chrono::milliseconds initial, std::chrono::milliseconds longest);

protected:
    // One request as a provider builds it.
    struct Request {
        QUrl url;
        // The body, built on a worker thread when `buildOnWorker` (an image's megabytes).
        std::function<nlohmann::json()> body;
        bool buildOnWorker = false;
        bool streamed = true;
        // The length limit the body asks for; 0 when it leaves it to the service.
        int tokenLimit = 0;

        // An image request: answered whole, its body built on a worker.
        static Request forImage(QUrl url, int tokenLimit = 0)
        {
            Request request;
            request.url = std::move(url);
            request.buildOnWorker = true;
            request.streamed = false;
            request.tokenLimit = tokenLimit;
            return request;
        }
    };
    // One page of the service's model list.
    struct ModelPage {
        QStringList models;
        QString nextPage; // empty on the last page
    };

    // The headers that carry `key` in this provider's requests.
    virtual ProviderHttpClient::Headers authHeaders(const QByteArray &key) const = 0;
    virtual Request textRequest(const QString &model, const QString &system, const QString &prompt,
                                std::optional<int> maxTokens) const = 0;
    virtual Request imageRequest(const QString &model, const QString &system, const QByteArray &imageBase64,
                                 const QByteArray &mediaType, const QString &instruction) const = 0;
    virtual std::unique_ptr<AnswerReader> makeReader(int tokenLimit) const = 0;
    // Whether `error` (of status 400 or more) says the service does not serve the model.
    virtual bool refusesModel(const AIProviderError &error) const = 0;
    virtual QUrl modelPageUrl(const QString &pageToken) const = 0;
    virtual ModelPage readModelPage(const nlohmann::json &page) const = 0;

    // The stored key, or why no request can be made with it.
    Result<QString, AIProviderError> usableKey() const;
    // The key as header bytes; an empty key still gives a header, with an empty value.
    static QByteArray headerValue(const QString &key);
    // The reply body parsed as JSON; a body that is not JSON gives the parser's words.
    static Result<nlohmann::json, AIProviderError> parseReply(const QByteArray &body);

private:
    QCoro::Task<Result<QString, AIProviderError>> exchange(Request request, QString model,
                                                           QPointer<RequestCancellation> cancellation);
    // One try of a request, and whether the official clients would try it again.
    struct Attempt {
        Result<QString, AIProviderError> answer;
        bool retryable = false;
        std::optional<std::chrono::milliseconds> retryAfter;
    };
    QCoro::Task<Attempt> askOnce(const Request &request, QByteArray body, QString key, QString model,
                                 QPointer<RequestCancellation> cancellation);
    // The service's failure in its own words, a refused model said as such.
    AIProviderError failureOf(const ProviderReply &reply, const QString &model) const;

    KeyStore &m_keys;
    ProviderHttpClient m_http;
    QString m_keyAccount;
    ProviderModels m_models;
    std::chrono::milliseconds m_initialRetryDelay = kInitialRetryDelay;
    std::chrono::milliseconds m_maxRetryDelay = kMaxRetryDelay;
};

} // namespace quillora
