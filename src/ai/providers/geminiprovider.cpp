#include "ai/providers/geminiprovider.h"

#include <nlohmann/json.hpp>

namespace quillora {

GeminiProvider::GeminiProvider(KeyStore &keys, QNetworkAccessManager &network, QObject *parent)
    : CloudProvider(keys, network, apikeyaccount::gemini, parent)
{
}

QCoro::Task<Result<QString, AIProviderError>> GeminiProvider::generate(QString system, QString prompt)
{
    Result<QString, AIProviderError> key = usableKey();
    if (!key)
        co_return Failure{key.error()};

    nlohmann::json body = {
        {"system_instruction", {{"parts", nlohmann::json::array({{{"text", system.toStdString()}}})}}},
        {"contents", nlohmann::json::array({{
                         {"role", "user"},
                         {"parts", nlohmann::json::array({{{"text", prompt.toStdString()}}})},
                     }})},
    };
    const QUrl url(ProviderHttpClient::baseUrl(kBaseUrlSetting, kPublicBaseUrl) + QStringLiteral("/v1beta/models/") +
                   kModel + QStringLiteral(":generateContent"));
    const ProviderHttpClient::Headers headers = {{"x-goog-api-key", headerValue(*key)}};
    // NOTE: made before it is awaited: GCC 12 can destroy temporaries of a
    // co_await expression twice.
    QCoro::Task<Result<QString, AIProviderError>> answering = exchange(url, headers, std::move(body), {"candidates", 0, "content", "parts", 0, "text"}, *key);
    co_return co_await std::move(answering);
}

} // namespace quillora
