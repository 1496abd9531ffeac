#pragma once
// Pieces the analyzer's scenarios share: the start against the development
// backend, the report queue as stored, and a watch on the report side's
// status lines ("1_10") and upload outcomes ("1_25").
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "apps/sample_game/scenario/ScenarioRun.h"
#include "platform/engine/Task.h"

namespace sample {

// The report base URL at the backend, Init with the demo token (Dev, scene
// "Main"), frames until the switch reply arrived; checks the analyzer runs.
platform::Task<bool> StartAnalyzerAtBackend(ScenarioRun& run, bool showDebugConsole = false);

// The paths "perfAnalyzerList.txt" in the data folder lists, oldest first
// ("<no queue file>" when there is none to read).
std::vector<std::string> QueueFile();

// What the analyzer sends on "1_10" and "1_25" (any thread: the upload's
// worker sends its result line), printed by the scenario on the main thread.
class UploadWatch {
public:
    UploadWatch();
    ~UploadWatch();
    UploadWatch(const UploadWatch&) = delete;
    UploadWatch& operator=(const UploadWatch&) = delete;
    // Notes the status lines that came since the last call; returns them.
    std::vector<std::string> Drain(ScenarioRun& run);
    std::vector<bool> Outcomes() const;
    bool Saw(const std::string& prefix) const;
    // Frames (noting the status lines) until `count` outcomes came, at most
    // `limitMs` of real time; checked under `what`, then the rest noted.
    platform::Task<bool> WaitForOutcomes(ScenarioRun& run, std::size_t count, std::int64_t limitMs,
                                         std::string what);

private:
    mutable std::mutex mutex_;  // the bus's threads and the main thread
    std::vector<std::string> status_;
    std::vector<bool> outcomes_;
    std::vector<std::string> seen_;  // main thread
};

}  // namespace sample
