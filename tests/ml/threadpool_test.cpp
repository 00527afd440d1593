#include <ml/threadpool.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <sched.h>
#include <thread>
#include <vector>

namespace quillora::test {
namespace {

TEST(ThreadPoolTest, ADefaultPoolHasAThreadPerCoreTheProcessMayRunOn)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
    if (CPU_COUNT(&all) < 2)
        GTEST_SKIP() << "one core only";
    // The calling thread confined to two of its cores, as taskset would run the process.
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &two);
            ++taken;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof(two), &two), 0);
    const size_t confined = ml::ThreadPool().size();
    ASSERT_EQ(sched_setaffinity(0, sizeof(all), &all), 0);
    EXPECT_EQ(confined, 2u);
    EXPECT_EQ(ml::ThreadPool().size(), size_t(CPU_COUNT(&all)));
}

TEST(ThreadPoolTest, EveryIndexRunsExactlyOnceAcrossManyLoops)
{
    ml::ThreadPool pool(4);
    // Many short loops back to back: the pattern of a decoder step, where a
    // late worker must not run a chunk of the next loop twice.
    for (size_t round = 0; round < 2000; ++round) {
        const size_t count = 1 + round % 97;
        std::vector<std::atomic<int>> hits(count);
        pool.parallelFor(count, 1, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                hits[i].fetch_add(1);
        });
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(hits[i].load(), 1) << "round " << round << " index " << i;
    }
}

TEST(ThreadPoolTest, ChunksKeepTheGrainAndShrinkTowardsTheEnd)
{
    // GIVEN a loop of 10000 items in chunks of at least 16 on four threads
    ml::ThreadPool pool(4);
    std::mutex mutex;
    std::vector<std::pair<size_t, size_t>> chunks;
    pool.parallelFor(10000, 16, [&](size_t begin, size_t end) {
        const std::lock_guard lock(mutex);
        chunks.emplace_back(begin, end);
    });
    // THEN the chunks cover the items once, none but the last is below the
    // grain, none takes more than half a thread's equal share, and the last
    // ones are as small as the grain allows, so no thread is left with a
    // long chunk when the others are done
    std::sort(chunks.begin(), chunks.end());
    size_t next = 0, largest = 0;
    for (const auto &[begin, end] : chunks) {
        EXPECT_EQ(begin, next);
        EXPECT_TRUE(end - begin >= 16 || end == 10000) << begin << " … " << end;
        largest = std::max(largest, end - begin);
        next = end;
    }
    EXPECT_EQ(next, 10000u);
    EXPECT_LE(largest, 10000u / 8);
    EXPECT_LE(chunks.back().second - chunks.back().first, 16u);
}

TEST(ThreadPoolTest, LoopsStayExactWhileWorkersAreKeptAwakeAndAfterwards)
{
    ml::ThreadPool pool(4);
    std::atomic<long> total{0};
    const auto loop = [&] { pool.parallelFor(64, 1, [&](size_t begin, size_t end) { total.fetch_add(long(end - begin)); }); };
    {
        const ml::ThreadPool::KeepAwake awake(pool);
        const ml::ThreadPool::KeepAwake nested(pool);
        for (int round = 0; round < 500; ++round)
            loop();
    }
    // Past the spin time the workers sleep again, and the next loop wakes them.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    loop();
    EXPECT_EQ(total.load(), 501L * 64);
}

TEST(ThreadPoolTest, LoopsFromSeveralThreadsAreSerialised)
{
    ml::ThreadPool pool(3);
    std::atomic<long> total{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 3; ++t)
        callers.emplace_back([&] {
            for (int round = 0; round < 200; ++round)
                pool.forEachTask(10, [&](size_t task) { total.fetch_add(long(task)); });
        });
    for (auto &caller : callers)
        caller.join();
    EXPECT_EQ(total.load(), 3L * 200 * 45);
}

} // namespace
} // namespace quillora::test
