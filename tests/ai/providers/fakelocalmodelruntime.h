#pragma once

#include "ai/providers/localmodelruntime.h"

#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quillora::test {

// The hub ids of the three local models, as the runtime is asked for them.
inline const QString kFast = QStringLiteral("mlx-community/Llama-3.2-1B-Instruct-4bit");
inline const QString kBalanced = QStringLiteral("mlx-community/Llama-3.2-3B-Instruct-4bit");
inline const QString kQuality = QStringLiteral("mlx-community/Qwen2.5-7B-Instruct-4bit");

// A local model runtime that answers instantly with a text naming the model, the
// instructions and the message (or with a text the test sets), and that a test
// can hold at a load or an answer to look at what runs meanwhile. Its calls come on the provider's worker threads.
class FakeLocalModelRuntime : public LocalModelRuntime {
public:
    struct Request {
        std::string hubId;
        std::string instructions;
        std::string message;
        LocalGenerationParameters parameters;
    };

    // Shared with the test, since the provider owns the runtime.
    struct State {
        mutable std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::string> loadedIds;  // one per load, in order
        int endedLoads = 0;                  // loads that have returned, whichever way
        std::vector<std::string> revisions;
        std::vector<double> progressSteps;   // reported by every load
        std::string failLoadsWith;           // non-empty: loads fail with this text
        std::string failAnswersWith;         // non-empty: answers fail with this text
        std::string answer;                  // non-empty: every answer is this text
        bool hasModelFiles = true;           // what hasModelFiles answers, for every model
        bool holdLoads = false;
        bool holdAnswers = false;
        int runningAnswers = 0;
        int mostAnswersAtOnce = 0;
        std::vector<Request> requests; // in the order their answers started

        int loadCount() const;
        int endedLoadCount() const;
        int requestCount() const;
        void setHoldLoads(bool hold);
        void setHoldAnswers(bool hold);
    };

    FakeLocalModelRuntime();
    std::shared_ptr<State> state() const { return m_state; }

    Result<std::shared_ptr<const LoadedLocalModel>, LocalModelRuntimeError>
    loadModel(const std::string &hubId, const std::string &revision, const Progress &progress,
              const ShouldCancel &shouldCancel) override;
    bool hasModelFiles(const std::string &hubId, const std::string &revision) const override;

private:
    std::shared_ptr<State> m_state;
};

} // namespace quillora::test
