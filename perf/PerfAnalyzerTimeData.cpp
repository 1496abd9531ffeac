/*
 * Reads local time and converts it to server time by subtracting a stored offset. A setter records
 * the server's time and the offset together; until one has run, the offset is 0 and server time
 * equals local time.
 */
#include "perf/PerfAnalyzerTimeData.h"

#include <atomic>
#include <chrono>

#include "platform/engine/Player.h"

namespace Quorvel::Perf {
namespace {

std::atomic<std::int64_t> gConfigServerTime{0};      // written by the switch worker
std::atomic<std::int64_t> gConfigServerDiffTime{0};  // written by the switch worker

}  // namespace

std::int64_t PerfAnalyzerTimeData::GetMillisecond() {
    // The Player's clock (manual in tests); the system clock without one.
    if (platform::Player::HasCurrent())
        return platform::Player::Current().Clock().UtcNowMs();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t PerfAnalyzerTimeData::GetSecond() {
    const auto ms = GetMillisecond();
    // Rounds down for negative times too, where plain division would round towards zero: -1 ms
    // gives -1 and -1001 ms gives -2.
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

void PerfAnalyzerTimeData::SetConfigServerTime(std::int64_t time) {
    SetConfigServerTimeAt(time, GetSecond());
}

void PerfAnalyzerTimeData::SetConfigServerTimeAt(std::int64_t time, std::int64_t localSeconds) {
    gConfigServerTime.store(time);
    // Local 1000 against server 990 stores 10, so at local 1005 GetServerTime returns 995.
    gConfigServerDiffTime.store(localSeconds - time);
}

std::int64_t PerfAnalyzerTimeData::GetConfigServerTime() {
    return gConfigServerTime.load();
}

std::int64_t PerfAnalyzerTimeData::GetConfigServerDiffTime() {
    return gConfigServerDiffTime.load();
}

std::int64_t PerfAnalyzerTimeData::GetServerTime() {
    return GetSecond() - gConfigServerDiffTime.load();
}

}  // namespace Quorvel::Perf
