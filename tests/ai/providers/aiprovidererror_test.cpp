#include "ai/providers/aiprovidererror.h"
#include "ai/providers/aiprovidertype.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace quillora {
namespace {

TEST(AIProviderErrorTest, DescriptionsAreTheFixedSentences)
{
    struct Case {
        const char *name;
        AIProviderError error;
        QString expected;
    };
    const Case cases[] = {
        {"401 hides its message", AIProviderError::httpError(401, QStringLiteral("bad key sk-123")),
         QStringLiteral("Auth failed (401) \u2014 check API key")},
        {"403", AIProviderError::httpError(403, QStringLiteral("forbidden")),
         QStringLiteral("Auth failed (403) \u2014 check API key")},
        {"429 is fixed", AIProviderError::httpError(429, QStringLiteral("slow down")), QStringLiteral("Rate limited (429)")},
        {"500 with message", AIProviderError::httpError(500, QStringLiteral("Unknown error")),
         QStringLiteral("HTTP 500: Unknown error")},
        {"404 with empty message", AIProviderError::httpError(404, QString()), QStringLiteral("HTTP 404: ")},
        {"message with arg markers", AIProviderError::httpError(400, QStringLiteral("%1 %2")), QStringLiteral("HTTP 400: %1 %2")},
        {"empty response", AIProviderError::decodingError(QStringLiteral("Empty response")),
         QStringLiteral("Failed to decode response: Empty response")},
        {"not configured", AIProviderError::notConfigured(), QStringLiteral("API key not configured")},
        {"invalid response", AIProviderError::invalidResponse(), QStringLiteral("Invalid response from provider")},
        {"network text passes through", AIProviderError::network(QStringLiteral("Connection refused")),
         QStringLiteral("Connection refused")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.error.description(), c.expected);
    }
}

TEST(AIProviderErrorTest, OnlyAnHttp429IsARateLimit)
{
    EXPECT_TRUE(AIProviderError::httpError(429, {}).isRateLimited());
    EXPECT_FALSE(AIProviderError::httpError(503, {}).isRateLimited());
    EXPECT_FALSE(AIProviderError::network(QStringLiteral("429")).isRateLimited());
}

TEST(AIProviderTypeTest, RawValuesMatchExactly)
{
    EXPECT_EQ(aiProviderTypeFromRawValue(QStringLiteral("Local AI")), AIProviderType::Local);
    EXPECT_EQ(aiProviderTypeFromRawValue(QStringLiteral("OpenAI")), AIProviderType::OpenAI);
    for (const char *raw : {"openai", "OPENAI", "Local", "local ai", "", " Gemini"}) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(aiProviderTypeFromRawValue(QString::fromLatin1(raw)), std::nullopt);
    }
}

TEST(AIProviderTypeTest, JsonCarriesTheRawValue)
{
    EXPECT_EQ(nlohmann::json(AIProviderType::Local), nlohmann::json("Local AI"));
    EXPECT_EQ(nlohmann::json("Anthropic").get<AIProviderType>(), AIProviderType::Anthropic);
    EXPECT_THROW(nlohmann::json("anthropic").get<AIProviderType>(), nlohmann::json::exception);
}

} // namespace
} // namespace quillora
