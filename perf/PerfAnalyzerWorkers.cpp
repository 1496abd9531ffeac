#include "perf/PerfAnalyzerWorkers.h"

#include "platform/engine/Cancellation.h"
#include "platform/engine/Player.h"
#include "platform/engine/Scheduler.h"

namespace Quorvel::Perf {
namespace {

std::shared_ptr<PerfAnalyzerWorkers> gWorkers;     // main thread
platform::CancellationRegistration gShutdownHook;  // main thread

}  // namespace

PerfAnalyzerWorkers::PerfAnalyzerWorkers()
    : http_(std::make_shared<platform::HttpClient>()), pool_(2) {}

std::shared_ptr<PerfAnalyzerWorkers> PerfAnalyzerWorkers::Get() {
    if (!gWorkers) {
        gWorkers = std::make_shared<PerfAnalyzerWorkers>();
        gShutdownHook = platform::Player::Current().Scheduler().ShutdownToken().Register([] {
            auto workers = std::move(gWorkers);
            gWorkers.reset();
            if (workers)
                workers->Pool().Shutdown();
            gShutdownHook.Reset();
        });
    }
    return gWorkers;
}

}  // namespace Quorvel::Perf
