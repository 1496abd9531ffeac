#pragma once
// The launch trace and the offline queue in the engine's preference store.
// Every write is flushed to disk; a flush that fails (a full disk) costs one
// warning line and never stops the caller: the value stays in the store's
// memory and goes to disk with the next flush that succeeds. A stored text
// that cannot be read as its record reads as absent (one warning line) and
// is replaced by the next write. Main thread.
#include <cstdint>
#include <set>
#include <string>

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
    // The same, the text written by `writer` (which keeps the text of the stages).
    static void WriteTrace(const LaunchTraceState& state, LaunchTraceStateWriter& writer);
    static void ClearTrace();

    static LaunchTraceQueue ReadQueue();
    // Keeps the newest MaxQueueCount events.
    static void WriteQueue(LaunchTraceQueue queue);
    static void AddQueue(LaunchTraceEvent item);
    // Removes the queued events with these ids (nothing is written when none is queued).
    static void RemoveQueued(const std::set<std::string>& eventIds);

    // Stores a text under `key` and flushes the store (a failed flush: one warning line).
    static void SaveValue(const std::string& key, const std::string& value);
};

}  // namespace Quorvel::Launcher
