#include "ai/providers/cloudprovider.h"

#include "ai/ailogging.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <nlohmann/json.hpp>

namespace quillora {
namespace {

// The error as the log shows it, once its key has been masked.
AIProviderError loggedFailure(const QString &provider, AIProviderError error)
{
    qCInfo(lcAi).noquote() << provider << "request failed:" << error.description().left(kLoggedErrorChars);
    return error;
}

} // namespace

CloudProvider::CloudProvider(KeyStore &keys, QNetworkAccessManager &network, QString keyAccount, QObject *parent)
    : AIProvider(parent), m_keys(keys), m_http(network), m_keyAccount(std::move(keyAccount))
{
}

bool CloudProvider::isConfigured() const { return m_keys.loadAPIKey(m_keyAccount).has_value(); }

Result<QString, AIProviderError> CloudProvider::usableKey() const
{
    std::optional<QString> key = m_keys.loadAPIKey(m_keyAccount);
    if (!key)
        return Failure{AIProviderError::notConfigured()};
    if (!ProviderHttpClient::isHeaderSafe(*key))
        return Failure{AIProviderError::unsafeAPIKey()};
    return std::move(*key);
}

QByteArray CloudProvider::headerValue(const QString &key)
{
    // Qt drops a header whose value is a null byte array.
    QByteArray value = key.toUtf8();
    return value.isNull() ? QByteArray("") : value;
}

Result<nlohmann::json, AIProviderError> CloudProvider::parseReply(const QByteArray &body)
{
    try {
        return nlohmann::json::parse(body.cbegin(), body.cend());
    } catch (const nlohmann::json::exception &error) {
        return Failure{AIProviderError::malformedReply(QString::fromUtf8(error.what()))};
    }
}

QCoro::Task<Result<QString, AIProviderError>> CloudProvider::exchange(QUrl url, ProviderHttpClient::Headers headers,
                                                                     nlohmann::json body, AnswerPath answerPath,
                                                                     QString key)
{
    // NOTE: made before it is awaited: GCC 12 can destroy temporaries of a
    // co_await expression twice.
    QCoro::Task<Result<QString, AIProviderError>> answering =
        exchangeSerialised(std::move(url), std::move(headers), ProviderHttpClient::serialise(std::move(body)), std::move(answerPath),
                           std::move(key));
    co_return co_await std::move(answering);
}

QCoro::Task<Result<QString, AIProviderError>> CloudProvider::exchange(QUrl url, ProviderHttpClient::Headers headers,
                                                                     std::function<nlohmann::json()> buildBody,
                                                                     AnswerPath answerPath, QString key)
{
    QFuture<QByteArray> building =
        QtConcurrent::run([buildBody = std::move(buildBody)] { return ProviderHttpClient::serialise(buildBody()); });
    QByteArray body = co_await building;
    QCoro::Task<Result<QString, AIProviderError>> answering =
        exchangeSerialised(std::move(url), std::move(headers), std::move(body), std::move(answerPath), std::move(key));
    co_return co_await std::move(answering);
}

QCoro::Task<Result<QString, AIProviderError>> CloudProvider::exchangeSerialised(QUrl url,
                                                                               ProviderHttpClient::Headers headers,
                                                                               QByteArray body, AnswerPath answerPath,
                                                                               QString key)
{
    // The address without a query or user part, where a key could travel; never the body.
    qCDebug(lcAi).noquote() << name() << "request to"
                            << url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment) << "with"
                            << body.size() << "bytes";
    // NOTE: each task is made before it is awaited: GCC 12 can destroy temporaries
    // of a co_await expression twice.
    QCoro::Task<Result<QByteArray, AIProviderError>> sending = m_http.post(std::move(url), std::move(headers), std::move(body));
    Result<QByteArray, AIProviderError> reply = co_await std::move(sending);
    if (!reply)
        co_return Failure{loggedFailure(name(), reply.error().withSecretMasked(key))};

    Result<nlohmann::json, AIProviderError> parsed = parseReply(*reply);
    if (!parsed)
        co_return Failure{loggedFailure(name(), parsed.error().withSecretMasked(key))};
    std::optional<QString> answer = stringAt(*parsed, answerPath);
    if (!answer)
        co_return Failure{loggedFailure(name(), AIProviderError::invalidResponse())};
    co_return std::move(*answer);
}

std::optional<QString> CloudProvider::stringAt(const nlohmann::json &reply, const AnswerPath &path)
{
    const nlohmann::json *node = &reply;
    for (const auto &step : path) {
        if (const char *const *member = std::get_if<const char *>(&step)) {
            if (!node->is_object())
                return std::nullopt;
            const auto found = node->find(*member);
            if (found == node->end())
                return std::nullopt;
            node = &*found;
        } else {
            const auto index = size_t(std::get<int>(step));
            if (!node->is_array() || index >= node->size())
                return std::nullopt;
            node = &(*node)[index];
        }
    }
    if (!node->is_string())
        return std::nullopt;
    return QString::fromStdString(node->get<std::string>());
}

} // namespace quillora
