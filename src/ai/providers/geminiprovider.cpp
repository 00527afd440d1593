#include "ai/providers/geminiprovider.h"

#include <nlohmann/json.hpp>

namespace quillora {

namespace {
QUrl generateContentUrl(QLatin1String model)
{
    return QUrl(ProviderHttpClient::baseUrl(GeminiProvider::kBaseUrlSetting, GeminiProvider::kPublicBaseUrl) +
                QStringLiteral("/v1beta/models/") + model + QStringLiteral(":generateContent"));
}
} // namespace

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
    const ProviderHttpClient::Headers headers = {{"x-goog-api-key", headerValue(*key)}};
    // NOTE: made before it is awaited: GCC 12 can destroy temporaries of a
    // co_await expression twice.
    QCoro::Task<Result<QString, AIProviderError>> answering = exchange(generateContentUrl(kModel), headers, std::move(body), {"candidates", 0, "content", "parts", 0, "text"}, *key);
    co_return co_await std::move(answering);
}

QCoro::Task<Result<QString, AIProviderError>> GeminiProvider::generateWithImage(QString system, QByteArray pngBase64,
                                                                               QString instruction)
{
    Result<QString, AIProviderError> key = usableKey();
    if (!key)
        co_return Failure{key.error()};

    auto buildBody = [system, pngBase64, instruction] {
        nlohmann::json image = {{"inline_data", {{"mime_type", "image/png"}, {"data", pngBase64.toStdString()}}}};
        return nlohmann::json{
            {"system_instruction", {{"parts", nlohmann::json::array({{{"text", system.toStdString()}}})}}},
            {"contents", nlohmann::json::array({{
                             {"role", "user"},
                             {"parts", nlohmann::json::array({std::move(image), {{"text", instruction.toStdString()}}})},
                         }})},
        };
    };
    const ProviderHttpClient::Headers headers = {{"x-goog-api-key", headerValue(*key)}};
    QCoro::Task<Result<QString, AIProviderError>> answering =
        exchange(generateContentUrl(kVisionModel), headers, std::move(buildBody),
                 {"candidates", 0, "content", "parts", 0, "text"}, *key);
    co_return co_await std::move(answering);
}

} // namespace quillora
