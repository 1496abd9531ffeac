#pragma once
// The analyzer's thread pool and its one HTTP client. Made on first use on
// the main thread; the Player's shutdown drops them: the pool wakes its
// sleeping jobs and joins its workers, so no analyzer worker outlives the
// Player (whose log the jobs write to).
#include <memory>

#include "platform/engine/ThreadPool.h"
#include "platform/net/HttpClient.h"

namespace Quorvel::Perf {

class PerfAnalyzerWorkers {
public:
    // Main thread.
    static std::shared_ptr<PerfAnalyzerWorkers> Get();

    platform::ThreadPool& Pool() { return pool_; }
    // Jobs hold the client by this handle (it may go with the last job).
    const std::shared_ptr<platform::HttpClient>& Http() const { return http_; }
    // For jobs: sends the request and waits for its answer; the pool's
    // shutdown or the Player's shutdown cancels it (Cancelled).
    static platform::HttpResponse Exchange(platform::ThreadPool& pool, platform::HttpClient& http,
                                           platform::HttpRequest request,
                                           platform::HttpCancellation cancel);

    PerfAnalyzerWorkers();

private:
    std::shared_ptr<platform::HttpClient> http_;
    platform::ThreadPool pool_;  // last: joined before the client handle goes
};

}  // namespace Quorvel::Perf
