/*
 * Keeps reported analytics records in a local store and uploads them in signed batches from one
 * worker thread. Calls on the bridge objects reach the single EventAnalyzer, where Keep builds a
 * record and inserts it; the worker's Run loop sends batches through SendBatch on a timer, after a
 * flush, or soon after an insert when the send type asks for it. Settings, pending requests and
 * counters are shared under mutex_, which is released before uploads, log calls and listener
 * calls. Attach starts the worker, and uploads wait until Initialize has accepted a key pair.
 */
#include "host/android/event_analyzer/EventAnalyzer.h"

#include <algorithm>
#include <future>
#include <utility>
#include <vector>

#include "analytics/variant/Constants.h"
#include "analytics/variant/RequestSigning.h"
#include "platform/android/AndroidClassRegistry.h"
#include "platform/android/AndroidObject.h"
#include "platform/base/Crypto.h"
#include "platform/base/ServerUrl.h"
#include "platform/engine/Dispatcher.h"
#include "platform/engine/Player.h"
#include "platform/engine/Scheduler.h"

namespace host::android::event_analyzer {

using Quorvel::Analytics::Constants;
using platform::OrderedJson;
using platform::android::AndroidInstance;
using platform::android::AndroidProxy;
using platform::android::AndroidValue;

namespace {

constexpr const char* kTag = "[ZeltoBridge] ";
constexpr std::chrono::milliseconds kPollSlice{20};

std::int64_t SystemUtcMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// True for a status after which the batch may succeed later.
bool Retryable(long status) {
    // Decides whether SendBatch releases or deletes a refused batch: 401, 429 or 503 keeps the
    // records for another try, while 400 or 404 drops them.
    return status == 401 || status == 403 || status == 408 || status == 429 || status >= 500;
}

bool HasHost(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos)
        return false;
    const auto hostStart = scheme + 3;
    return hostStart < url.size() && url[hostStart] != '/' && url[hostStart] != ':';
}

}  // namespace

EventAnalyzer& EventAnalyzer::Instance() {
    static EventAnalyzer instance;
    return instance;
}

EventAnalyzer::~EventAnalyzer() {
    Shutdown();
}

void EventAnalyzer::Attach(platform::Player& player) {
    // Ends the previous worker first, so that it no longer uses the clock, store and HTTP client
    // replaced below.
    Shutdown();
    std::filesystem::path file = player.DataFolder() / Constants::DATA_BASE_NAME;
    {
        std::lock_guard lock(mutex_);
        clock_ = &player.Clock();
        log_ = &player.Log();
        dispatcher_ = player.MainThreadHandle();
        storeFile_ = file;
        // Must be cleared before the new thread starts, because Run returns as soon as it sees
        // stop_.
        stop_ = false;
        notice_.reset();
        // Makes the next DeviceIdLocked read the id from the store opened below, since another
        // player may have another data folder.
        generatedDeviceId_.clear();
    }
    EventStore::Limits limits;
    limits.maxRecords = Constants::SEND_REQUEST_QUEUE_MAX_SIZE;
    limits.maxBytes = Constants::DEFAULT_DB_SIZE_LIMIT;
    limits.shedCount = Constants::DEFAULT_DB_DELETE_NUM;
    std::error_code ec;
    // The error code keeps a file system failure from throwing. What counts is the result of Open:
    // if that fails, Attach still completes and Initialize reports the store through notice code
    // 2.
    std::filesystem::create_directories(player.DataFolder(), ec);
    const bool usable = store_.Open(file, limits);
    if (!usable)
        Warn("the store " + file.filename().string() + " is unusable: " + store_.Error());
    {
        std::lock_guard lock(mutex_);
        storeUsable_ = usable;
    }
    // Created before the worker, which uses http_ without taking the lock.
    http_ = std::make_unique<platform::HttpClient>();
    http_->SetTimeout(std::chrono::milliseconds{0});  // each request carries its own
    worker_ = std::thread([this] { Run(); });
    // Runs inside ~Player, on the main thread, before its dispatcher closes.
    shutdownHook_ = player.Scheduler().ShutdownToken().Register([this] { Shutdown(); });
}

// May run repeatedly, as Attach, the shutdown hook and the destructor all call it; a worker
// already joined is skipped. The upload is cancelled because SendBatch blocks on its answer, which
// could otherwise hold up the join until the request times out.
void EventAnalyzer::Shutdown() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        upload_.Cancel();
    }
    wake_.notify_all();
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id())
        worker_.join();
    // Comes after the join, because until then the worker may be inside SendBatch, using the
    // client.
    http_.reset();
}

void EventAnalyzer::Wake() {
    wake_.notify_all();
}

// Takes mutex_ itself, so callers release it first. The pointer is copied under the lock and the
// log is called outside it.
void EventAnalyzer::Warn(const std::string& line) {
    platform::EngineLog* log = nullptr;
    {
        std::lock_guard lock(mutex_);
        log = log_;
    }
    if (log)
        log->Warning(kTag + line);
}

void EventAnalyzer::Debug(const std::string& line) {
    platform::EngineLog* log = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (debug_)
            log = log_;
    }
    if (log)
        log->Log(kTag + line);
}

// Uploads nothing itself: the pair is kept for SendBatch, and the result goes out both as the
// return value and as a notice that the worker posts. Refused arguments leave an earlier accepted
// pair in use. An unusable store still returns 0 and shows only in the notice.
std::int32_t EventAnalyzer::Initialize(const std::string& keyId, const std::string& secret,
                                       const std::string& endPoint, std::int64_t) {
    const bool valid = !keyId.empty() && !secret.empty() &&
                       platform::IsAllowedServerUrl(endPoint) && HasHost(endPoint);
    {
        std::lock_guard lock(mutex_);
        if (!valid) {
            notice_ = {1, "bad arguments: a key pair and an https end point are needed"};
        } else {
            keyId_ = keyId;
            secret_ = secret;
            endPoint_ = endPoint;
            initialized_ = true;
            notice_ = storeUsable_ ? std::pair<int, std::string>{0, "success"}
                                   : std::pair<int, std::string>{2, "the store is unusable"};
        }
    }
    Wake();
    return valid ? 0 : -1;
}

void EventAnalyzer::RegisterNotification(std::shared_ptr<AndroidProxy> listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

void EventAnalyzer::SetPresetData(const std::string& json) {
    auto parsed = platform::TryParseJson<OrderedJson>(json);
    if (!parsed || !parsed->is_object()) {
        Warn("setPresetData: not one JSON object, ignored");
        return;
    }
    std::lock_guard lock(mutex_);
    // Replaces the whole preset rather than merging into it. Records already stored keep the
    // preset they were built with.
    preset_ = std::move(*parsed);
}

void EventAnalyzer::SetSdkVersion(const std::string& version) {
    std::lock_guard lock(mutex_);
    sdkVersion_ = version;
}
void EventAnalyzer::SetChannel(const std::string& channel) {
    std::lock_guard lock(mutex_);
    channel_ = channel;
}
void EventAnalyzer::SetUserId(const std::string& id) {
    std::lock_guard lock(mutex_);
    userId_ = id;
}
void EventAnalyzer::SetAccountId(const std::string& id) {
    std::lock_guard lock(mutex_);
    accountId_ = id;
}
void EventAnalyzer::SetDeviceId(const std::string& id) {
    std::lock_guard lock(mutex_);
    deviceId_ = id;
}

// Expects mutex_ to be held. An id set by the caller wins, then the one cached in memory, then the
// one kept in the store, and only then is a new one drawn and stored, so that the device keeps its
// id across restarts. Setting an empty id falls back to the generated one.
std::string EventAnalyzer::DeviceIdLocked() {
    if (!deviceId_.empty())
        return deviceId_;
    if (generatedDeviceId_.empty()) {
        if (auto kept = store_.GetValue(Constants::KEY_ZELTO_DB_PLAYER_PREFTS_DEVICE_ID);
            kept && !kept->empty()) {
            generatedDeviceId_ = *kept;
        } else {
            generatedDeviceId_ = platform::NewGuidN();
            store_.SetValue(Constants::KEY_ZELTO_DB_PLAYER_PREFTS_DEVICE_ID, generatedDeviceId_);
        }
    }
    return generatedDeviceId_;
}

std::string EventAnalyzer::GetDeviceId() {
    std::lock_guard lock(mutex_);
    return DeviceIdLocked();
}

void EventAnalyzer::SetStatus(std::int32_t status) {
    {
        std::lock_guard lock(mutex_);
        status_ = status;
    }
    Wake();
}
void EventAnalyzer::SetSendType(std::int32_t type) {
    std::lock_guard lock(mutex_);
    sendType_ = type;
}
void EventAnalyzer::SetReportInterval(std::int32_t ms) {
    std::lock_guard lock(mutex_);
    intervalMs_ = std::clamp(ms, Constants::MIN_REPORT_INTERVAL_LIMIT,
                             Constants::MAX_REPORT_INTERVAL_LIMIT);
}
void EventAnalyzer::SetReportLimit(std::int32_t limit) {
    std::lock_guard lock(mutex_);
    // At least 1, so a limit of 0 or less still lets SendBatch claim a record.
    limit_ = std::clamp(limit, 1, Constants::DEFAULT_REPORT_SIZE_MAX_LIMIT);
}
void EventAnalyzer::SetOaidCertInfo(const std::string& data) {
    std::lock_guard lock(mutex_);
    oaidCertInfo_ = data;
}
void EventAnalyzer::SetOaidCertAssetName(const std::string& name) {
    std::lock_guard lock(mutex_);
    oaidCertAssetName_ = name;
}
void EventAnalyzer::EnableDebug() {
    std::lock_guard lock(mutex_);
    debug_ = true;
}

void EventAnalyzer::ReportEvent(const std::string& name, const std::string& json) {
    Keep(Constants::VALUE_EVENT, name, nullptr, json);
}

void EventAnalyzer::ReportCustom(std::int32_t type, std::int32_t operate, const std::string& json) {
    // Both numbers must be known before anything is stored: type 2 with operate 3 gives a device
    // mutation that sets once, while type 2 with operate 4 is refused with a warning.
    const char* typeWord = type == 1   ? Constants::VALUE_USER_MUTATION
                           : type == 2 ? Constants::VALUE_DEVICE_MUTATION
                                       : nullptr;
    const char* operateWord = operate == 1   ? Constants::VALUE_SET
                              : operate == 2 ? Constants::VALUE_ADD
                              : operate == 3 ? Constants::VALUE_SET_ONCE
                                             : nullptr;
    if (!typeWord || !operateWord) {
        Warn("reportCustom: unknown type " + std::to_string(type) + " or operate " +
             std::to_string(operate) + ", nothing stored");
        return;
    }
    Keep(typeWord, "", operateWord, json);
}

// Shared by ReportEvent and ReportCustom. A null operate marks an event, which is stored with its
// name; otherwise the record carries the operation and the name is left out. The user, account,
// channel and preset are those of the moment of the call, so later changes don't touch stored
// records.
void EventAnalyzer::Keep(const char* type, const std::string& name, const char* operate,
                         const std::string& json) {
    auto properties = platform::TryParseJson<OrderedJson>(json);
    if (!properties || !properties->is_object()) {
        Warn(std::string(operate ? "reportCustom" : "reportEvent") +
             ": the properties are not one JSON object, nothing stored");
        return;
    }
    OrderedJson record = OrderedJson::object();
    std::int64_t now = 0;
    {
        std::lock_guard lock(mutex_);
        if (status_ == 2)
            return;  // StopCollect
        // Without an attached player there is no clock, so system time is used. The same value
        // goes into the record and to the store.
        now = clock_ ? clock_->UtcNowMs() : SystemUtcMs();
        record[Constants::KEY_TYPE] = type;
        if (operate)
            record[Constants::KEY_OPERATE] = operate;
        else
            record[Constants::KEY_EVENT] = name;
        record[Constants::KEY_LOG_ID] = platform::NewGuidN();
        record[Constants::KEY_TIME] = now;
        record[Constants::KEY_DEVICE_ID] = DeviceIdLocked();
        record[Constants::KEY_USER_ID] = userId_;
        record[Constants::KEY_ACCOUNT_ID] = accountId_;
        record[Constants::KEY_CHANNEL] = channel_;
        record[Constants::KEY_SDK_VERSION] = sdkVersion_;
        record["preset"] = preset_;
    }
    record[Constants::KEY_PROPERTY] = std::move(*properties);
    std::int64_t shed = 0;
    const bool stored = store_.Insert(now, record.dump(), 0, &shed);
    bool sendNow = false;
    {
        // Locked again only for the counters, so that the insert runs without holding up the
        // setters and the worker.
        std::lock_guard lock(mutex_);
        stats_.shedRecords += shed;
        if (stored)
            ++stats_.stored;
        // Only a record that was really stored asks for an upload at once; the worker picks up the
        // flag in its next turn.
        sendNow = stored && sendType_ == 1;
        if (sendNow)
            sendNow_ = true;
    }
    if (shed > 0)
        Warn("the store is full: the oldest " + std::to_string(shed) + " records were dropped");
    if (!stored)
        Warn("a record could not be stored: " + store_.Error());
    else
        Debug(std::string("stored ") + type + (name.empty() ? "" : " " + name));
    if (sendNow)
        Wake();
}

void EventAnalyzer::Flush() {
    {
        std::lock_guard lock(mutex_);
        flushRequested_ = true;
    }
    Wake();
}

void EventAnalyzer::SetConnectionTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard lock(mutex_);
    connectionTimeout_ = timeout;
}

EventAnalyzerStats EventAnalyzer::Stats() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

std::filesystem::path EventAnalyzer::StoreFile() const {
    std::lock_guard lock(mutex_);
    return storeFile_;
}

void EventAnalyzer::PostNotice(int code, const std::string& message) {
    std::shared_ptr<AndroidProxy> listener;
    std::shared_ptr<platform::Dispatcher> dispatcher;
    {
        std::lock_guard lock(mutex_);
        listener = listener_;
        // Empty once the player's dispatcher is gone; the notice is then dropped.
        dispatcher = dispatcher_.lock();
    }
    if (!listener || !dispatcher)
        return;
    OrderedJson payload = OrderedJson::object();
    payload["code"] = code;
    payload["message"] = message;
    // The lambda holds the listener itself, so a later RegisterNotification doesn't take it away
    // from a notice already posted.
    dispatcher->Post([this, listener, text = payload.dump()] {
        // An exception from the listener ends here as a warning and doesn't reach the dispatcher.
        try {
            platform::android::InvokeChecked(*listener, "Post",
                                             {AndroidValue(kInitCompleteNotification), AndroidValue(text)});
        } catch (const std::exception& e) {
            Warn(std::string("the listener failed: ") + e.what());
        }
    });
}

// The worker's whole life: one recovery pass over the store, then turns until stop_ is set.
// Batches are sent from this thread alone, so two uploads never overlap.
void EventAnalyzer::Run() {
    std::int64_t now = 0;
    {
        std::lock_guard lock(mutex_);
        now = clock_->RealtimeMs();
    }
    const auto utc = [this] {
        std::lock_guard lock(mutex_);
        return clock_->UtcNowMs();
    };
    // Runs before this worker's first claim. The cutoff is the current UTC time less the expiry
    // time, and the result counts the records given up as too old.
    const auto expired = store_.Recover(utc() - Constants::DEFAULT_DB_EXPIRE_TIME);
    {
        std::lock_guard lock(mutex_);
        stats_.expiredRecords += expired;
        ++stats_.startsRecovered;
    }
    if (expired > 0)
        Warn(std::to_string(expired) + " records older than 15 days were dropped");
    std::int64_t nextDue = 0;
    {
        std::lock_guard lock(mutex_);
        nextDue = now + intervalMs_;
    }
    while (true) {
        std::optional<std::pair<int, std::string>> notice;
        bool flush = false;
        bool sendNow = false;
        bool due = false;
        bool maySend = false;
        {
            std::unique_lock lock(mutex_);
            // Ends after one slice at the latest, so that the timer is checked against the
            // player's clock; a stop, notice, flush or immediate send ends it sooner.
            wake_.wait_for(lock, kPollSlice,
                           [this] { return stop_ || notice_ || flushRequested_ || sendNow_; });
            if (stop_)
                return;
            notice.swap(notice_);
            // Taken and cleared under the lock, so a request made during the upload below sets the
            // flag again and gets a turn of its own.
            flush = std::exchange(flushRequested_, false);
            sendNow = std::exchange(sendNow_, false);
            now = clock_->RealtimeMs();
            due = now >= nextDue;
            // Counted from now and not from the missed time, so a late loop sends once instead of
            // catching up: due at 10000, seen at 10050 with an interval of 5000, the next turn is
            // at 15050.
            if (due)
                nextDue = now + intervalMs_;
            // Before Initialize has succeeded, or in status 3, records are still collected but
            // stay in the store.
            maySend = initialized_ && status_ != 3;
        }
        if (notice)
            PostNotice(notice->first, notice->second);
        if (!maySend || !(flush || sendNow || due))
            continue;
        if (flush) {
            // Goes on while batches are accepted. An empty store, a stop or a batch that isn't
            // accepted ends the flush, so a server that refuses isn't asked again in the same
            // turn.
            while (SendBatch()) {
            }
        } else {
            SendBatch();
        }
    }
}

// Sends one batch and waits for the answer. True means a 2xx status; false covers a stop, an empty
// store and every other result. Each claimed record is then either deleted or released, depending
// on the answer.
bool EventAnalyzer::SendBatch() {
    std::string keyId, secret, url;
    int limit = 20;
    std::chrono::milliseconds timeout{30000};
    platform::HttpCancellation cancel;
    std::int64_t timestamp = 0;
    {
        std::lock_guard lock(mutex_);
        if (stop_)
            return false;
        keyId = keyId_;
        secret = secret_;
        url = endPoint_ + Constants::VALUE_API_URL;
        limit = limit_;
        timeout = connectionTimeout_;
        // Set under the same lock as the stop_ test: a Shutdown that comes first is seen by that
        // test, and one that comes later finds this upload's cancellation here.
        upload_ = cancel;
        timestamp = clock_->UtcNowMs();
    }
    auto records = store_.Claim(limit);
    if (records.empty())
        return false;
    std::vector<std::int64_t> ids;
    // Each record is already JSON text, so the batch is joined as text without parsing: {"a":1}
    // and {"b":2} give {"messages":[{"a":1},{"b":2}]}.
    std::string body = "{\"messages\":[";
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i)
            body += ',';
        body += records[i].data;
        ids.push_back(records[i].id);
    }
    body += "]}";
    const auto nonce = Quorvel::Analytics::DrawRequestNonce();
    const auto ts = std::to_string(timestamp);
    platform::HttpRequest request;
    request.method = Constants::VALUE_METHOD;
    request.url = url;
    // Built before the body is moved away, because the signature covers its exact bytes. The nonce
    // and timestamp must be the same strings in the headers and in the signature.
    request.headers = {{"Content-Type", "application/json"},
                       {"X-AccessKeyID", keyId},
                       {"X-Timestamp", ts},
                       {"X-Nonce", nonce},
                       {"X-Signature", CollectSignature(secret, keyId, nonce, ts, body)}};
    request.body = std::move(body);
    request.timeout = timeout;
    // Shared with the callback, so the promise outlives set_value even when this thread wakes and
    // returns before that call has finished.
    auto answered = std::make_shared<std::promise<platform::HttpResponse>>();
    auto answer = answered->get_future();
    http_->SendAsync(
        std::move(request),
        [answered](platform::HttpResponse r) { answered->set_value(std::move(r)); }, cancel);
    const auto response = answer.get();
    const bool ok = response.HasResponse() && response.statusCode >= 200 && response.statusCode < 300;
    if (ok) {
        store_.Delete(ids);
        std::lock_guard lock(mutex_);
        ++stats_.sentBatches;
        stats_.sentRecords += static_cast<std::int64_t>(ids.size());
    } else if (!response.HasResponse() || Retryable(response.statusCode)) {
        // No answer or a passing refusal: the records go back to the store for a later claim.
        store_.Release(ids);
        {
            std::lock_guard lock(mutex_);
            ++stats_.refusedBatches;
        }
        Warn(response.HasResponse()
                 ? "upload refused with " + std::to_string(response.statusCode) +
                       ", the records wait for the next turn"
                 : std::string("upload failed (") + platform::ToString(response.error) +
                       "), the records wait for the next turn");
    } else {
        // The refusal would repeat for the same records, so they are removed and counted as
        // dropped; kept, they could block those behind them.
        store_.Delete(ids);
        std::int64_t dropped = 0;
        {
            std::lock_guard lock(mutex_);
            stats_.droppedRecords += static_cast<std::int64_t>(ids.size());
            dropped = stats_.droppedRecords;
        }
        Warn("upload answered " + std::to_string(response.statusCode) + ": " +
             std::to_string(ids.size()) + " records dropped (" + std::to_string(dropped) +
             " in all)");
    }
    Debug("batch of " + std::to_string(ids.size()) + " records: " +
          (response.HasResponse() ? std::to_string(response.statusCode) : "no answer"));
    return ok;
}

namespace {

// Holds no state: every object forwards to the one EventAnalyzer, so getInstance and the
// constructor lead to the same settings and store. The object argument that some methods take
// first is accepted and ignored.
class ZeltoBridgeObject final : public AndroidInstance {
public:
    ZeltoBridgeObject() : AndroidInstance(kZeltoBridgeClass) {
        auto& a = EventAnalyzer::Instance();
        On("initialize", [&a](std::shared_ptr<AndroidInstance>, const std::string& id,
                              const std::string& secret, const std::string& endPoint,
                              std::int64_t elapsed) -> std::int32_t {
            return a.Initialize(id, secret, endPoint, elapsed);
        });
        On("setSDKStatus", [&a](std::int32_t v) { a.SetStatus(v); });
        On("setSDKSendType", [&a](std::int32_t v) { a.SetSendType(v); });
        On("setUserId", [&a](const std::string& v) { a.SetUserId(v); });
        On("setAccountId", [&a](const std::string& v) { a.SetAccountId(v); });
        On("setDeviceId",
           [&a](std::shared_ptr<AndroidInstance>, const std::string& v) { a.SetDeviceId(v); });
        On("getDeviceId", [&a](std::shared_ptr<AndroidInstance>) { return a.GetDeviceId(); });
        On("reportEvent", [&a](const std::string& name, const std::string& json) {
            a.ReportEvent(name, json);
        });
        On("reportCustom", [&a](std::int32_t type, std::int32_t operate, const std::string& json) {
            a.ReportCustom(type, operate, json);
        });
        On("setReportInterval", [&a](std::int32_t v) { a.SetReportInterval(v); });
        On("setReportLimit", [&a](std::int32_t v) { a.SetReportLimit(v); });
        On("flush", [&a] { a.Flush(); });
        On("setOAIDCerInfo", [&a](const std::string& v) { a.SetOaidCertInfo(v); });
        On("setOAIDCerAssetName", [&a](const std::string& v) { a.SetOaidCertAssetName(v); });
        On("enableDebug", [&a] { a.EnableDebug(); });
        // Answers with an empty string whatever the argument.
        On("getUniqueIdentify", [](std::int32_t) { return std::string(); });
    }
};

}  // namespace

void RegisterEventAnalyzer() {
    auto& analyzer = EventAnalyzer::Instance();
    // Needs a current player and starts the worker at once. Calling this again after a restart
    // moves the analyzer to the new player.
    analyzer.Attach(platform::Player::Current());
    auto instance = std::make_shared<ZeltoBridgeObject>();
    auto statics = std::make_shared<platform::android::AndroidStatics>(kZeltoBridgeClass);
    // The lambda owns the object, so each getInstance call returns the same one for as long as the
    // statics live.
    statics->On("getInstance", [instance] { return std::shared_ptr<AndroidInstance>(instance); });
    statics->On("registerNotification", [&analyzer](std::shared_ptr<AndroidProxy> listener) {
        analyzer.RegisterNotification(std::move(listener));
    });
    statics->On("setPresetData", [&analyzer](const std::string& json) { analyzer.SetPresetData(json); });
    statics->On("setSdkVersion", [&analyzer](const std::string& v) { analyzer.SetSdkVersion(v); });
    statics->On("setChannel", [&analyzer](const std::string& v) { analyzer.SetChannel(v); });
    // Accepted without effect; record times come from the player's clock.
    statics->On("initNtpServer", [] {});
    platform::android::AndroidClassDefinition definition;
    definition.construct = [](const platform::android::AndroidArgs& args) {
        if (!args.empty()) {
            throw platform::android::AndroidException(platform::android::java::kNoSuchMethod,
                                                      "ZeltoBridge takes no constructor arguments");
        }
        return std::shared_ptr<AndroidInstance>(std::make_shared<ZeltoBridgeObject>());
    };
    definition.statics = std::move(statics);
    platform::android::AndroidClassRegistry::Instance().Register(kZeltoBridgeClass,
                                                                 std::move(definition));
}

}  // namespace host::android::event_analyzer
