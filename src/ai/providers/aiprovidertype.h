#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>

namespace quillora {

// The four kinds of text-generation provider. The raw value of each is also the
// display name of its provider, so either can be shown for the other.
enum class AIProviderType {
    OpenAI,
    Anthropic,
    Gemini,
    Local,
};

// Every type, in the order in which all of them are listed and tried.
inline constexpr std::array<AIProviderType, 4> allAIProviderTypes = {
    AIProviderType::OpenAI, AIProviderType::Anthropic, AIProviderType::Gemini, AIProviderType::Local};

// "OpenAI", "Anthropic", "Gemini" or "Local AI".
QString rawValue(AIProviderType type);
// An exact, case-sensitive match against the four raw values.
std::optional<AIProviderType> aiProviderTypeFromRawValue(const QString &raw);

// JSON carries a type as its raw value; an unknown string fails the decode.
void to_json(nlohmann::json &json, AIProviderType type);
void from_json(const nlohmann::json &json, AIProviderType &type);

} // namespace quillora
