#pragma once

#include <QFuture>

#include <type_traits>
#include <utility>

namespace quillora {

// Runs jobs on the global thread pool one after another, in the order given, so
// their results reach the GUI thread in that order too. Nothing waits for the
// jobs when the owner goes: a job still queued then runs to its end unobserved,
// so a job must hold only what outlives its owner.
class SerialJobs {
public:
    template <typename Work>
    auto run(Work work) -> QFuture<std::invoke_result_t<Work &>>
    {
        auto next = m_tail.then(QtFuture::Launch::Async, std::move(work));
        m_tail = QFuture<void>(next);
        return next;
    }

private:
    QFuture<void> m_tail = QtFuture::makeReadyFuture();
};

} // namespace quillora
