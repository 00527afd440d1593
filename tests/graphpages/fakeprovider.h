#pragma once

#include "ai/providers/aiprovider.h"

#include <QCoro/QCoroTimer>

#include <chrono>
#include <deque>
#include <vector>

namespace quillora::test {

// A text provider that answers each request with the next queued result (a failure
// when none is queued) after a real suspension, and remembers what it was asked.
// While `holding`, it keeps every request waiting, as a slow provider would.
class FakeProvider : public AIProvider {
public:
    struct Request {
        QString system;
        QString prompt;
    };

    QString name() const override { return QStringLiteral("Fake"); }
    bool isConfigured() const override { return true; }

    QCoro::Task<Result<QString, AIProviderError>> generate(QString system, QString prompt) override
    {
        requests.push_back({system, prompt});
        do {
            QCoro::Task<> pausing = QCoro::sleepFor(std::chrono::milliseconds(2));
            co_await std::move(pausing);
        } while (holding);
        Result<QString, AIProviderError> answer = Failure{AIProviderError::invalidResponse()};
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        co_return answer;
    }

    void answerWith(const QString &text) { answers.push_back(text); }
    void failWith(const AIProviderError &error) { answers.push_back(Failure{error}); }

    std::vector<Request> requests;
    std::deque<Result<QString, AIProviderError>> answers;
    bool holding = false;
};

} // namespace quillora::test
