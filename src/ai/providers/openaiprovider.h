#pragma once

#include "ai/providers/cloudprovider.h"

namespace quillora {

// Answers through OpenAI's Chat Completions API.
class OpenAIProvider : public CloudProvider {
    Q_OBJECT
public:
    // GPT-6.2 Sol, the model OpenAI's models page names for balancing intelligence and cost (December 2026).
    static constexpr QLatin1String kDefaultModel{"gpt-6.2-sol"};
    static constexpr QLatin1String kModelSetting{"ai/openaiModel"};
    // A reading of a frame reasons before it answers, within the same limit.
    static constexpr int kVisionMaxTokens = 4096;
    // The settings key of the API's base address, and its public value.
    static constexpr QLatin1String kBaseUrlSetting{"ai/openaiBaseUrl"};
    static constexpr QLatin1String kPublicBaseUrl{"https://api.openai.com"};

    OpenAIProvider(KeyStore &keys, QNetworkAccessManager &network, QObject *parent = nullptr);

    QString name() const override { return QStringLiteral("OpenAI"); }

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
