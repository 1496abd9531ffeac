#pragma once
// The launch trace and the offline queue in the engine's preference store.
// Every write is flushed to disk. A stored text that cannot be read as its
// record reads as absent (one warning line) and is replaced by the next
// write. Main thread.
#include <cstdint>

#include "launcher/LaunchTraceRecords.h"

namespace Quorvel::Launcher {

class LaunchTraceStorage {
public:
    static constexpr const char* TraceKey = "launch_trace";
    static constexpr const char* QueueKey = "launch_trace_queue";
    static constexpr int MaxQueueCount = 10;

    // Current UTC time, Unix ms.
    static std::int64_t NowMs();

    static LaunchTraceState ReadTrace();
    static void WriteTrace(const LaunchTraceState& state);
    static void ClearTrace();

    static LaunchTraceQueue ReadQueue();
    // Keeps the newest MaxQueueCount events.
    static void WriteQueue(LaunchTraceQueue queue);
    static void AddQueue(LaunchTraceEvent item);
};

}  // namespace Quorvel::Launcher
