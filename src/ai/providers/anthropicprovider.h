#pragma once

#include "ai/providers/cloudprovider.h"

namespace quillora {

// Answers through Anthropic's Messages API.
class AnthropicProvider : public CloudProvider {
    Q_OBJECT
public:
    // Claude Sonnet 5.5, the current Sonnet in Anthropic's models overview (December 2026).
    static constexpr QLatin1String kDefaultModel{"claude-sonnet-5-5"};
    static constexpr QLatin1String kModelSetting{"ai/anthropicModel"};
    static constexpr int kMaxTokens = 4096;
    // A reading of a frame thinks before it answers, within the same limit.
    static constexpr int kVisionMaxTokens = 4096;
    static constexpr QLatin1String kApiVersion{"2023-06-01"};
    // The settings key of the API's base address, and its public value.
    static constexpr QLatin1String kBaseUrlSetting{"ai/anthropicBaseUrl"};
    static constexpr QLatin1String kPublicBaseUrl{"https://api.anthropic.com"};

    AnthropicProvider(KeyStore &keys, QNetworkAccessManager &network, QObject *parent = nullptr);

    QString name() const override { return QStringLiteral("Anthropic"); }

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
