#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace quillora::ml {

// A fixed set of worker threads for data-parallel loops. The decoder issues
// hundreds of short loops per token, so idle workers spin briefly before they
// sleep: waking a sleeping thread costs more than most of those loops.
// parallelFor calls from several threads at once are serialised.
class ThreadPool {
public:
    // 0 threads means one per core the process may run on. The caller's thread always works too.
    explicit ThreadPool(size_t threads = 0);
    ~ThreadPool();
    ThreadPool(const ThreadPool &) = delete;
    ThreadPool &operator=(const ThreadPool &) = delete;

    size_t size() const { return m_workers.size() + 1; }
    // The cores this process may run on now (its CPU affinity).
    static size_t usableCores();

    // Runs body(begin, end) over [0, count) in chunks of at least `grain`
    // items, returning when every chunk has run. Threads take chunks as they
    // come free, each a share of the items left, so chunks shrink towards the end.
    void parallelFor(size_t count, size_t grain, const std::function<void(size_t, size_t)> &body);

    // Runs body(task) for task in [0, tasks), each on one thread.
    void forEachTask(size_t tasks, const std::function<void(size_t)> &body);

    // While one lives, idle workers wait up to 2 ms between loops before they
    // sleep (yielding their core past the usual spin), so a burst of short
    // loops (a decoder step) pays no wake-up per loop. Hold one for the burst only.
    class KeepAwake {
    public:
        explicit KeepAwake(ThreadPool &pool) : m_pool(pool) { m_pool.m_keepAwake.fetch_add(1); }
        ~KeepAwake() { m_pool.m_keepAwake.fetch_sub(1); }
        KeepAwake(const KeepAwake &) = delete;
        KeepAwake &operator=(const KeepAwake &) = delete;

    private:
        ThreadPool &m_pool;
    };

private:
    void workerLoop();
    void runChunks();

    std::vector<std::thread> m_workers;
    std::mutex m_callMutex; // one loop at a time
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    std::atomic<uint64_t> m_generation{0};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_keepAwake{0};

    // A loop's state is published by the release store to m_next, the first
    // item no thread has taken; a worker that wakes late for a finished loop
    // finds m_next past the end and leaves.
    std::atomic<const std::function<void(size_t, size_t)> *> m_body{nullptr};
    std::atomic<size_t> m_count{0};
    std::atomic<size_t> m_grain{1};
    std::atomic<size_t> m_next{std::numeric_limits<size_t>::max() / 2};
    std::atomic<size_t> m_pending{0};
    std::atomic<size_t> m_active{0};
};

} // namespace quillora::ml
