/*
 * Pins how a provider failure is turned into text for the user and into two decisions: whether it
 * is a rate limit and whether the request is worth repeating. Errors are built through the named
 * factories, with or without the service's own message and code, and both tables show that the
 * status alone doesn't settle the outcome. The last tests cover the provider type's text form,
 * which has to match exactly both as a plain string and in JSON.
 */
#include "ai/providers/aiprovidererror.h"
#include "ai/providers/aiprovidertype.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace quillora {
namespace {

TEST(AIProviderErrorTest, DescriptionsSayWhatWentWrongInTheServicesWordsWhereItGaveThem)
{
    struct Case {
        const char *name;
        AIProviderError error;
        QString expected;
    };
    // For 401 and 403 a fixed text replaces the service's message, which may quote the key, as the
    // first case does. Otherwise the message is shown with its code in brackets, and the status
    // and phrase are used only when there is no message. The case with arg markers guards against
    // chained QString::arg calls: putting "%1 %2" into "%1 (%2)" and then filling in "x" would
    // give "x %2 (%2)", since the second call replaces the lowest marker left anywhere in the
    // text.
    const Case cases[] = {
        {"401 hides its message", AIProviderError::serviceError(401, QStringLiteral("bad key sk-123"), QStringLiteral("authentication_error")),
         QStringLiteral("Auth failed (401) \u2014 check API key")},
        {"403 without the service's words", AIProviderError::httpError(403, QStringLiteral("Forbidden")),
         QStringLiteral("Auth failed (403) \u2014 check API key")},
        {"a quota is not a passing rate limit",
         AIProviderError::serviceError(429, QStringLiteral("You exceeded your current quota."), QStringLiteral("insufficient_quota")),
         QStringLiteral("You exceeded your current quota. (insufficient_quota)")},
        {"a message without a code", AIProviderError::serviceError(500, QStringLiteral("Internal error"), QString()),
         QStringLiteral("Internal error")},
        {"a status and its reason phrase", AIProviderError::httpError(502, QStringLiteral("Bad Gateway")),
         QStringLiteral("HTTP 502: Bad Gateway")},
        {"a rate limit without the service's words", AIProviderError::httpError(429, QStringLiteral("Too Many Requests")),
         QStringLiteral("Rate limited (429)")},
        {"a status without a phrase", AIProviderError::httpError(599, QString()), QStringLiteral("HTTP 599")},
        {"message with arg markers", AIProviderError::serviceError(400, QStringLiteral("%1 %2"), QStringLiteral("x")),
         QStringLiteral("%1 %2 (x)")},
        {"a model no longer served", AIProviderError::modelNotServed(QStringLiteral("Anthropic"), QStringLiteral("claude-sonnet-4-20250514"), 404),
         QStringLiteral("Anthropic no longer serves “claude-sonnet-4-20250514”. Choose another model in Settings → AI Providers.")},
        {"cut off", AIProviderError::cutOff(4096), QStringLiteral("The answer was cut off at its length limit")},
        {"blocked", AIProviderError::blocked(QStringLiteral("SAFETY")), QStringLiteral("The answer was blocked (SAFETY)")},
        {"cancelled", AIProviderError::cancelled(), QStringLiteral("Cancelled")},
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

TEST(AIProviderErrorTest, WhatIsARateLimitAndWhatIsAskedAgain)
{
    struct Case {
        const char *name;
        AIProviderError error;
        bool rateLimited;
        bool retryable;
    };
    // A 429 normally counts as a rate limit and is retried, but the code insufficient_quota turns
    // both off, because waiting briefly doesn't restore credit. The reverse doesn't hold: 408, 409
    // and the 5xx statuses listed are retried without being rate limits. Network text reading
    // "429" is neither, so the decision doesn't come from searching the description for a number.
    const Case cases[] = {
        {"429 rate limit", AIProviderError::serviceError(429, QStringLiteral("slow down"), QStringLiteral("rate_limit_error")), true, true},
        {"429 without words", AIProviderError::httpError(429, QStringLiteral("Too Many Requests")), true, true},
        {"429 no credit", AIProviderError::serviceError(429, QStringLiteral("quota"), QStringLiteral("insufficient_quota")), false, false},
        {"408", AIProviderError::httpError(408, {}), false, true},
        {"409", AIProviderError::httpError(409, {}), false, true},
        {"500", AIProviderError::httpError(500, {}), false, true},
        {"502", AIProviderError::httpError(502, {}), false, true},
        {"503", AIProviderError::httpError(503, {}), false, true},
        {"504", AIProviderError::httpError(504, {}), false, true},
        {"529 overloaded", AIProviderError::serviceError(529, QStringLiteral("Overloaded"), QStringLiteral("overloaded_error")), false, true},
        {"400", AIProviderError::httpError(400, {}), false, false},
        {"404 model", AIProviderError::modelNotServed(QStringLiteral("OpenAI"), QStringLiteral("m"), 404), false, false},
        {"network text", AIProviderError::network(QStringLiteral("429")), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.error.isRateLimited(), c.rateLimited);
        EXPECT_EQ(c.error.isRetryable(), c.retryable);
    }
}

TEST(AIProviderTypeTest, RawValuesMatchExactly)
{
    EXPECT_EQ(aiProviderTypeFromRawValue(QStringLiteral("Local AI")), AIProviderType::Local);
    EXPECT_EQ(aiProviderTypeFromRawValue(QStringLiteral("OpenAI")), AIProviderType::OpenAI);
    // No trimming, case folding or partial matching takes place: "Local" is not "Local AI", and a
    // leading space is enough to miss. An unmatched string gives no value instead of a default
    // provider.
    for (const char *raw : {"openai", "OPENAI", "Local", "local ai", "", " Gemini"}) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(aiProviderTypeFromRawValue(QString::fromLatin1(raw)), std::nullopt);
    }
}

TEST(AIProviderTypeTest, JsonCarriesTheRawValue)
{
    EXPECT_EQ(nlohmann::json(AIProviderType::Local), nlohmann::json("Local AI"));
    EXPECT_EQ(nlohmann::json("Anthropic").get<AIProviderType>(), AIProviderType::Anthropic);
    // Where the plain lookup returns nothing, JSON reading throws. The check names the library's
    // base exception, so it accepts whichever of its error classes is used, and callers parsing
    // stored JSON have to be ready for it.
    EXPECT_THROW(nlohmann::json("anthropic").get<AIProviderType>(), nlohmann::json::exception);
}

} // namespace
} // namespace quillora
