/*
 * Reads wall time from the system clock and real time from the steady one, and steps the manual
 * clock by hand.
 */
#include "platform/engine/Clock.h"

namespace platform {

std::int64_t RealClock::UtcNowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t RealClock::RealtimeMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t RealClock::RealtimeNs() const {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

ManualClock::ManualClock(std::int64_t utcStartMs) : utc_(utcStartMs) {}

void ManualClock::Advance(std::int64_t ms) {
    utc_.fetch_add(ms);
    // Real time is kept in nanoseconds: Advance(16) adds 16 to the wall time and 16000000 here.
    real_.fetch_add(ms * 1000000);
}

}  // namespace platform
