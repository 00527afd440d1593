/*
 * Converts provider types to and from their text names, with rawValue as the single table that the
 * reverse lookup and both JSON functions use.
 */
#include "ai/providers/aiprovidertype.h"

#include <nlohmann/json.hpp>

namespace quillora {

QString rawValue(AIProviderType type)
{
    switch (type) {
    case AIProviderType::OpenAI:
        return QStringLiteral("OpenAI");
    case AIProviderType::Anthropic:
        return QStringLiteral("Anthropic");
    case AIProviderType::Gemini:
        return QStringLiteral("Gemini");
    case AIProviderType::Local:
        return QStringLiteral("Local AI");
    }
    Q_UNREACHABLE();
}

std::optional<AIProviderType> aiProviderTypeFromRawValue(const QString &raw)
{
    // Searching through rawValue keeps both directions in step; a type left out of
    // allAIProviderTypes could not be read back.
    for (AIProviderType type : allAIProviderTypes) {
        if (rawValue(type) == raw)
            return type;
    }
    return std::nullopt;
}

void to_json(nlohmann::json &json, AIProviderType type) { json = rawValue(type).toStdString(); }

void from_json(const nlohmann::json &json, AIProviderType &type)
{
    // A value that is not a string makes get throw a type_error, so both failures reach the caller
    // as nlohmann::json::exception.
    const std::optional<AIProviderType> found = aiProviderTypeFromRawValue(QString::fromStdString(json.get<std::string>()));
    if (!found)
        throw nlohmann::json::other_error::create(501, "unknown provider type " + json.dump(), &json);
    type = *found;
}

} // namespace quillora
