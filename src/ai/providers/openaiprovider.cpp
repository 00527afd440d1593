#include "ai/providers/openaiprovider.h"

#include <nlohmann/json.hpp>

namespace quillora {

OpenAIProvider::OpenAIProvider(KeyStore &keys, QNetworkAccessManager &network, QObject *parent)
    : CloudProvider(keys, network, apikeyaccount::openai, parent)
{
}

QCoro::Task<Result<QString, AIProviderError>> OpenAIProvider::generate(QString system, QString prompt)
{
    Result<QString, AIProviderError> key = usableKey();
    if (!key)
        co_return Failure{key.error()};

    // The system message goes even when the instructions are empty.
    nlohmann::json body = {
        {"model", std::string(kModel.data(), size_t(kModel.size()))},
        {"messages", nlohmann::json::array({
                         {{"role", "system"}, {"content", system.toStdString()}},
                         {{"role", "user"}, {"content", prompt.toStdString()}},
                     })},
    };
    const QUrl url(ProviderHttpClient::baseUrl(kBaseUrlSetting, kPublicBaseUrl) + QStringLiteral("/v1/chat/completions"));
    const ProviderHttpClient::Headers headers = {{"Authorization", "Bearer " + headerValue(*key)}};
    // NOTE: made before it is awaited: GCC 12 can destroy temporaries of a
    // co_await expression twice.
    QCoro::Task<Result<QString, AIProviderError>> answering = exchange(url, headers, std::move(body), {"choices", 0, "message", "content"}, *key);
    co_return co_await std::move(answering);
}

QCoro::Task<Result<QString, AIProviderError>> OpenAIProvider::generateWithImage(QString system, QByteArray pngBase64,
                                                                               QString instruction)
{
    Result<QString, AIProviderError> key = usableKey();
    if (!key)
        co_return Failure{key.error()};

    auto buildBody = [system, pngBase64, instruction] {
        std::string dataUrl = "data:image/png;base64,";
        dataUrl.append(pngBase64.constData(), size_t(pngBase64.size()));
        nlohmann::json image = {{"type", "image_url"}, {"image_url", {{"url", std::move(dataUrl)}}}};
        nlohmann::json content = nlohmann::json::array({std::move(image), {{"type", "text"}, {"text", instruction.toStdString()}}});
        return nlohmann::json{
            {"model", std::string(kVisionModel.data(), size_t(kVisionModel.size()))},
            {"messages", nlohmann::json::array({
                             {{"role", "system"}, {"content", system.toStdString()}},
                             {{"role", "user"}, {"content", std::move(content)}},
                         })},
            {"max_tokens", kVisionMaxTokens},
        };
    };
    const QUrl url(ProviderHttpClient::baseUrl(kBaseUrlSetting, kPublicBaseUrl) + QStringLiteral("/v1/chat/completions"));
    const ProviderHttpClient::Headers headers = {{"Authorization", "Bearer " + headerValue(*key)}};
    QCoro::Task<Result<QString, AIProviderError>> answering =
        exchange(url, headers, std::move(buildBody), {"choices", 0, "message", "content"}, *key);
    co_return co_await std::move(answering);
}

} // namespace quillora
