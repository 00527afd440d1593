#pragma once

#include "ai/providers/cloudprovider.h"

namespace quillora {

// Answers through Google's Gemini generateContent API, streamed with
// streamGenerateContent. The key travels in the "x-goog-api-key" header, which the API
// accepts in place of the "key" query item: a key in the address would end up in
// error texts, proxy logs and histories.
class GeminiProvider : public CloudProvider {
    Q_OBJECT
public:
    // Gemini 3.8 Flash, the stable Flash model of Google's Gemini API models page (December 2026).
    static constexpr QLatin1String kDefaultModel{"gemini-3.8-flash"};
    static constexpr QLatin1String kModelSetting{"ai/geminiModel"};
    // The settings key of the API's base address, and its public value.
    static constexpr QLatin1String kBaseUrlSetting{"ai/geminiBaseUrl"};
    static constexpr QLatin1String kPublicBaseUrl{"https://generativelanguage.googleapis.com"};

    GeminiProvider(KeyStore &keys, QNetworkAccessManager &network, QObject *parent = nullptr);

    QString name() const override { return QStringLiteral("Gemini"); }

protected:
    ProviderHttpClient::Headers authHeaders(const QByteArray &key) const override;
    Request textRequest(const QString &model, const QString &system, const QString &prompt,
                        std::optional<int> maxTokens) const override;
    Request imageRequest(const QString &model, const QString &system, const QByteArray &imageBase64,
                         const QByteArray &mediaType, const QString &instruction) const override;
    std::unique_ptr<AnswerReader> makeReader(int tokenLimit) const override;
    bool refusesModel(const AIProviderError &error) const override;
    QUrl modelPageUrl(const QString &pageToken) const override;
    ModelPage readModelPage(const nlohmann::json &page) const override;
};

} // namespace quillora
