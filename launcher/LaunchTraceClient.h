#pragma once
// The game logic's way to continue the launch trace after the hand-over.
// Static facade over a recorder of its own, created on first use; the first
// operation takes over the persisted trace. Main thread.
#include <string>
#include <string_view>

#include "platform/engine/Task.h"

namespace Quorvel::Launcher {

class LaunchTraceRecorder;

class LaunchTraceClient {
public:
    static void StageStart(std::string_view stage);
    static void StageOk(std::string_view stage);
    static void StageFail(std::string_view stage, std::string_view errorCode,
                          std::string_view errorMsg);
    static void StageTimeout(std::string_view stage, std::string_view errorCode,
                             std::string_view errorMsg);
    static void SetUid(std::string_view uid);
    static void SetGameVersion(std::string_view gameVersion);
    static void Complete();

    // Takes over the trace and notes the stage's counter now; the task waits
    // AppConfig::LaunchTraceStageTimeoutMs of scaled game time and times the
    // stage out when no client operation touched it meanwhile. Not
    // cancellable.
    static platform::Task<void> WatchStage(std::string stage);

    // The client's own recorder (not the boot's).
    static LaunchTraceRecorder& Recorder();

private:
    static void EnsureResume();
    static int& StageToken(std::string_view stage);
    // Takes over the trace and counts an operation on `stage`.
    static LaunchTraceRecorder& Touch(std::string_view stage);
    static platform::Task<void> WatchUnchanged(std::string stage, int token);
};

}  // namespace Quorvel::Launcher
