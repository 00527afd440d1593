#pragma once

#include "ai/providers/aiprovider.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

namespace quillora {

// How one JSON request fared over a list of providers tried in turn.
template <typename T>
struct FallbackOutcome {
    std::optional<T> value;
    QString providerName;               // the provider that answered
    std::optional<QString> lastFailure; // the last attempt's text when none answered
};

// "<name> rate-limited — falling back" for a 429, else "<name>: <description>".
QString providerFailureText(const QString &providerName, const AIProviderError &error);

// Logs that `providerName` gave no answer and who is asked next; an empty `nextName`
// when none is left.
void logFallback(const QString &providerName, const AIProviderError &error, const QString &nextName);

// Asks each provider in list order until one answers; every failure moves on to
// the next, none is retried.
template <typename T>
QCoro::Task<FallbackOutcome<T>> askInTurn(QList<AIProvider *> providers, QString system, QString prompt)
{
    FallbackOutcome<T> outcome;
    if (providers.isEmpty())
        outcome.lastFailure = QStringLiteral("No AI provider is available");
    for (qsizetype i = 0; i < providers.size(); ++i) {
        const QString name = providers[i]->name();
        QCoro::Task<Result<T, AIProviderError>> asking = providers[i]->template generateJSON<T>(system, prompt);
        Result<T, AIProviderError> answer = co_await std::move(asking);
        if (answer) {
            outcome.value = std::move(answer).value();
            outcome.providerName = name;
            outcome.lastFailure.reset();
            break;
        }
        outcome.lastFailure = providerFailureText(name, answer.error());
        logFallback(name, answer.error(), i + 1 < providers.size() ? providers[i + 1]->name() : QString());
    }
    co_return outcome;
}

} // namespace quillora
