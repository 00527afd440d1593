#pragma once

#include "ai/providers/cloudprovider.h"

namespace quillora {

// Answers through OpenAI's Chat Completions API.
class OpenAIProvider : public CloudProvider {
    Q_OBJECT
public:
    static constexpr QLatin1String kModel{"gpt-4o"};
    static constexpr QLatin1String kVisionModel{"gpt-4o"};
    static constexpr int kVisionMaxTokens = 1000;
    // The settings key of the API's base address, and its public value.
    static constexpr QLatin1String kBaseUrlSetting{"ai/openaiBaseUrl"};
    static constexpr QLatin1String kPublicBaseUrl{"https://api.openai.com"};

    OpenAIProvider(KeyStore &keys, QNetworkAccessManager &network, QObject *parent = nullptr);

    QString name() const override { return QStringLiteral("OpenAI"); }
    QCoro::Task<Result<QString, AIProviderError>> generate(QString system, QString prompt) override;
    // The answer about one PNG image (`pngBase64`, standard Base64) under the
    // instructions `system`: the image goes first in the user's turn, then
    // `instruction`. At most `kVisionMaxTokens`.
    QCoro::Task<Result<QString, AIProviderError>> generateWithImage(QString system, QByteArray pngBase64,
                                                                    QString instruction);
};

} // namespace quillora
