#pragma once
// The upload side of the report feature: a state machine ticked every frame
// on the main thread that sends the oldest queued report file to the report
// server, one request at a time; a success drops the report from the queue,
// a failure backs off (30 s per failure in a row, at most 600 s), a request
// still running after 33 s is abandoned. Each consumed outcome is announced
// as "1_25"; progress goes out as "1_10" status lines.
//
// Every request carries an attempt number: only the current attempt's
// outcome reaches the state, so a late answer of an abandoned (stuck,
// stopped) request changes nothing and deletes nothing.
//
// Threads: the ticks, the queue and the web player's request on the main
// thread; the other request runs on an analyzer worker and hands its outcome
// over through UploadShared.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "perf/report/ReportQueue.h"
#include "platform/engine/Task.h"
#include "platform/net/HttpClient.h"

namespace platform {
class EngineLog;
class WebRequest;
}  // namespace platform

namespace Quorvel::Perf {

enum class UploadState : std::int32_t { Wait = 0, UpLoading = 1, Success = 2, Error = 3 };

// The hand-over from a request to the ticks. The request stores
// sendErrorCount before upLoadState (release); the tick reads upLoadState
// (acquire) before the count.
struct UploadShared {
    std::atomic<std::int32_t> sendErrorCount{0};      // request thread, then main thread
    std::atomic<UploadState> upLoadState{UploadState::Wait};  // request thread and main thread
    std::mutex mutex;               // guards attempt, cancel and running (both threads)
    std::condition_variable idle;   // running reached 0
    std::uint64_t attempt = 0;      // the current attempt; a new one drops the old outcome
    platform::HttpCancellation cancel;  // the current attempt's
    int running = 0;                // worker requests not yet finished
};

// One request: everything a worker may use (copies, never the feature).
struct UploadJob {
    std::shared_ptr<UploadShared> shared;
    std::uint64_t attempt = 0;
    std::string url;
    std::string token;  // only for the "Authorization" header
    ReportQueue::Bytes bytes;
    std::chrono::milliseconds timeout{30000};
    platform::HttpCancellation cancel;
    platform::EngineLog* log = nullptr;  // the Player's, taken on the main thread
};

// The end of a worker request (any thread): its result line as a status
// line and to the log, then the count and the state; nothing at all when
// the job's attempt is no longer current.
void FinishUpload(const UploadJob& job, const platform::HttpResponse& response);

class ReportUploader {
public:
    static constexpr int UPLOAD_TIME_OUT = 30;  // seconds
    // Sends the job's request; the real one runs it on an analyzer worker.
    using Transport = std::function<void(UploadJob)>;

    ReportUploader(ReportQueue& queue, platform::EngineLog& log);
    ~ReportUploader();
    ReportUploader(const ReportUploader&) = delete;
    ReportUploader& operator=(const ReportUploader&) = delete;

    // One tick.
    void UploadEvent();
    // A report was saved while offline: no tick acts for 30 s.
    void HoldForNetwork();
    // Ends the running request (cancelled, its outcome dropped), waiting at
    // most 2 s for the worker. The queue stays as it is.
    void Stop();

    UploadState State() const { return shared_->upLoadState.load(std::memory_order_acquire); }
    std::int32_t SendErrorCount() const { return shared_->sendErrorCount.load(); }
    float WaitTime() const { return waitTime; }
    float UploadingLimitTime() const { return uploadingLimitTime; }
    // Worker requests not yet finished (any thread).
    int RequestsRunning() const {
        std::lock_guard lock(shared_->mutex);
        return shared_->running;
    }

    // Main thread, between runs (tests): empty restores the real request.
    static void SetTransportForTest(Transport transport);
    // The request's time-out (a setting; 30000 ms by default). Any thread.
    static void SetRequestTimeout(std::chrono::milliseconds timeout);
    static std::chrono::milliseconds RequestTimeout();
    // The real worker request: POST on an analyzer worker (refused before
    // sending for an address the server rule does not allow). Main thread.
    static void SendOnWorker(UploadJob job);

private:
    UploadJob NewAttempt(ReportQueue::Bytes bytes);
    // Ends the current attempt: cancelled, its outcome dropped.
    void DropAttempt();
    void PostJsonAPI(UploadJob job);
    static platform::Task<void> PostJsonAPIWebGLAsync(UploadJob job,
                                                      std::shared_ptr<platform::WebRequest> request);
    static double Now();

    ReportQueue& queue;
    platform::EngineLog& log;
    std::shared_ptr<UploadShared> shared_ = std::make_shared<UploadShared>();
    float uploadingLimitTime = 0;  // real seconds since start
    float waitTime = 0;            // real seconds since start
    std::string sentPath;          // the path of the current attempt
    std::map<std::string, int> readFailures;  // failed reads in a row, by path
    std::shared_ptr<platform::WebRequest> request;  // the web player's pending request
};

}  // namespace Quorvel::Perf
