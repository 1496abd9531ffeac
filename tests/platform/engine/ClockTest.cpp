// Real time in nanoseconds on both clocks.
#include <gtest/gtest.h>

#include "platform/engine/Clock.h"

namespace {

TEST(ClockTest, ManualRealTimeInNanoseconds) {
    platform::ManualClock clock;
    clock.AdvanceRealtimeNs(1500000);  // 1.5 ms: the whole-ms reading shows 1
    EXPECT_EQ(clock.RealtimeNs(), 1500000);
    EXPECT_EQ(clock.RealtimeMs(), 1);
    const auto utc = clock.UtcNowMs();
    clock.Advance(2);
    // The half millisecond hidden by the whole-ms reading is kept: 1.5 + 2 = 3.5 ms, which reads
    // as 3.
    EXPECT_EQ(clock.RealtimeNs(), 3500000);
    EXPECT_EQ(clock.RealtimeMs(), 3);
    EXPECT_EQ(clock.UtcNowMs(), utc + 2);
}

TEST(ClockTest, RealClockNanosecondsMatchMilliseconds) {
    platform::RealClock clock;
    // Nanoseconds are read first, so the later millisecond reading cannot be smaller. The second
    // check leaves up to 1000 ms for a pause between the two reads.
    const auto ns = clock.RealtimeNs();
    const auto ms = clock.RealtimeMs();
    EXPECT_LE(ns / 1000000, ms);
    EXPECT_LE(ms - ns / 1000000, 1000);
}

}  // namespace
