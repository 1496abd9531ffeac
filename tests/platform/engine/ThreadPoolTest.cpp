// The thread pool: jobs run on its workers, a shutdown wakes sleeping jobs,
// drops the ones not started and joins.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "platform/engine/ThreadPool.h"

namespace {

TEST(ThreadPoolTest, RunsJobsOnItsWorkers) {
    platform::ThreadPool pool(2);
    std::promise<std::thread::id> ran;
    ASSERT_TRUE(pool.Submit([&] { ran.set_value(std::this_thread::get_id()); }));
    EXPECT_NE(ran.get_future().get(), std::this_thread::get_id());
    // A throwing job does not end its worker.
    ASSERT_TRUE(pool.Submit([] { throw std::runtime_error("job failed"); }));
    std::promise<void> after;
    ASSERT_TRUE(pool.Submit([&] { after.set_value(); }));
    after.get_future().get();
}

TEST(ThreadPoolTest, ShutdownWakesSleepersAndDropsQueuedJobs) {
    std::atomic<bool> slept{true};
    std::atomic<int> dropped{0};
    std::promise<void> sleeping;
    {
        platform::ThreadPool pool(1);
        pool.Submit([&] {
            sleeping.set_value();
            slept = pool.Sleep(std::chrono::hours(1));
        });
        pool.Submit([&] { ++dropped; });
        sleeping.get_future().get();
        pool.Shutdown();
        EXPECT_FALSE(pool.Submit([&] { ++dropped; }));
        EXPECT_TRUE(pool.IsShuttingDown());
    }
    EXPECT_FALSE(slept);
    EXPECT_EQ(dropped, 0);
}

}  // namespace
