#pragma once
// The Linux analytics library behind "com.quorvel.eventAnalyzer.ZeltoBridge".
// Callable from any thread. Records are stored in SQLite before the call
// that reports them returns (on the caller's thread); one worker thread
// uploads them in batches to endPoint + "/v1/collect", signed with the key
// pair of "initialize". Delivery is at least once: rows leave the store
// only after a 2xx (or a status that can never succeed); a kill between
// send and commit sends the same "#log_id" again at the next start.
// The key secret is only held in memory and used as the HMAC key: it is
// never logged, stored or sent.
//
// The worker times its turns on the Player's IClock::RealtimeMs (taken at
// Attach on the main thread) and hands the start-up notice to the
// dispatcher, so the listener's Post runs on the main thread at a later
// frame, never inside "initialize".
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "host/android/event_analyzer/CollectSignature.h"
#include "host/android/event_analyzer/EventStore.h"
#include "platform/base/Json.h"
#include "platform/engine/Cancellation.h"
#include "platform/net/HttpClient.h"

namespace platform {
class Dispatcher;
class EngineLog;
class IClock;
class Player;
namespace android {
class AndroidClassRegistry;
class AndroidProxy;
}  // namespace android
}  // namespace platform

namespace host::android::event_analyzer {

inline constexpr const char* kZeltoBridgeClass = "com.quorvel.eventAnalyzer.ZeltoBridge";
inline constexpr const char* kInitCompleteNotification = "zeltodb.init.complete";

// Figures for tests and the demo. Any thread.
struct EventAnalyzerStats {
    std::int64_t stored = 0;
    std::int64_t sentBatches = 0;
    std::int64_t sentRecords = 0;
    std::int64_t refusedBatches = 0;  // kept for the next turn
    std::int64_t droppedRecords = 0;  // a status that can never succeed
    std::int64_t shedRecords = 0;     // over a bound
    std::int64_t expiredRecords = 0;  // older than 15 days at start
    std::int64_t startsRecovered = 0; // worker starts whose store recovery has run
};

class EventAnalyzer {
public:
    static EventAnalyzer& Instance();  // process-wide

    // Main thread: opens the store in the Player's data folder, takes its
    // clock, dispatcher and log, starts the worker and stops it on the
    // Player's shutdown. Re-attaching to another Player restarts it.
    void Attach(platform::Player& player);
    // Stops the worker within 2 s (aborting an upload; its rows are reset
    // at the next start). Any thread.
    void Shutdown();

    // The library's calls (any thread).
    std::int32_t Initialize(const std::string& keyId, const std::string& secret,
                            const std::string& endPoint, std::int64_t elapsedMs);
    void RegisterNotification(std::shared_ptr<platform::android::AndroidProxy> listener);
    void SetPresetData(const std::string& json);
    void SetSdkVersion(const std::string& version);
    void SetChannel(const std::string& channel);
    void SetUserId(const std::string& id);
    void SetAccountId(const std::string& id);
    void SetDeviceId(const std::string& id);
    std::string GetDeviceId();
    void SetStatus(std::int32_t status);
    void SetSendType(std::int32_t type);
    void SetReportInterval(std::int32_t ms);  // clamped to [1000, 60000]
    void SetReportLimit(std::int32_t limit);  // clamped to [1, 50]
    void SetOaidCertInfo(const std::string& data);
    void SetOaidCertAssetName(const std::string& name);
    void EnableDebug();
    void ReportEvent(const std::string& name, const std::string& json);
    void ReportCustom(std::int32_t type, std::int32_t operate, const std::string& json);
    void Flush();

    // Settings and figures (tests).
    void SetConnectionTimeout(std::chrono::milliseconds timeout);
    EventAnalyzerStats Stats() const;
    EventStore& Store() { return store_; }
    std::filesystem::path StoreFile() const;

    ~EventAnalyzer();  // stops the worker if a Player never did

private:
    EventAnalyzer() = default;
    void Keep(const char* type, const std::string& name, const char* operate,
              const std::string& json);
    std::string DeviceIdLocked();    // under mutex_
    void Warn(const std::string& line);
    void Debug(const std::string& line);
    void Run();                      // the worker
    bool SendBatch();                // worker; false when nothing went or it failed
    void PostNotice(int code, const std::string& message);  // worker
    void Wake();

    mutable std::mutex mutex_;  // guards the fields up to worker_; any thread
    std::condition_variable wake_;
    std::string keyId_;
    std::string secret_;  // HMAC key only
    std::string endPoint_;
    bool initialized_ = false;
    std::optional<std::pair<int, std::string>> notice_;  // waits for the worker
    std::shared_ptr<platform::android::AndroidProxy> listener_;
    platform::OrderedJson preset_ = platform::OrderedJson::object();
    std::string sdkVersion_;
    std::string channel_;
    std::string userId_;
    std::string accountId_;
    std::string deviceId_;
    std::string generatedDeviceId_;  // made once, kept in the store
    std::string oaidCertInfo_;  // memory only, never logged
    std::string oaidCertAssetName_;
    std::int32_t status_ = 1;
    std::int32_t sendType_ = 2;
    std::int32_t intervalMs_ = 15000;
    std::int32_t limit_ = 20;
    bool debug_ = false;
    bool flushRequested_ = false;
    bool sendNow_ = false;
    bool stop_ = false;
    std::chrono::milliseconds connectionTimeout_{30000};
    EventAnalyzerStats stats_;
    platform::IClock* clock_ = nullptr;
    platform::EngineLog* log_ = nullptr;
    std::weak_ptr<platform::Dispatcher> dispatcher_;
    std::filesystem::path storeFile_;
    bool storeUsable_ = false;
    platform::HttpCancellation upload_;  // the upload in flight
    std::thread worker_;                 // started and joined on the main thread
    platform::CancellationRegistration shutdownHook_;  // main thread

    EventStore store_;  // its own lock
    std::unique_ptr<platform::HttpClient> http_;  // made at Attach; any thread
};

// Registers "com.quorvel.eventAnalyzer.ZeltoBridge" and attaches the
// library to the current Player. The player calls it beside
// RegisterCoreClasses; tests after each (re)start. Main thread.
void RegisterEventAnalyzer();

}  // namespace host::android::event_analyzer
