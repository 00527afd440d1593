#pragma once

#include "ai/providers/cloudprovider.h"

namespace quillora {

// Answers through Google's Gemini generateContent API. The key travels in the
// "x-goog-api-key" header, which the API accepts in place of the "key" query item:
// a key in the address would end up in error texts, proxy logs and histories.
class GeminiProvider : public CloudProvider {
    Q_OBJECT
public:
    static constexpr QLatin1String kModel{"gemini-2.5-flash"};
    static constexpr QLatin1String kVisionModel{"gemini-2.5-flash"};
    // The settings key of the API's base address, and its public value.
    static constexpr QLatin1String kBaseUrlSetting{"ai/geminiBaseUrl"};
    static constexpr QLatin1String kPublicBaseUrl{"https://generativelanguage.googleapis.com"};

    GeminiProvider(KeyStore &keys, QNetworkAccessManager &network, QObject *parent = nullptr);

    QString name() const override { return QStringLiteral("Gemini"); }
    QCoro::Task<Result<QString, AIProviderError>> generate(QString system, QString prompt) override;
    // The answer about one PNG image (`pngBase64`, standard Base64) under the
    // instructions `system`: the image goes first in the user's turn, then
    // `instruction`. Without generation settings.
    QCoro::Task<Result<QString, AIProviderError>> generateWithImage(QString system, QByteArray pngBase64,
                                                                    QString instruction);
};

} // namespace quillora
