#include "ml/threadpool.h"

#include <algorithm>
#include <chrono>
#include <immintrin.h>
#include <limits>
#include <sched.h>

namespace quillora::ml {

namespace {

constexpr auto kSpinBeforeSleep = std::chrono::microseconds(30);
// Longer than any gap between two loops of a decoder step, short enough that
// a session stopped mid-step leaves no core spinning.
constexpr auto kKeepAwakeSpin = std::chrono::milliseconds(2);
constexpr size_t kClosed = std::numeric_limits<size_t>::max() / 2;

} // namespace

size_t ThreadPool::usableCores()
{
    // NOTE: hardware_concurrency counts every core of the machine, also when the
    // process may run on a few (taskset, a container's CPU set): a worker per core it
    // cannot use would only wait for a turn while the others spin for it.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
        return size_t(std::max(1, CPU_COUNT(&allowed)));
    return std::max(1u, std::thread::hardware_concurrency());
}

ThreadPool::ThreadPool(size_t threads)
{
    if (threads == 0)
        threads = usableCores();
    for (size_t i = 1; i < threads; ++i)
        m_workers.emplace_back([this] { workerLoop(); });
}

ThreadPool::~ThreadPool()
{
    {
        std::lock_guard lock(m_wakeMutex);
        m_stop = true;
        m_generation.fetch_add(1);
    }
    m_wake.notify_all();
    for (auto &worker : m_workers)
        worker.join();
}

void ThreadPool::runChunks()
{
    size_t begin = m_next.load(std::memory_order_acquire);
    for (;;) {
        size_t end;
        do {
            const size_t count = m_count.load(std::memory_order_relaxed);
            if (begin >= kClosed || begin >= count)
                return;
            // A share of what is left, never less than the grain: the chunks
            // shrink as the loop ends, so the threads finish it together.
            const size_t share = (count - begin) / (2 * size());
            end = std::min(count, begin + std::max(m_grain.load(std::memory_order_relaxed), share));
        } while (!m_next.compare_exchange_weak(begin, end, std::memory_order_acq_rel, std::memory_order_acquire));
        (*m_body.load(std::memory_order_relaxed))(begin, end);
        m_pending.fetch_sub(end - begin, std::memory_order_acq_rel);
        begin = m_next.load(std::memory_order_acquire);
    }
}

void ThreadPool::workerLoop()
{
    uint64_t seen = 0;
    for (;;) {
        const auto idleSince = std::chrono::steady_clock::now();
        uint64_t generation = m_generation.load(std::memory_order_acquire);
        // Reading the clock costs more than a pause, so it is read once per 64 of them.
        for (unsigned spins = 1; generation == seen; ++spins) {
            _mm_pause();
            generation = m_generation.load(std::memory_order_acquire);
            if (spins % 64 != 0)
                continue;
            const auto idle = std::chrono::steady_clock::now() - idleSince;
            if (idle < kSpinBeforeSleep)
                continue;
            // Kept awake, a worker still gives its core away between checks:
            // on a busy machine a worker of ours that was preempted may need it.
            if (m_keepAwake.load(std::memory_order_relaxed) == 0 || idle >= kKeepAwakeSpin)
                break;
            std::this_thread::yield();
        }
        if (generation == seen) {
            std::unique_lock lock(m_wakeMutex);
            m_wake.wait(lock, [&] { return m_generation.load() != seen; });
            generation = m_generation.load();
        }
        seen = generation;
        if (m_stop)
            return;
        m_active.fetch_add(1, std::memory_order_acq_rel);
        runChunks();
        m_active.fetch_sub(1, std::memory_order_acq_rel);
    }
}

void ThreadPool::parallelFor(size_t count, size_t grain, const std::function<void(size_t, size_t)> &body)
{
    if (count == 0)
        return;
    grain = std::max<size_t>(grain, 1);
    if (m_workers.empty() || count <= grain) {
        body(0, count);
        return;
    }
    std::lock_guard call(m_callMutex);
    m_body.store(&body, std::memory_order_relaxed);
    m_count.store(count, std::memory_order_relaxed);
    m_grain.store(grain, std::memory_order_relaxed);
    m_pending.store(count, std::memory_order_relaxed);
    m_next.store(0, std::memory_order_release);
    {
        std::lock_guard lock(m_wakeMutex);
        m_generation.fetch_add(1, std::memory_order_release);
    }
    m_wake.notify_all();
    runChunks();
    while (m_pending.load(std::memory_order_acquire) != 0)
        _mm_pause();
    m_next.store(kClosed, std::memory_order_release);
    while (m_active.load(std::memory_order_acquire) != 0)
        _mm_pause();
}

void ThreadPool::forEachTask(size_t tasks, const std::function<void(size_t)> &body)
{
    parallelFor(tasks, 1, [&](size_t begin, size_t end) {
        for (size_t t = begin; t < end; ++t)
            body(t);
    });
}

} // namespace quillora::ml
