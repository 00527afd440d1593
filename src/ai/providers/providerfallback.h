#pragma once

#include "ai/providers/aiprovider.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillora {

// Why each provider of a list tried in turn gave no answer, in the order tried, so
// a failure names the preferred provider's own reason first, not only the last.
class ProviderFailures {
public:
    void add(const QString &providerName, const AIProviderError &error);
    // "Anthropic: Rate limited (429); OpenAI: HTTP 500: …"; none when nothing failed.
    std::optional<QString> text() const;

private:
    QStringList m_reasons;
};

// How one JSON request fared over a list of providers tried in turn.
template <typename T>
struct FallbackOutcome {
    std::optional<T> value;
    QString providerName;           // the provider that answered
    std::optional<QString> failure; // every attempt's reason when none answered
};

// Logs that `providerName` gave no answer and who is asked next; an empty `nextName`
// when none is left.
void logFallback(const QString &providerName, const AIProviderError &error, const QString &nextName);

// Asks each provider in list order until one answers; every failure moves on to
// the next, none is retried.
template <typename T>
QCoro::Task<FallbackOutcome<T>> askInTurn(QList<AIProvider *> providers, QString system, QString prompt)
{
    FallbackOutcome<T> outcome;
    ProviderFailures failures;
    for (qsizetype i = 0; i < providers.size(); ++i) {
        const QString name = providers[i]->name();
        QCoro::Task<Result<T, AIProviderError>> asking = providers[i]->template generateJSON<T>(system, prompt);
        Result<T, AIProviderError> answer = co_await std::move(asking);
        if (answer) {
            outcome.value = std::move(answer).value();
            outcome.providerName = name;
            co_return outcome;
        }
        failures.add(name, answer.error());
        logFallback(name, answer.error(), i + 1 < providers.size() ? providers[i + 1]->name() : QString());
    }
    outcome.failure = providers.isEmpty() ? QStringLiteral("No AI provider is available") : failures.text();
    co_return outcome;
}

} // namespace quillora
