#pragma once

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

class QThreadPool;

namespace quillora {

// Runs jobs on one worker thread of their own, one after another in the order given,
// so their results reach the GUI thread in that order too. Nothing waits for the jobs
// when the owner goes: a job still queued then runs to its end unobserved, so a job
// must hold only what outlives its owner. The jobs are queued, never chained as
// continuations of each other: Qt 6.4 can start a continuation on a pool thread
// before the state it fulfils is there.
class SerialJobs {
public:
    SerialJobs();
    ~SerialJobs();
    SerialJobs(const SerialJobs &) = delete;
    SerialJobs &operator=(const SerialJobs &) = delete;

    template <typename Work>
    auto run(Work work) -> QFuture<std::invoke_result_t<Work &>>
    {
        return QtConcurrent::run(m_worker, std::move(work));
    }

private:
    QThreadPool *m_worker;
};

} // namespace quillora
