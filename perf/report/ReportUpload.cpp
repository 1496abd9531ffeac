/*
 * Sends queued reports one at a time and turns each outcome into the next step of the queue. A
 * tick takes the front entry, sets the state to UpLoading, builds a job with a new attempt number
 * and hands it to a worker or, on the web player, to a coroutine. The request ends in Publish, and
 * a later tick consumes the result: success removes the report, an error sets a pause. Both sides
 * meet in UploadShared, where the mutex ties each outcome to its attempt. waitTime gates every
 * tick, whatever the state.
 */
#include "perf/report/ReportUpload.h"

#include <algorithm>
#include <exception>

#include "perf/MessageDebugConsole.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerToken.h"
#include "perf/PerfAnalyzerURI.h"
#include "perf/PerfAnalyzerWorkers.h"
#include "perf/capture/device/DeviceInfoManager.h"
#include "platform/base/ServerUrl.h"
#include "platform/engine/Cancellation.h"
#include "platform/engine/Log.h"
#include "platform/engine/Player.h"
#include "platform/engine/WebRequestTask.h"
#include "platform/net/WebRequest.h"

namespace Quorvel::Perf {
namespace {

constexpr const char* kVersion = " Version: 0.2.8";
constexpr const char* kRefused = "refused: plain http goes only to this machine's loopback";

std::atomic<std::int64_t> gTimeoutMs{30000};  // any thread
ReportUploader::Transport gTransport;           // main thread (tests)

// The answer can be out of date as soon as the lock is released. It serves to skip work and log
// lines early, while Publish checks again under the same lock as its stores.
bool IsCurrent(const UploadJob& job) {
    std::lock_guard lock(job.shared->mutex);
    return job.attempt == job.shared->attempt;
}

// The count first, then the state, both under the attempt lock so a new
// attempt cannot begin between the check and the stores.
void Publish(const UploadJob& job, bool success) {
    // Success resets the failure count, so the next error starts again at the shortest pause.
    auto& s = *job.shared;
    std::lock_guard lock(s.mutex);
    if (job.attempt != s.attempt)
        return;
    if (success)
        s.sendErrorCount.store(0, std::memory_order_release);
    else
        s.sendErrorCount.store(s.sendErrorCount.load(std::memory_order_relaxed) + 1,
                               std::memory_order_release);
    s.upLoadState.store(success ? UploadState::Success : UploadState::Error,
                        std::memory_order_release);
}

bool IsOffline() {
    return platform::Player::Current().Facts().reachability ==
           platform::InternetReachability::NotReachable;
}

}  // namespace

void FinishUpload(const UploadJob& job, const platform::HttpResponse& response) {
    // A cancelled request was stopped or abandoned: its outcome is dropped.
    if (response.error == platform::HttpError::Cancelled || !IsCurrent(job))
        return;
    if (response.HasResponse()) {
        // Only 200 counts as success; another status such as 204 is reported as an error and the
        // report stays queued.
        const bool ok = response.statusCode == 200;
        const std::string line =
            ok ? "[Perfanalyzer] Upload Success " + job.url + " : " + response.body + kVersion
               : "[Perfanalyzer] Upload Error " + job.url + " - StateCode " +
                     std::to_string(response.statusCode) + kVersion;
        Message_DebugConsole::SaveReportState::Send(line);
        job.log->Log(line);
        // Published last, so the result line is out before a tick can see the outcome and start
        // the next request.
        Publish(job, ok);
        return;
    }
    const std::string message = response.errorMessage.empty() ? platform::ToString(response.error)
                                                              : response.errorMessage;
    const std::string line = "[PerfAnalyzer] PostJsonAPI Error :" + job.url + " -- " + message;
    Message_DebugConsole::SaveReportState::Send(line);
    job.log->Error(line);
    Publish(job, false);
}

ReportUploader::ReportUploader(ReportQueue& queue_, platform::EngineLog& log_)
    : queue(queue_), log(log_) {}

ReportUploader::~ReportUploader() {
    // Ends a pending request before the members go, as a job carries a raw pointer to the log.
    Stop();
}

void ReportUploader::SetTransportForTest(Transport transport) {
    gTransport = std::move(transport);
}

void ReportUploader::SetRequestTimeout(std::chrono::milliseconds timeout) {
    gTimeoutMs = timeout.count();
}

std::chrono::milliseconds ReportUploader::RequestTimeout() {
    return std::chrono::milliseconds(gTimeoutMs.load());
}

double ReportUploader::Now() {
    return PerfAnalyzer::RealtimeSinceStartup();
}

void ReportUploader::HoldForNetwork() {
    // When online, waitTime is left alone, so a pause already running is neither cut short nor
    // extended.
    if (IsOffline())
        waitTime = static_cast<float>(Now() + 30);
}

UploadJob ReportUploader::NewAttempt(ReportQueue::Bytes bytes) {
    UploadJob job;
    job.shared = shared_;
    // Address, token and time-out are copied into the job on this thread, so a later change of a
    // setting affects the next attempt and not a running one.
    job.url = PerfAnalyzerURI::GetUploadUrl();
    job.token = PerfAnalyzerToken::GetToken();
    job.bytes = std::move(bytes);
    job.timeout = RequestTimeout();
    job.log = &log;
    std::lock_guard lock(shared_->mutex);
    job.attempt = ++shared_->attempt;
    // Each attempt needs a fresh cancellation, since DropAttempt may have cancelled the previous
    // one.
    shared_->cancel = platform::HttpCancellation();
    job.cancel = shared_->cancel;
    return job;
}

void ReportUploader::DropAttempt() {
    platform::HttpCancellation running;
    {
        std::lock_guard lock(shared_->mutex);
        // Raising the number is what invalidates the old outcome. If attempt 4 is dropped, the
        // number becomes 5 and the next send gets 6, so a late answer carrying 4 matches nothing.
        ++shared_->attempt;
        running = shared_->cancel;
    }
    // Cancelled outside the lock, because the mutex is not recursive and the ending request needs
    // it too.
    running.Cancel();
    // Moving the pointer out leaves the member empty, so a second call does not abort the same
    // request again.
    if (auto pending = std::move(request))
        pending->Abort();
}

void ReportUploader::Stop() {
    DropAttempt();
    std::unique_lock lock(shared_->mutex);
    // The wait releases the mutex, which lets the worker lower the counter and signal idle. The
    // limit keeps a hanging request from blocking the main thread for longer.
    shared_->idle.wait_for(lock, std::chrono::seconds(2), [&] { return shared_->running == 0; });
    // The attempt was raised before, so no ended request can overwrite this Wait.
    shared_->upLoadState.store(UploadState::Wait, std::memory_order_release);
}

void ReportUploader::UploadEvent() {
    // One time value serves the whole tick, so all limits set below count from the same moment.
    const float now = static_cast<float>(Now());
    if (now < waitTime)
        return;
    auto& s = *shared_;
    switch (s.upLoadState.load(std::memory_order_acquire)) {
        case UploadState::UpLoading:
            if (now < uploadingLimitTime)
                return;
            // After this the tick goes on below and may send again at once. The failure count is
            // unchanged, as no outcome was published.
            DropAttempt();  // stuck: its outcome no longer counts
            s.upLoadState.store(UploadState::Wait, std::memory_order_release);
            break;
        case UploadState::Error: {
            const std::int32_t n = s.sendErrorCount.load(std::memory_order_acquire);
            // The pause is 30 s per failure in a row, held between 30 and 600: 1 gives 30, 3 gives
            // 90, and from 20 on it stays at 600.
            const std::int64_t pause = std::min<std::int64_t>(
                std::max<std::int64_t>(static_cast<std::int64_t>(n) * 30, 30), 600);
            waitTime = now + static_cast<float>(pause);
            s.upLoadState.store(UploadState::Wait, std::memory_order_release);
            Message_DebugConsole::UpReportState::Send(false);
            return;
        }
        case UploadState::Success:
            waitTime = now + 1;
            s.upLoadState.store(UploadState::Wait, std::memory_order_release);
            // The front is compared with the sent path because the queue may have been cleared or
            // reloaded during the request; a different report must not be deleted for this
            // success.
            if (!queue.Entries().empty() && queue.Entries().front() == sentPath)
                queue.DeleteFirstReportList();
            Message_DebugConsole::UpReportState::Send(true);
            return;
        case UploadState::Wait:
            break;
    }
    if (queue.Entries().empty()) {
        waitTime = now + 1;
        return;
    }
    if (IsOffline()) {
        waitTime = now + 30;
        return;
    }
    // Copied, since DeleteFirstReportList destroys the front string while the path is still in
    // use.
    const std::string path = queue.Entries().front();
    // Neither cached nor on disk, so there is nothing to send. The entry goes, and with waitTime
    // unchanged the next tick can take the following one.
    if (!queue.HasReportData(path)) {
        readFailures.erase(path);
        queue.DeleteFirstReportList();
        return;
    }
    // Set before the request starts, because a refused address publishes Error within the
    // PostJsonAPI call below; setting it afterwards would overwrite that result.
    s.upLoadState.store(UploadState::UpLoading, std::memory_order_release);
    uploadingLimitTime = now + UPLOAD_TIME_OUT + 3;
    auto bytes = queue.GetReportData(path);
    if (!bytes) {
        // Kept for two more tries; the third failure in a row drops it.
        if (++readFailures[path] >= 3) {
            readFailures.erase(path);
            queue.DeleteFirstReportList();
        }
        s.upLoadState.store(UploadState::Wait, std::memory_order_release);
        // A failed read pauses for 30 + 3 = 33 s, so a report that stays unreadable is dropped
        // about 66 s after its first failure.
        waitTime = now + UPLOAD_TIME_OUT + 3;
        return;
    }
    readFailures.erase(path);
    const bool webGL = DeviceInfoManager::IsWebGL();
    Message_DebugConsole::SaveReportState::Send("[Perfanalyzer] 开始上传 " + path +
                                                "， IsWebGL ：" + (webGL ? "True" : "False"));
    sentPath = path;
    auto job = NewAttempt(std::move(bytes));
    if (webGL) {
        auto web = platform::WebRequest::Post(job.url, *job.bytes, "application/octet-stream");
        request = std::shared_ptr<platform::WebRequest>(std::move(web));
        request->SetRequestHeader("Authorization", job.token);
        // Rounds up to whole seconds: 30000 ms gives 30, 30001 gives 31, and 1 ms gives 1 instead
        // of 0.
        request->SetTimeoutSeconds(static_cast<int>((job.timeout.count() + 999) / 1000));
        log.Log("PostJsonAPIWebGL: Sending data of length " + std::to_string(job.bytes->size()));
        platform::Spawn(PostJsonAPIWebGLAsync(std::move(job), request));
    } else {
        PostJsonAPI(std::move(job));
    }
}

void ReportUploader::PostJsonAPI(UploadJob job) {
    if (gTransport) {
        gTransport(std::move(job));
        return;
    }
    SendOnWorker(std::move(job));
}

void ReportUploader::SendOnWorker(UploadJob job) {
    if (!platform::IsAllowedServerUrl(job.url)) {
        platform::HttpResponse refused;
        refused.error = platform::HttpError::InvalidRequest;
        refused.errorMessage = kRefused;
        // The refusal takes the normal error path, so it is logged, counted and followed by the
        // usual pause.
        FinishUpload(job, refused);
        return;
    }
    auto workers = PerfAnalyzerWorkers::Get();
    platform::ThreadPool* pool = &workers->Pool();  // joined before it goes
    auto http = workers->Http();
    auto shared = job.shared;
    {
        std::lock_guard lock(shared->mutex);
        // Counted before Submit, as the worker could otherwise finish and lower the counter before
        // it was raised.
        ++shared->running;
    }
    // Holds the shared state by value, so the counter and the condition still exist if the
    // uploader goes before the worker ends.
    const auto finished = [shared] {
        std::lock_guard lock(shared->mutex);
        --shared->running;
        shared->idle.notify_all();
    };
    const bool queued = pool->Submit([job, pool, http, finished] {
        platform::HttpRequest req;
        req.method = "POST";
        req.url = job.url;
        req.timeout = job.timeout;
        req.headers.emplace_back("Content-Type", "application/octet-stream");
        req.headers.emplace_back("Authorization", job.token);
        req.body = *job.bytes;
        try {
            FinishUpload(job, PerfAnalyzerWorkers::Exchange(*pool, *http, std::move(req),
                                                            job.cancel));
        } catch (...) {
            // The counter must drop on an exception too, or Stop would wait its full 2 s for a
            // request that has ended.
            finished();
            throw;
        }
        finished();
    });
    if (!queued) {
        // The task will not run, so its count is taken back here. The Cancelled outcome below is
        // dropped by FinishUpload and does not count as a failed send.
        finished();
        platform::HttpResponse stopped;
        stopped.error = platform::HttpError::Cancelled;
        FinishUpload(job, stopped);
    }
}

// Both parameters are taken by value, so they live in the coroutine across the wait. This keeps
// the request alive after DropAttempt has emptied the member.
platform::Task<void> ReportUploader::PostJsonAPIWebGLAsync(
    UploadJob job, std::shared_ptr<platform::WebRequest> request) {
    try {
        if (!platform::IsAllowedServerUrl(job.url))
            throw platform::WebRequestFailed(kRefused);
        co_await platform::SendRequestAsync(request);
        // The attempt may have been dropped while the coroutine was suspended, so it is checked
        // again before anything is published or logged.
        if (!IsCurrent(job))
            co_return;
        Publish(job, true);
        job.log->Log("[Perfanalyzer] Upload Success " + job.url + " : " +
                     request->DownloadedBytes() + kVersion);
    } catch (const platform::OperationCanceledException&) {
        throw;  // the Player goes
    } catch (const std::exception& e) {
        if (!IsCurrent(job))
            co_return;
        Publish(job, false);
        job.log->Error(std::string("[Perfanalyzer] Upload Exception: ") + e.what());
    }
}

}  // namespace Quorvel::Perf
