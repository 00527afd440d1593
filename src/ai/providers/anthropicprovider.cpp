#include "ai/providers/anthropicprovider.h"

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
    // NOTE: made before it is awaited: GCC 12 can destroy temporaries of a
    // co_await expression twice.
    QCoro::Task<Result<QString, AIProviderError>> answering = exchange(url, headers, std::move(body), {"content", 0, "text"}, *key);
    co_return co_await std::move(answering);
}

QCoro::Task<Result<QString, AIProviderError>> AnthropicProvider::generateWithImage(QString system, QByteArray pngBase64,
                                                                                  QString instruction)
{
    Result<QString, AIProviderError> key = usableKey();
    if (!key)
        co_return Failure{key.error()};

    auto buildBody = [system, pngBase64, instruction] {
        nlohmann::json image = {
            {"type", "image"},
            {"source", {{"type", "base64"}, {"media_type", "image/png"}, {"data", pngBase64.toStdString()}}},
        };
        nlohmann::json content = nlohmann::json::array({std::move(image), {{"type", "text"}, {"text", instruction.toStdString()}}});
        return nlohmann::json{
            {"model", std::string(kVisionModel.data(), size_t(kVisionModel.size()))},
            {"max_tokens", kVisionMaxTokens},
            {"system", system.toStdString()},
            {"messages", nlohmann::json::array({{{"role", "user"}, {"content", std::move(content)}}})},
        };
    };
    const QUrl url(ProviderHttpClient::baseUrl(kBaseUrlSetting, kPublicBaseUrl) + QStringLiteral("/v1/messages"));
    const ProviderHttpClient::Headers headers = {
        {"x-api-key", headerValue(*key)},
        {"anthropic-version", "2023-06-01"},
    };
    QCoro::Task<Result<QString, AIProviderError>> answering =
        exchange(url, headers, std::move(buildBody), {"content", 0, "text"}, *key);
    co_return co_await std::move(answering);
}

} // namespace quillora
