// The timer utility on the manual clock.
#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/Timer.h"
#include "tests/support/PlayerFixture.h"

namespace {

using platform::Timer;

class TimerTest : public testsupport::PlayerFixture {
protected:
    // Real times (ms) at which the timer completed.
    std::vector<std::int64_t> fires_;
    Timer::Options Options(double seconds, bool looping, bool realTime) {
        Timer::Options o;
        o.durationSeconds = seconds;
        o.looping = looping;
        o.realTime = realTime;
        o.onComplete = [this] { fires_.push_back(Clock().RealtimeMs()); };
        return o;
    }
};

TEST_F(TimerTest, PausedLoopingRealTimeTimerRunsFromResumeOnAFreshPeriod) {
    P().SetTimeScale(0);  // real time goes on
    auto o = Options(1.0, true, true);
    o.startPaused = true;
    auto timer = Timer::Register(o);
    P().RunFrames(30, 100);  // 3 s paused
    EXPECT_TRUE(fires_.empty());
    EXPECT_TRUE(timer->IsPaused());

    timer->Resume();  // at 3000: due at 4000, 5000, ...
    P().RunFrames(25, 100);
    EXPECT_EQ(fires_, (std::vector<std::int64_t>{4000, 5000}));

    P().RunFrames(3, 100);  // 5800
    timer->Pause();
    P().RunFrames(10, 100);  // 6800
    timer->Resume();         // a fresh period: 7800, not 6000 or 6200
    P().RunFrames(10, 100);
    EXPECT_EQ(fires_, (std::vector<std::int64_t>{4000, 5000, 7800}));

    timer->Cancel();
    P().RunFrames(20, 100);
    EXPECT_EQ(fires_.size(), 3u);
    EXPECT_TRUE(timer->IsDone());
    timer->Resume();  // nothing brings a cancelled timer back
    P().RunFrames(20, 100);
    EXPECT_EQ(fires_.size(), 3u);
}

TEST_F(TimerTest, AtMostOneFireAFrameAndTheGridAfterALongFrame) {
    auto timer = Timer::Register(Options(0.1, true, true));
    P().RunFrame(50);   // 50
    P().RunFrame(300);  // 350: one fire, not three
    P().RunFrame(50);   // 400: on the grid (due at 400)
    P().RunFrame(50);   // 450
    P().RunFrame(50);   // 500
    EXPECT_EQ(fires_, (std::vector<std::int64_t>{350, 400, 500}));
}

TEST_F(TimerTest, OneShotOnGameTimeWithUpdatesAndAnOwner) {
    std::vector<double> elapsed;
    auto o = Options(0.5, false, false);
    o.onUpdate = [&](double s) { elapsed.push_back(s); };
    auto timer = Timer::Register(o);
    P().RunFrame(200);
    P().SetTimeScale(0);
    P().RunFrame(200);  // game time stands still
    P().SetTimeScale(1);
    P().RunFrames(3, 200);
    EXPECT_EQ(fires_, (std::vector<std::int64_t>{800}));  // real time at the due frame
    EXPECT_EQ(elapsed, (std::vector<double>{0.2, 0.2, 0.4, 0.5}));
    EXPECT_TRUE(timer->IsDone());

    auto owner = P().CreateObject("owner");
    auto owned = Options(0.1, true, false);
    owned.owner = owner.get();
    auto ownedTimer = Timer::Register(owned);
    P().RunFrame(100);
    P().Destroy(*owner);
    P().RunFrame(100);  // it still fires in the frame that destroys its owner
    P().RunFrames(3, 100);
    EXPECT_EQ(fires_.size(), 3u);
    EXPECT_TRUE(ownedTimer->IsDone());
}

}  // namespace
