// The main-thread dispatcher.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/engine/Dispatcher.h"
#include "platform/engine/Log.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PlayerFixture.h"

namespace {

// Drives the dispatcher in two ways: through a Player whose frame runs what worker threads posted,
// and as a standalone object drained by hand. In both, posting only queues an action, and RunFrame
// or Drain executes it later in posting order. Closing the dispatcher ends its work for good.
class DispatcherTest : public testsupport::PlayerFixture {};

TEST_F(DispatcherTest, PostsFromWorkerThreadsRunOnTheMainThreadInOrder) {
    constexpr int kThreads = 4, kPosts = 100;
    std::vector<std::vector<int>> seen(kThreads);
    // Counts violations from both sides: a worker taken for the main thread, or an action run off
    // it. Workers may increment it at once, hence the atomic.
    std::atomic<int> offMain{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            if (P().MainThread().IsMainThread())
                ++offMain;
            for (int i = 0; i < kPosts; ++i) {
                P().MainThread().Post([&, t, i] {
                    if (!P().MainThread().IsMainThread())
                        ++offMain;
                    // Needs no lock because the actions run one after another on the main thread.
                    // Only the order within a thread is checked; threads may interleave.
                    seen[t].push_back(i);
                });
            }
        });
    }
    // All 400 posts (4 threads of 100) must be queued before the single frame below.
    for (auto& w : workers) w.join();
    EXPECT_TRUE(seen[0].empty());  // nothing runs before the frame
    P().RunFrame(16);
    EXPECT_EQ(offMain.load(), 0);
    for (const auto& s : seen) {
        ASSERT_EQ(s.size(), static_cast<size_t>(kPosts));
        for (int i = 0; i < kPosts; ++i) EXPECT_EQ(s[i], i);
    }
}

TEST(DispatcherDrainTest, RunsOnlyWhatWasQueuedAndSurvivesThrowingActions) {
    platform::EngineLog log;
    testsupport::LogCapture logs(log);
    platform::Dispatcher d(log);
    std::vector<int> ran;
    d.Post([&] {
        ran.push_back(1);
        d.Post([&] { ran.push_back(3); });  // next drain
    });
    d.Post([] { throw std::runtime_error("broken action"); });
    d.Post([&] { ran.push_back(2); });
    // The throwing action counts as run, and the nested post does not: 1, the throw and 2 make
    // three.
    EXPECT_EQ(d.Drain(), 3);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(logs.Matching("broken action"),
              (std::vector<std::string>{"Dispatcher action failed: broken action"}));
    EXPECT_EQ(d.Drain(), 1);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(d.Drain(), 0);

    d.Post([&] { ran.push_back(4); });
    d.Close();
    d.Post([&] { ran.push_back(5); });
    EXPECT_TRUE(d.IsClosed());
    EXPECT_EQ(d.Drain(), 0);
    // Close dropped the pending 4 as well as the later 5, so the size stays at three.
    EXPECT_EQ(ran.size(), 3u);
}

}  // namespace
