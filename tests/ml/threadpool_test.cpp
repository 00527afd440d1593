#include <ml/threadpool.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace quillora::test {
namespace {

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
