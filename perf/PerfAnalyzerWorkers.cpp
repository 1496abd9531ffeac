/*
 * Creates the analyzer's shared pool and HTTP client on the first Get and ties their end to the
 * Player's shutdown token. Pool jobs call Exchange, which turns the client's asynchronous send
 * into a blocking call that reacts to shutdown.
 */
#include "perf/PerfAnalyzerWorkers.h"

#include <future>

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
            // The static pointer is emptied before the pool shuts down, while the local one keeps
            // the object alive until Shutdown has returned.
            auto workers = std::move(gWorkers);
            gWorkers.reset();
            if (workers)
                workers->Pool().Shutdown();
            gShutdownHook.Reset();
        });
    }
    return gWorkers;
}

platform::HttpResponse PerfAnalyzerWorkers::Exchange(platform::ThreadPool& pool,
                                                    platform::HttpClient& http,
                                                    platform::HttpRequest request,
                                                    platform::HttpCancellation cancel) {
    // The callback refers to this local promise, so the function must not return before the answer
    // has come.
    std::promise<platform::HttpResponse> answer;
    auto future = answer.get_future();
    http.SendAsync(
        std::move(request),
        [&answer](platform::HttpResponse response) { answer.set_value(std::move(response)); },
        cancel);
    // Woken by the answer; a shutdown cancels the exchange, which then ends at once.
    while (future.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        // Cancelling does not end the loop; it still waits for the callback to deliver a response.
        if (pool.IsShuttingDown() || platform::Player::ShuttingDown())
            cancel.Cancel();
    }
    return future.get();
}

}  // namespace Quorvel::Perf
