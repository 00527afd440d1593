#pragma once

#include "ai/providers/aiprovidererror.h"
#include "ai/providers/jsonreply.h"
#include "base/result.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

namespace quillora {

// Appended to the instructions of every JSON request.
inline const QString kJSONOnlyInstruction =
    QStringLiteral("\n\nRespond with valid JSON only. No markdown code fences. No prose before or after the JSON.");

// A text-generation provider: three cloud services and the on-device model answer
// through this one face. Providers live on the GUI thread; a request suspends while
// it waits, and several may be outstanding at once.
class AIProvider : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // "OpenAI", "Anthropic", "Gemini" or "Local AI"; also the provider's identity.
    virtual QString name() const = 0;
    // Whether the provider can be asked now. Cloud providers read their key afresh.
    virtual bool isConfigured() const = 0;
    // The answer to `prompt` under the instructions `system`.
    virtual QCoro::Task<Result<QString, AIProviderError>> generate(QString system, QString prompt) = 0;

    // The answer read as JSON into `T`: the JSON-only sentence goes after the
    // instructions, the prompt is sent unchanged.
    template <typename T>
    QCoro::Task<Result<T, AIProviderError>> generateJSON(QString system, QString prompt)
    {
        // NOTE: made before it is awaited: GCC 12 can destroy temporaries of a
        // co_await expression twice.
        QCoro::Task<Result<QString, AIProviderError>> generating = generate(system + kJSONOnlyInstruction, std::move(prompt));
        Result<QString, AIProviderError> answer = co_await std::move(generating);
        if (!answer)
            co_return Result<T, AIProviderError>(Failure{answer.error()});
        co_return decodeJSONReply<T>(answer.value());
    }
};

} // namespace quillora
