/*
 * Runs one launch trace as an in-memory state that is saved whole when it changes. Begin or Resume
 * makes the recorder active; before that, and after HandoffOk or Complete, stage calls leave the
 * trace alone. A stage start sets the clock that AddStage later turns into a cost, and a failed or
 * timed-out stage also goes through BuildEvent into a spawned report. An unfinished trace that
 * Begin finds in storage becomes a queued event before the new trace takes its place.
 */
#include "launcher/LaunchTraceRecorder.h"

#include <algorithm>
#include <limits>

#include "launcher/AppChannel.h"
#include "launcher/AppConfig.h"
#include "launcher/LaunchTraceId.h"
#include "launcher/LaunchTraceReporter.h"
#include "launcher/LaunchTraceStage.h"
#include "launcher/LaunchTraceStorage.h"
#include "platform/base/Text.h"
#include "platform/engine/Player.h"
#include "platform/engine/Task.h"

namespace Quorvel::Launcher {

namespace {

constexpr std::size_t MaxTextUnits = 256;
constexpr const char* TimeoutCode = "timeout";
constexpr const char* TimeoutMessage = "Stage timeout";

}  // namespace

void LaunchTraceRecorder::Begin() {
    // Must come before the Save below, which replaces the stored trace that this reads.
    TryReportPrevious();

    LaunchTraceState next;
    next.trace_id = LaunchTraceId::CreateTraceId();
    next.install_id = LaunchTraceId::GetInstallId();
    next.app_version = AppChannel::AppVersion;
    next.platform = "android";
    next.channel = AppChannel::Channel;
    next.game_version = platform::Player::Current().Facts().appVersion;
    next.env = "prod";
    next.completed = false;
    next.started_at = LaunchTraceStorage::NowMs();
    next.last_stage = LaunchTraceStage::LauncherStart;

    active = true;
    state = std::move(next);
    // The writer caches the text of the old state's stages; without the reset that text could end
    // up in the new trace.
    stateWriter.Reset();
    SetResourceFields();
    Save();

    // Comes after TryReportPrevious, so an event about the previous launch has already been handed
    // to the queue.
    platform::Spawn(LaunchTraceReporter::FlushQueue("prod"));
    // StageStart of the first stage without its save: the trace already
    // holds it as the last stage, so that save would write the same text.
    stageStartTimes[std::string(LaunchTraceStage::LauncherStart)] = LaunchTraceStorage::NowMs();
}

void LaunchTraceRecorder::Resume() {
    state = LaunchTraceStorage::ReadTrace();
    stateWriter.Reset();
    // Without an unfinished trace the state is still replaced, but active keeps its value, which
    // is false on a fresh recorder.
    if (state.trace_id.empty() || state.completed) {
        return;
    }
    active = true;
    SetResourceFields();
    // Start times are not part of the saved state, so the last stage is timed anew from here. A
    // stage begun 5 s before the take-over and ended 2 s after it is recorded with 2000 ms.
    stageStartTimes.clear();
    if (!state.last_stage.empty()) {
        stageStartTimes[state.last_stage] = LaunchTraceStorage::NowMs();
    }
}

void LaunchTraceRecorder::StageStart(std::string_view stage) {
    if (!active) {
        return;
    }
    // Starting a stage again restarts its clock. TickTimeout watches the stage set as last_stage
    // here, and the next launch names it if this one never completes.
    stageStartTimes[std::string(stage)] = LaunchTraceStorage::NowMs();
    state.last_stage = stage;
    Save();
}

void LaunchTraceRecorder::StageOk(std::string_view stage) {
    AddStage(stage, true, "", true);
}

void LaunchTraceRecorder::StageFail(std::string_view stage, std::string_view errorCode,
                                    std::string_view errorMsg) {
    // The record is added before the report is built, so that the event's steps can include the
    // failed stage itself.
    AddStage(stage, false, errorCode, true);
    Report("stage_failed", stage, errorCode, errorMsg);
}

void LaunchTraceRecorder::StageTimeout(std::string_view stage, std::string_view errorCode,
                                       std::string_view errorMsg) {
    if (timeoutReported) {
        return;
    }
    // Shared by TickTimeout and direct calls. Neither Begin nor Resume clears it.
    timeoutReported = true;
    AddStage(stage, false, errorCode, true);
    Report("stage_timeout", stage, errorCode, errorMsg);
}

void LaunchTraceRecorder::HandoffOk(std::string_view stage) {
    if (!active) {
        return;
    }
    // Added without saving, since the game logic may already have resumed the stored trace and a
    // save here would overwrite its progress.
    AddStage(stage, true, "", false);
    const LaunchTraceState stored = LaunchTraceStorage::ReadTrace();
    // The same trace id and last stage mean that no later stage was stored. If the game logic has
    // started another stage, last_stage differs and the stored trace is left to it.
    if (stored.trace_id == state.trace_id && stored.last_stage == stage) {
        Save();
    }
    active = false;
}

void LaunchTraceRecorder::SetUid(std::string_view uid) {
    if (!active) {
        return;
    }
    state.uid = Trim(uid);
    Save();
}

void LaunchTraceRecorder::SetGameVersion(std::string_view gameVersion) {
    if (!active) {
        return;
    }
    state.game_version = Trim(gameVersion);
    Save();
}

void LaunchTraceRecorder::Complete() {
    if (!active) {
        return;
    }
    // Set in memory only. It is the cleared storage that leaves the next Begin nothing to report.
    state.completed = true;
    active = false;
    LaunchTraceStorage::ClearTrace();
}

void LaunchTraceRecorder::TickTimeout() {
    if (!active || timeoutReported || state.last_stage.empty()) {
        return;
    }
    const auto started = stageStartTimes.find(state.last_stage);
    if (started == stageStartTimes.end()) {
        return;
    }
    if (LaunchTraceStorage::NowMs() - started->second >= AppConfig::LaunchTraceStageTimeoutMs) {
        // A copy, because StageTimeout takes views and changes the state while it still uses them.
        const std::string stage = state.last_stage;
        StageTimeout(stage, TimeoutCode, TimeoutMessage);
    }
}

void LaunchTraceRecorder::AddStage(std::string_view stage, bool ok, std::string_view errorCode,
                                   bool save) {
    if (!active) {
        return;
    }
    // A stage that was never started is recorded with cost 0. The start time stays in the map, so
    // a second end of the same stage is measured from the same start.
    std::int64_t cost = 0;
    const auto started = stageStartTimes.find(std::string(stage));
    if (started != stageStartTimes.end()) {
        cost = LaunchTraceStorage::NowMs() - started->second;
    }
    state.stages.push_back(
        LaunchTraceStageData{std::string(stage), ToIntMs(cost), ok, std::string(errorCode)});
    if (save) {
        Save();
    }
}

void LaunchTraceRecorder::Report(std::string_view reason, std::string_view stage,
                                 std::string_view errorCode, std::string_view errorMsg) {
    if (!active) {
        return;
    }
    // The event is built before the task is created, so later changes to the state do not reach a
    // report under way.
    platform::Spawn(LaunchTraceReporter::Report(BuildEvent(reason, stage, errorCode, errorMsg)));
}

namespace {

// An event about `trace` with the device facts filled in; the caller sets
// env, message, host and path hash where they differ.
LaunchTraceEvent NewEvent(const LaunchTraceState& trace, std::string_view type,
                          std::string_view stage, std::string_view code, std::int32_t costMs,
                          std::int64_t now) {
    const platform::AppFacts& facts = platform::Player::Current().Facts();
    LaunchTraceEvent event;
    event.event_id = LaunchTraceId::CreateEventId();
    event.trace_id = trace.trace_id;
    event.install_id = trace.install_id;
    event.uid = trace.uid;
    event.platform = trace.platform;
    event.env = trace.env;
    event.channel = trace.channel;
    event.app_ver = std::to_string(trace.app_version);
    event.game_ver = trace.game_version;
    event.type = type;
    event.stage = stage;
    event.time = now;
    event.cost_ms = costMs;
    event.code = code;
    event.network = platform::ToString(facts.reachability);
    event.device = facts.deviceModel;
    event.os = facts.operatingSystem;
    event.sdk_ver = facts.engineVersion;
    // Keeps the oldest records: of 40 stages, those with index 0 to 31 go into the event.
    const std::size_t steps = std::min(trace.stages.size(), LaunchTraceRecorder::MaxSteps);
    event.steps.assign(trace.stages.begin(), trace.stages.begin() + static_cast<long>(steps));
    return event;
}

}  // namespace

LaunchTraceEvent LaunchTraceRecorder::BuildEvent(std::string_view reason, std::string_view stage,
                                                 std::string_view errorCode,
                                                 std::string_view errorMsg) const {
    // One clock reading serves both the event time and the cost, which here runs from the start of
    // the launch and not of the stage.
    const std::int64_t now = LaunchTraceStorage::NowMs();
    LaunchTraceEvent event =
        NewEvent(state, reason, stage, errorCode, ToIntMs(now - state.started_at), now);
    event.message = Trim(errorMsg);
    event.host = resourceHost;
    event.path_hash = resourcePathHash;
    return event;
}

void LaunchTraceRecorder::TryReportPrevious() {
    const LaunchTraceState previous = LaunchTraceStorage::ReadTrace();
    // An empty trace id stands for no stored trace.
    if (previous.trace_id.empty() || previous.completed) {
        return;
    }
    const std::int64_t now = LaunchTraceStorage::NowMs();
    // The cost runs from the previous start until now, so it includes the time the app was closed.
    LaunchTraceEvent event = NewEvent(previous, "previous_unfinished", previous.last_stage,
                                      "unfinished", ToIntMs(now - previous.started_at), now);
    event.env = MapEnv(previous.env);
    event.message = "Previous launch unfinished";
    // Host and path are not part of the saved trace, so the current configuration supplies them.
    event.host = AppConfig::GetLaunchTraceResourceHost();
    event.path_hash = LaunchTraceId::HashPath(AppConfig::GetLaunchTraceResourcePath());
    LaunchTraceStorage::AddQueue(std::move(event));
}

// Kept as members so that BuildEvent need not hash the path for each event. A configuration change
// shows up only after the next Begin or Resume.
void LaunchTraceRecorder::SetResourceFields() {
    resourceHost = AppConfig::GetLaunchTraceResourceHost();
    resourcePathHash = LaunchTraceId::HashPath(AppConfig::GetLaunchTraceResourcePath());
}

// The writer only picks up stages added at the end. Code that edits or replaces earlier ones must
// reset stateWriter first.
void LaunchTraceRecorder::Save() {
    LaunchTraceStorage::WriteTrace(state, stateWriter);
}

// Limits the length, counted in UTF-16 units and not in bytes.
std::string LaunchTraceRecorder::Trim(std::string_view value) {
    return platform::Utf16Truncate(value, MaxTextUnits);
}

std::int32_t LaunchTraceRecorder::ToIntMs(std::int64_t value) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::int32_t>::max()));
}

std::string LaunchTraceRecorder::MapEnv(std::string_view envVersion) {
    return LaunchTraceReporter::NormalizeEnv(envVersion, "dev");
}

}  // namespace Quorvel::Launcher
