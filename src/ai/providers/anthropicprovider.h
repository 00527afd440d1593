#pragma once

#include "ai/providers/cloudprovider.h"

namespace quillora {

// Answers through Anthropic's Messages API.
class AnthropicProvider : public CloudProvider {
    Q_OBJECT
public:
    static constexpr QLatin1String kModel{"claude-sonnet-4-20250514"};
    static constexpr QLatin1String kVisionModel{"claude-sonnet-4-20250514"};
    static constexpr int kVisionMaxTokens = 1000;
    // The settings key of the API's base address, and its public value.
    static constexpr QLatin1String kBaseUrlSetting{"ai/anthropicBaseUrl"};
    static constexpr QLatin1String kPublicBaseUrl{"https://api.anthropic.com"};

    AnthropicProvider(KeyStore &keys, QNetworkAccessManager &network, QObject *parent = nullptr);

    QString name() const override { return QStringLiteral("Anthropic"); }
    QCoro::Task<Result<QString, AIProviderError>> generate(QString system, QString prompt) override;
    // The answer about one PNG image (`pngBase64`, standard Base64) under the
    // instructions `system`: the image goes first in the user's turn, then
    // `instruction`. At most `kVisionMaxTokens`.
    QCoro::Task<Result<QString, AIProviderError>> generateWithImage(QString system, QByteArray pngBase64,
                                                                    QString instruction);
};

} // namespace quillora
