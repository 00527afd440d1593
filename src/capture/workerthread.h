#pragma once

#include <QFuture>
#include <QPromise>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace quillora {

// One thread of its own that runs the jobs given to it one after another, in the
// order given. Whatever a job touches belongs to this thread alone, so a library
// that must not be used from two threads at once is safe behind it. Destruction
// runs the jobs still queued, then ends the thread.
class WorkerThread {
public:
    WorkerThread();
    ~WorkerThread();
    WorkerThread(const WorkerThread &) = delete;
    WorkerThread &operator=(const WorkerThread &) = delete;

    void post(std::function<void()> job);

    // Runs `work` on this thread; the future gets its value. `work` must not throw.
    template <typename Work>
    auto start(Work work) -> QFuture<std::invoke_result_t<Work &>>
    {
        using Value = std::invoke_result_t<Work &>;
        auto promise = std::make_shared<QPromise<Value>>();
        QFuture<Value> future = promise->future();
        promise->start();
        post([promise, work = std::move(work)]() mutable {
            promise->addResult(work());
            promise->finish();
        });
        return future;
    }

    bool isCurrentThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void runJobs();

    std::mutex m_mutex;
    std::condition_variable m_jobQueued;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace quillora
