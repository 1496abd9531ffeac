#pragma once
// Sends launch-trace events to the launch-report server: a daily limit per
// kind of live report, an offline queue for what is worth retrying, and a
// batch flush of that queue once per start. Every event sent is in the
// stored queue while it is on its way and leaves it once the server accepted
// (2xx) or refused (400-499) it, so an exit or a kill loses nothing. Main
// thread; the requests run on the engine's web request and are polled once
// per frame.
//
// The tasks are lazy: nothing happens until they are awaited or spawned.
#include <string>
#include <string_view>
#include <vector>

#include "launcher/LaunchTraceRecords.h"
#include "platform/engine/Task.h"

namespace Quorvel::Launcher {

class LaunchTraceReporter {
public:
    enum class SendResult { Success = 0, Retry = 1, Drop = 2 };

    // Live reports of one kind (install, app version, stage, type) per UTC day.
    static constexpr int MaxReportPerDay = 3;

    // Decides, sends or queues one event (queued before it is sent).
    static platform::Task<void> Report(LaunchTraceEvent item);
    // Sends the offline queue as "dev", "review" and "prod" batches, one
    // after another, removing each batch's events once the server accepted
    // or refused it; `env` stands in for an unknown env of a queued event.
    static platform::Task<void> FlushQueue(std::string env);

    // "dev", "review" and "prod" only.
    static bool IsValidEnv(std::string_view env);
    // Known names stay, "develop"/"trial"/"release" map to
    // "dev"/"review"/"prod", anything else becomes `fallback`.
    static std::string NormalizeEnv(std::string_view value, std::string_view fallback);

private:
    static platform::Task<SendResult> Send(LaunchTraceEvent item);
    static platform::Task<SendResult> SendBatch(std::string env,
                                                std::vector<LaunchTraceEvent> items);
    // Sends one batch; accepted or refused, its events leave the stored queue.
    static platform::Task<void> FlushGroup(std::string env, std::vector<LaunchTraceEvent> items);
    static bool CanReport(const LaunchTraceEvent& item);
};

}  // namespace Quorvel::Launcher
