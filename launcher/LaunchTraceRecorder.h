#pragma once
// Keeps the trace of the current launch: persists it after every change,
// reports failed and timed-out stages at once and, at the next start, turns
// a trace that never completed into a "previous_unfinished" report.
// Main thread; nothing blocks (reports are fire-and-forget).
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "launcher/LaunchTraceRecords.h"

namespace Quorvel::Launcher {

class LaunchTraceRecorder {
public:
    // Stage records a report carries.
    static constexpr std::size_t MaxSteps = 32;

    // Starts a new trace for this launch (boot).
    void Begin();
    // Takes over the persisted trace when it is unfinished (game logic).
    void Resume();

    void StageStart(std::string_view stage);
    void StageOk(std::string_view stage);
    void StageFail(std::string_view stage, std::string_view errorCode, std::string_view errorMsg);
    // At most once per recorder; uses up that one time-out even while inactive.
    void StageTimeout(std::string_view stage, std::string_view errorCode,
                      std::string_view errorMsg);
    // Records the stage and goes inactive; the trace is written only when the
    // stored one has not moved on since.
    void HandoffOk(std::string_view stage);

    void SetUid(std::string_view uid);
    void SetGameVersion(std::string_view gameVersion);
    // Marks the trace completed, deletes it and goes inactive.
    void Complete();

    // Per-frame check: times out the last started stage after
    // AppConfig::LaunchTraceStageTimeoutMs of UTC time.
    void TickTimeout();

    const LaunchTraceState& State() const { return state; }
    bool IsActive() const { return active; }
    bool TimeoutReported() const { return timeoutReported; }

private:
    void AddStage(std::string_view stage, bool ok, std::string_view errorCode, bool save);
    void Report(std::string_view reason, std::string_view stage, std::string_view errorCode,
                std::string_view errorMsg);
    LaunchTraceEvent BuildEvent(std::string_view reason, std::string_view stage,
                                std::string_view errorCode, std::string_view errorMsg) const;
    void TryReportPrevious();
    void SetResourceFields();
    void Save();

    static std::string Trim(std::string_view value);
    static std::int32_t ToIntMs(std::int64_t value);
    static std::string MapEnv(std::string_view envVersion);

    std::unordered_map<std::string, std::int64_t> stageStartTimes;
    LaunchTraceState state;
    LaunchTraceStateWriter stateWriter;  // state's text; reset where state is replaced
    bool timeoutReported = false;
    bool active = false;
    std::string resourceHost;
    std::string resourcePathHash;
};

}  // namespace Quorvel::Launcher
