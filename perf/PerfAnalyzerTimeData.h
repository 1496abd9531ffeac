#pragma once
// Unix time of the current Player's clock and the offset to the report
// server's clock learnt from the switch reply. The offset is an atomic
// (written by the switch worker, read anywhere).
#include <cstdint>

namespace Quorvel::Perf {

class PerfAnalyzerTimeData {
public:
    // UTC of the current Player's clock (main thread; the system clock when
    // no Player runs).
    static std::int64_t GetSecond();       // whole seconds
    static std::int64_t GetMillisecond();  // whole milliseconds
    // Server time (Unix seconds) of a reply: offset = local - server.
    // Main thread.
    static void SetConfigServerTime(std::int64_t time);
    // The same with the local Unix seconds of that moment (any thread).
    static void SetConfigServerTimeAt(std::int64_t time, std::int64_t localSeconds);
    static std::int64_t GetConfigServerTime();
    static std::int64_t GetConfigServerDiffTime();
    // GetSecond() - offset.
    static std::int64_t GetServerTime();
};

}  // namespace Quorvel::Perf
