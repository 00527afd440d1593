/*
 * Runs posted jobs on one thread from a queue guarded by a mutex, with a condition variable to
 * wake the thread for a new job or for the end.
 */
#include "capture/workerthread.h"

namespace quillora {

// The thread starts here and uses the other members at once, so m_thread must stay declared last
// in the class.
WorkerThread::WorkerThread() : m_thread([this] { runJobs(); }) {}

WorkerThread::~WorkerThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_jobQueued.notify_one();
    m_thread.join();
}

void WorkerThread::post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_jobQueued.notify_one();
}

void WorkerThread::runJobs()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_jobQueued.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // Stopping ends the loop only once the queue is empty.
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // The lock is released by now, so a job can itself call post.
        job();
    }
}

} // namespace quillora
