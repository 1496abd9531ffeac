// Repeating tasks of scene objects on scaled game time.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/PlayerFixture.h"

namespace {

class RepeatTest : public testsupport::PlayerFixture {
protected:
    // Game times (ms) at which the task ran.
    std::vector<double> runs_;
    std::function<void()> Mark() {
        return [this] { runs_.push_back(P().TimeMs()); };
    }
};

TEST_F(RepeatTest, RunsFirstAfterTheDelayThenOnTheInterval) {
    struct Case {
        double first, interval;  // seconds
        std::int64_t frameMs;
        int frames;
        std::vector<double> runs;
    };
    const std::vector<Case> cases = {
        {0.5, 1.0, 100, 26, {500, 1500, 2500}},
        {0.0, 0.2, 100, 5, {100, 200, 400}},  // due at 0 runs in the first frame
        // Long frames: at most one run a frame, and the cadence stays on its grid.
        {0.1, 0.1, 250, 4, {250, 500, 750, 1000}},
        {1.0, 0.3, 1000, 2, {1000, 2000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << "s then " << c.interval << "s");
        RestartPlayer();
        runs_.clear();
        auto object = P().CreateObject("timer");
        object->Repeat(Mark(), c.first, c.interval);
        P().RunFrames(c.frames, c.frameMs);
        EXPECT_EQ(runs_, c.runs);
    }
}

TEST_F(RepeatTest, PausesWithTimeScaleZero) {
    auto object = P().CreateObject("timer");
    object->Repeat(Mark(), 0.1, 0.1);
    P().RunFrame(100);
    P().SetTimeScale(0);
    P().RunFrames(10, 100);
    P().SetTimeScale(1);
    P().RunFrame(100);
    EXPECT_EQ(runs_, (std::vector<double>{100, 200}));
}

TEST_F(RepeatTest, EndsWhenCancelledOrWhenItsOwnerIsDestroyed) {
    auto a = P().CreateObject("a");
    auto b = P().CreateObject("b");
    int aRuns = 0, bRuns = 0;
    auto taskA = a->Repeat([&] { ++aRuns; }, 0.1, 0.1);
    auto taskB = b->Repeat([&] { ++bRuns; }, 0.1, 0.1);
    P().RunFrames(2, 100);
    taskA->Cancel();
    P().Destroy(*b);
    P().RunFrame(100);  // b still runs in the frame that destroys it
    P().RunFrames(5, 100);
    EXPECT_EQ(aRuns, 2);
    EXPECT_EQ(bRuns, 3);
    EXPECT_TRUE(taskA->IsCancelled());
    EXPECT_FALSE(b->Repeat([&] { ++bRuns; }, 0, 0.1) == nullptr);  // inert on a destroyed object
    P().RunFrames(2, 100);
    EXPECT_EQ(bRuns, 3);
}

TEST_F(RepeatTest, ThrowingActionIsLoggedAndKeepsRepeating) {
    auto object = P().CreateObject("timer");
    int runs = 0;
    object->Repeat(
        [&] {
            ++runs;
            throw std::runtime_error("tick broke");
        },
        0.1, 0.1);
    P().RunFrames(3, 100);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(Logs().Matching("tick broke").size(), 3u);
    EXPECT_TRUE(Logs().Contains("Repeating task failed: tick broke"));
}

}  // namespace
