#pragma once

#include "ai/providers/aiprovidererror.h"
#include "base/result.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace quillora {

// The first JSON object or array in `text`: from the first "{" or "[" through the
// bracket that closes it, counting only brackets of that kind outside strings.
// Nothing when there is no opener or it never closes.
std::optional<QString> extractJSONValue(const QString &text);

// The JSON text a model's answer holds, with code fences and surrounding prose
// removed; fails with "Empty response" when nothing is left.
Result<QByteArray, AIProviderError> jsonReplyCandidate(const QString &text);

// The failure for a candidate that did not decode: the decoder's words, then the
// first 200 characters of what it was given.
AIProviderError jsonDecodeFailure(const char *decoderDescription, const QByteArray &candidate);

// Reads a model's JSON answer into `T` (which has a nlohmann from_json), however
// the model wrapped it.
template <typename T>
Result<T, AIProviderError> decodeJSONReply(const QString &text)
{
    Result<QByteArray, AIProviderError> candidate = jsonReplyCandidate(text);
    if (!candidate)
        return Failure{candidate.error()};
    try {
        return nlohmann::json::parse(candidate->cbegin(), candidate->cend()).template get<T>();
    } catch (const std::exception &error) {
        return Failure{jsonDecodeFailure(error.what(), *candidate)};
    }
}

} // namespace quillora
