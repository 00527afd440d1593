/*
 * Plays a local model runtime without any model, working from one State guarded by its mutex. The
 * runtime, the models it loads and the sessions they open share that State through a shared_ptr,
 * so it lives as long as any of them or the test needs it. A load or an answer first records
 * itself, then waits while its hold flag is set, and last picks its result from the texts the test
 * has set.
 */
#include "fakelocalmodelruntime.h"

#include <chrono>

namespace quillora::test {

namespace {
class FakeSession : public LocalChatSession {
public:
    FakeSession(std::shared_ptr<FakeLocalModelRuntime::State> state, std::string hubId, std::string instructions,
                LocalGenerationParameters parameters)
        : m_state(std::move(state)), m_hubId(std::move(hubId)), m_instructions(std::move(instructions)),
          m_parameters(parameters)
    {
    }

    Result<std::string, LocalModelRuntimeError> respond(const std::string &message, const ShouldCancel &shouldCancel) override
    {
        std::unique_lock lock(m_state->mutex);
        m_state->requests.push_back({m_hubId, m_instructions, message, m_parameters});
        // The count goes up before the comparison, so two overlapping answers give 2, and the peak
        // stays 2 after one of them ends.
        m_state->mostAnswersAtOnce = std::max(m_state->mostAnswersAtOnce, ++m_state->runningAnswers);
        m_state->changed.notify_all();
        // Waiting releases the mutex, so other answers can start and be counted while this one is
        // held.
        m_state->changed.wait(lock, [&] { return !m_state->holdAnswers || shouldCancel(); });
        --m_state->runningAnswers;
        // A failure text wins over a set answer; with neither, the reply names its inputs, as in
        // "hub|instructions|message".
        if (!m_state->failAnswersWith.empty())
            return Failure{LocalModelRuntimeError{m_state->failAnswersWith}};
        if (!m_state->answer.empty())
            return m_state->answer;
        return m_hubId + "|" + m_instructions + "|" + message;
    }

private:
    std::shared_ptr<FakeLocalModelRuntime::State> m_state;
    std::string m_hubId;
    std::string m_instructions;
    LocalGenerationParameters m_parameters;
};

class FakeModel : public LoadedLocalModel {
public:
    FakeModel(std::shared_ptr<FakeLocalModelRuntime::State> state, std::string hubId)
        : m_state(std::move(state)), m_hubId(std::move(hubId))
    {
    }

    std::unique_ptr<LocalChatSession> openSession(const std::string &instructions,
                                                  const LocalGenerationParameters &parameters) const override
    {
        return std::make_unique<FakeSession>(m_state, m_hubId, instructions, parameters);
    }

private:
    std::shared_ptr<FakeLocalModelRuntime::State> m_state;
    std::string m_hubId;
};
} // namespace

// Loads are counted when they start, so this exceeds endedLoadCount() while one is held.
int FakeLocalModelRuntime::State::loadCount() const
{
    std::lock_guard lock(mutex);
    return int(loadedIds.size());
}

int FakeLocalModelRuntime::State::endedLoadCount() const
{
    std::lock_guard lock(mutex);
    return endedLoads;
}

int FakeLocalModelRuntime::State::requestCount() const
{
    std::lock_guard lock(mutex);
    return int(requests.size());
}

void FakeLocalModelRuntime::State::setHoldLoads(bool hold)
{
    std::lock_guard lock(mutex);
    holdLoads = hold;
    changed.notify_all();
}

void FakeLocalModelRuntime::State::setHoldAnswers(bool hold)
{
    std::lock_guard lock(mutex);
    holdAnswers = hold;
    changed.notify_all();
}

FakeLocalModelRuntime::FakeLocalModelRuntime() : m_state(std::make_shared<State>()) {}

Result<std::shared_ptr<const LoadedLocalModel>, LocalModelRuntimeError>
FakeLocalModelRuntime::loadModel(const std::string &hubId, const std::string &revision, const Progress &progress,
                                 const ShouldCancel &shouldCancel)
{
    std::unique_lock lock(m_state->mutex);
    m_state->loadedIds.push_back(hubId);
    m_state->revisions.push_back(revision);
    m_state->changed.notify_all();
    // The callback runs with the mutex held, so it must not call State's locking methods, such as
    // loadCount().
    for (double step : m_state->progressSteps) {
        if (progress)
            progress(step);
    }
    // A cancel is a flag, not a notification: it is looked at every few milliseconds.
    while (!m_state->changed.wait_for(lock, std::chrono::milliseconds(5),
                                      [&] { return !m_state->holdLoads || shouldCancel(); })) {
    }
    // Counted before the result is chosen, so cancelled and failed loads are included.
    ++m_state->endedLoads;
    // The wait also ends on a cancel, so the flag is asked again; a cancel takes precedence over
    // failLoadsWith.
    if (shouldCancel())
        return Failure{LocalModelRuntimeError{"Loading the model was cancelled."}};
    if (!m_state->failLoadsWith.empty())
        return Failure{LocalModelRuntimeError{m_state->failLoadsWith}};
    return std::shared_ptr<const LoadedLocalModel>(std::make_shared<FakeModel>(m_state, hubId));
}

bool FakeLocalModelRuntime::hasModelFiles(const std::string &, const std::string &) const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->hasModelFiles;
}

} // namespace quillora::test
