#pragma once

#include "ai/providers/cloudprovider.h"

namespace quillora {

// Answers through Anthropic's Messages API.
class AnthropicProvider : public CloudProvider {
    Q_OBJECT
public:
    static constexpr QLatin1String kModel{"claude-sonnet-4-20250514"};
    // The settings key of the API's base address, and its public value.
    static constexpr QLatin1String kBaseUrlSetting{"ai/anthropicBaseUrl"};
    static constexpr QLatin1String kPublicBaseUrl{"https://api.anthropic.com"};

    AnthropicProvider(KeyStore &keys, QNetworkAccessManager &network, QObject *parent = nullptr);

    QString name() const override { return QStringLiteral("Anthropic"); }
    QCoro::Task<Result<QString, AIProviderError>> generate(QString system, QString prompt) override;
};

} // namespace quillora
