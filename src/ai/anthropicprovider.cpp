/*
 * Sends a system text and one user prompt to the Messages endpoint and returns the text of the
 * reply's first content block. The steps run in a fixed order, key, request, parsing, extraction,
 * and the first one to fail ends the coroutine with its error, so without a usable key no request
 * is made.
 */
#include "ai/anthropicprovider.h"

#include <nlohmann/json.hpp>

namespace quillora {

AnthropicProvider::AnthropicProvider(KeyStore &keys, QNetworkAccessManager &network, QObject *parent)
    : CloudProvider(keys, network, apikeyaccount::anthropic, parent)
{
}

QCoro::Task<Result<QString, AIProviderError>> AnthropicProvider::generate(QString system, QString prompt)
{
    Result<QString, AIProviderError> key = usableKey();
    if (!key)
        co_return Failure{key.error()};

    // The system text is a field of its own, not a message, and the explicit array call keeps the
    // single message wrapped in a JSON array.
    nlohmann::json body = {
        {"model", std::string(kModel.data(), size_t(kModel.size()))},
        {"max_tokens", 4096},
        {"system", system.toStdString()},
        {"messages", nlohmann::json::array({{{"role", "user"}, {"content", prompt.toStdString()}}})},
    };
    const QUrl url(ProviderHttpClient::baseUrl(kBaseUrlSetting, kPublicBaseUrl) + QStringLiteral("/v1/messages"));
    const ProviderHttpClient::Headers headers = {
        {"x-api-key", headerValue(*key)},
        {"anthropic-version", "2023-06-01"},
    };
    // NOTE: each task is made before it is awaited: GCC 12 can destroy temporaries
    // of a co_await expression twice.
    QCoro::Task<Result<QByteArray, AIProviderError>> sending = http().post(url, headers, std::move(body));
    Result<QByteArray, AIProviderError> reply = co_await std::move(sending);
    if (!reply)
        co_return Failure{reply.error()};

    Result<nlohmann::json, AIProviderError> parsed = parseReply(*reply);
    if (!parsed)
        co_return Failure{parsed.error()};
    // Only content[0].text is read; when no string is found there, the reply counts as invalid.
    std::optional<QString> answer = stringAt(*parsed, {"content", 0, "text"});
    if (!answer)
        co_return Failure{AIProviderError::invalidResponse()};
    co_return std::move(*answer);
}

} // namespace quillora
