#pragma once

#include "ai/providers/aiprovidererror.h"
#include "ai/providers/jsonreply.h"
#include "ai/providers/requestcancellation.h"
#include "base/result.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora {

// Appended to the instructions of every JSON request.
inline const QString kJSONOnlyInstruction =
    QStringLiteral("\n\nRespond with valid JSON only. No markdown code fences. No prose before or after the JSON.");

// How one request is asked beyond its texts. Providers that have no use for a part
// leave it aside.
struct GenerationOptions {
    // The answer's length limit in tokens, in place of the provider's own.
    std::optional<int> maxTokens;
    // The user's Cancel: the request stops and is not asked again.
    QPointer<RequestCancellation> cancellation;
};

// A text-generation provider: three cloud services and the on-device model answer
// through this one face. Providers live on the GUI thread; a request suspends while
// it waits, and several may be outstanding at once.
class AIProvider : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // A JSON answer cut at a length limit is asked once more with this many times the limit.
    static constexpr int kLongerAnswerFactor = 4;

    // "OpenAI", "Anthropic", "Gemini" or "Local AI"; also the provider's identity.
    virtual QString name() const = 0;
    // Whether the provider can be asked now. Cloud providers read their key afresh.
    virtual bool isConfigured() const = 0;
    // The answer to `prompt` under the instructions `system`.
    virtual QCoro::Task<Result<QString, AIProviderError>> generate(QString system, QString prompt) = 0;
    // The same with a length limit or a Cancel; a provider that honours neither answers
    // as `generate` does.
    virtual QCoro::Task<Result<QString, AIProviderError>> generateWith(QString system, QString prompt,
                                                                       GenerationOptions options)
    {
        Q_UNUSED(options);
        return generate(std::move(system), std::move(prompt));
    }

    // The answer read as JSON into `T`: the JSON-only sentence goes after the
    // instructions, the prompt is sent unchanged. Cut JSON does not parse, so an answer
    // cut at the limit the request set is asked once more with a longer one.
    template <typename T>
    QCoro::Task<Result<T, AIProviderError>> generateJSON(QString system, QString prompt, GenerationOptions options = {})
    {
        const QString instructions = system + kJSONOnlyInstruction;
        // NOTE: made before it is awaited: GCC 12 can destroy temporaries of a
        // co_await expression twice.
        QCoro::Task<Result<QString, AIProviderError>> generating = generateWith(instructions, prompt, options);
        Result<QString, AIProviderError> answer = co_await std::move(generating);
        if (!answer && answer.error().kind == AIProviderError::Kind::CutOff && answer.error().tokenLimit > 0) {
            options.maxTokens = answer.error().tokenLimit * kLongerAnswerFactor;
            QCoro::Task<Result<QString, AIProviderError>> again = generateWith(instructions, prompt, options);
            answer = co_await std::move(again);
        }
        if (!answer)
            co_return Result<T, AIProviderError>(Failure{answer.error()});
        co_return decodeJSONReply<T>(answer.value());
    }
};

} // namespace quillora
