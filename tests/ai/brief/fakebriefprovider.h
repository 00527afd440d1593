#pragma once

#include "ai/providers/aiprovider.h"

#include <QCoro/QCoroTimer>

#include <chrono>
#include <functional>
#include <vector>

namespace quillora::test {

// A provider that answers from a function, after a delay chosen per request (none:
// it answers before the call returns), and keeps every request it was sent.
class FakeBriefProvider : public AIProvider {
public:
    using Answer = std::function<Result<QString, AIProviderError>(const QString &system, const QString &prompt)>;
    using Delay = std::function<std::chrono::milliseconds(const QString &prompt)>;

    struct Request {
        QString system;
        QString prompt;
    };

    FakeBriefProvider(QString name, Answer answer, Delay delay = {})
        : m_name(std::move(name)), m_answer(std::move(answer)), m_delay(std::move(delay))
    {
    }

    QString name() const override { return m_name; }
    bool isConfigured() const override { return true; }

    QCoro::Task<Result<QString, AIProviderError>> generate(QString system, QString prompt) override
    {
        requests.push_back({system, prompt});
        const std::chrono::milliseconds delay = m_delay ? m_delay(prompt) : std::chrono::milliseconds(0);
        if (delay.count() > 0) {
            QCoro::Task<> sleeping = QCoro::sleepFor(delay);
            co_await std::move(sleeping);
        }
        Result<QString, AIProviderError> answer = m_answer(system, prompt);
        co_return answer;
    }

    std::vector<Request> requests;

private:
    QString m_name;
    Answer m_answer;
    Delay m_delay;
};

} // namespace quillora::test
