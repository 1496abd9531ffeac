/*
 * Turns launch events into HTTP POSTs, with the stored queue as the record of what still has to go
 * out. Report counts an event against its daily limit, queues it and sends it alone; FlushQueue
 * sorts the queue by env and sends each group through SendBatch. Both paths end in PostJson, whose
 * result decides: Success and Drop remove events by id, Retry leaves them for a later flush. The
 * id set in LiveSend links the paths, so that a flush passes over an event whose own send is still
 * running.
 */
#include "launcher/LaunchTraceReporter.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <utility>

#include "launcher/AppConfig.h"
#include "launcher/LaunchTraceStorage.h"
#include "platform/engine/Awaitables.h"
#include "platform/engine/Player.h"
#include "platform/net/WebRequest.h"

namespace Quorvel::Launcher {

using SendResult = LaunchTraceReporter::SendResult;

namespace {

platform::EngineLog& Log() {
    return platform::Player::Current().Log();
}

std::string Kind(const LaunchTraceEvent& item) {
    return item.type + "/" + item.stage;
}

// "yyyyMMdd" of a UTC Unix time in ms.
std::string UtcDate(std::int64_t ms) {
    using namespace std::chrono;
    // floor rounds towards the earlier day, also before 1970: 86400000 gives 19700102 and -1 gives
    // 19691231.
    const year_month_day date{floor<days>(sys_time<milliseconds>(milliseconds(ms)))};
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

// The whole text as a decimal int, else 0.
int ParseCount(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text: "2" gives 2, while "2x", an empty text and a number too
    // large for int give 0.
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// The env goes into the URL lookup and the id is the handle by which the event is taken out of the
// queue, so both must be there before a send.
bool IsSendable(const LaunchTraceEvent& item) {
    return LaunchTraceReporter::IsValidEnv(item.env) && !item.event_id.empty();
}

// Marks a live report's event as on its way for the life of its send.
class LiveSend {
public:
    explicit LiveSend(std::string id) : id_(std::move(id)) { Ids().insert(id_); }
    ~LiveSend() { Ids().erase(id_); }
    // No copies: the destructor of a copy would take the id out while the send still runs.
    LiveSend(const LiveSend&) = delete;
    LiveSend& operator=(const LiveSend&) = delete;

    static bool IsOnItsWay(const std::string& id) { return Ids().contains(id); }

private:
    // Main thread.
    static std::set<std::string>& Ids() {
        static std::set<std::string> ids;
        return ids;
    }
    std::string id_;
};

SendResult OutcomeOfCode(long code) {
    // 404 gives Drop; 500 or a code of 0 gives Retry. PostJson asks only after a result other than
    // Success.
    return code >= 400 && code < 500 ? SendResult::Drop : SendResult::Retry;
}

// POSTs a JSON body and waits for the answer, polled once per frame.
platform::Task<SendResult> PostJson(std::string url, std::string body, std::string successLine,
                                    std::string failurePrefix) {
    auto request = std::make_unique<platform::WebRequest>(std::move(url), "POST");
    request->SetUploadBody(std::move(body));
    request->SetRequestHeader("Content-Type", "application/json");
    request->SetTimeoutSeconds(AppConfig::LaunchTraceRequestTimeoutSeconds);
    request->SendWebRequest();
    // The coroutine frame owns request across the wait, so the bare pointer in the lambda stays
    // valid until the wait is over.
    const platform::WebRequest* pending = request.get();
    co_await platform::WaitUntil([pending] { return pending->IsDone(); });

    if (request->Result() == platform::WebRequestResult::Success) {
        Log().Log(successLine);
        co_return SendResult::Success;
    }
    Log().Warning(failurePrefix + request->Error());
    co_return OutcomeOfCode(request->ResponseCode());
}

}  // namespace

platform::Task<void> LaunchTraceReporter::Report(LaunchTraceEvent item) {
    // CanReport also counts the event, so ask once per event; a report that is queued or dropped
    // below has used up its place too.
    if (!CanReport(item)) {
        Log().Log("[LaunchTrace] Report skipped by limit: " + Kind(item));
        co_return;
    }
    if (AppConfig::LaunchTraceReportBaseUrl().empty()) {
        Log().Log("[LaunchTrace] Report queued url empty: " + Kind(item));
        LaunchTraceStorage::AddQueue(std::move(item));
        co_return;
    }
    Log().Log("[LaunchTrace] Report send: " + Kind(item));
    if (!IsSendable(item)) {
        co_return;  // dropped without a request
    }
    // Persist first: the event waits in the queue until the server accepted
    // or refused it, so an exit or a kill while it is on its way loses nothing.
    LaunchTraceStorage::AddQueue(item);
    // Taken before item is moved into Send, as its texts cannot be relied on afterwards.
    const std::string id = item.event_id;
    const std::string kind = Kind(item);
    SendResult result = SendResult::Retry;
    {
        // The scope ends the mark even when Send throws; RemoveQueued is then not reached, so the
        // event stays queued for a later flush.
        const LiveSend live(id);
        result = co_await Send(std::move(item));
    }
    if (result == SendResult::Retry) {
        Log().Log("[LaunchTrace] Report queued send failed: " + kind);
    } else {
        LaunchTraceStorage::RemoveQueued({id});
    }
}

platform::Task<void> LaunchTraceReporter::FlushQueue(std::string env) {
    if (AppConfig::LaunchTraceReportBaseUrl().empty()) {
        co_return;
    }
    const LaunchTraceQueue queue = LaunchTraceStorage::ReadQueue();
    if (queue.events.empty()) {
        co_return;
    }

    // Events that cannot be sent leave the stored queue now; the others stay
    // in it, their env normalised, until the server accepted or refused their
    // batch. A live report still on its way is left to its own send.
    LaunchTraceQueue kept;
    std::vector<LaunchTraceEvent> dev, review, prod;
    for (LaunchTraceEvent item : queue.events) {
        if (LiveSend::IsOnItsWay(item.event_id)) {
            kept.events.push_back(std::move(item));
            continue;
        }
        // With env "dev", a stored "trial" becomes "review" and an unknown text becomes "dev". If
        // env is itself unknown, such an event stays unsendable and is left out of kept.
        item.env = NormalizeEnv(item.env, env);
        if (!IsSendable(item)) {
            continue;
        }
        kept.events.push_back(item);
        // IsSendable has let through only the three valid names, so the last case is prod.
        auto& group = item.env == "dev" ? dev : item.env == "review" ? review : prod;
        group.push_back(std::move(item));
    }
    // Done before the first co_await: no other main-thread code runs between the read and this
    // write, so no newly queued event is overwritten.
    if (kept != queue) {
        LaunchTraceStorage::WriteQueue(std::move(kept));
    }

    co_await FlushGroup("dev", std::move(dev));
    co_await FlushGroup("review", std::move(review));
    co_await FlushGroup("prod", std::move(prod));
}

bool LaunchTraceReporter::IsValidEnv(std::string_view env) {
    return env == "dev" || env == "review" || env == "prod";
}

std::string LaunchTraceReporter::NormalizeEnv(std::string_view value, std::string_view fallback) {
    if (IsValidEnv(value)) {
        return std::string(value);
    }
    if (value == "develop") {
        return "dev";
    }
    if (value == "trial") {
        return "review";
    }
    if (value == "release") {
        return "prod";
    }
    return std::string(fallback);
}

platform::Task<SendResult> LaunchTraceReporter::Send(LaunchTraceEvent item) {
    if (!IsSendable(item)) {
        co_return SendResult::Drop;
    }
    co_return co_await PostJson(AppConfig::GetLaunchTraceReportUrl(item.env), ToJsonText(item),
                                "[LaunchTrace] Report success: " + Kind(item),
                                "[LaunchTrace] Report failed: ");
}

platform::Task<SendResult> LaunchTraceReporter::SendBatch(std::string env,
                                                          std::vector<LaunchTraceEvent> items) {
    if (!IsValidEnv(env) || items.empty()) {
        co_return SendResult::Drop;
    }
    LaunchTraceBatchRequest batch;
    for (LaunchTraceEvent& item : items) {
        item.env = env;
        batch.items.push_back(std::move(item));
    }
    const std::size_t count = batch.items.size();
    co_return co_await PostJson(AppConfig::GetLaunchTraceBatchUrl(env), ToJsonText(batch),
                                "[LaunchTrace] Report batch success: " + std::to_string(count),
                                "[LaunchTrace] Report batch failed: ");
}

platform::Task<void> LaunchTraceReporter::FlushGroup(std::string env,
                                                     std::vector<LaunchTraceEvent> items) {
    // Collected before items is moved away. Removal goes by id, not by writing back an older copy
    // of the queue, so events added during the request stay.
    std::set<std::string> ids;
    for (const LaunchTraceEvent& item : items) {
        ids.insert(item.event_id);
    }
    const SendResult result = co_await SendBatch(std::move(env), std::move(items));
    // An empty group yields Drop with no ids, and needs no queue access.
    if (result != SendResult::Retry && !ids.empty()) {
        LaunchTraceStorage::RemoveQueued(ids);
    }
}

bool LaunchTraceReporter::CanReport(const LaunchTraceEvent& item) {
    const std::string date = UtcDate(LaunchTraceStorage::NowMs());
    const std::string key = "launch_trace_limit_" + item.install_id + "_" + item.app_ver + "_" +
                            item.stage + "_" + item.type;
    const std::string stored = platform::Player::Current().Prefs().GetString(key);

    int count = 0;
    const std::size_t bar = stored.find('|');
    // Expects a date, one bar and a count. With 19700102|2 stored on that day, count is 2, the
    // event passes and 19700102|3 is saved; the next one is refused. Another date, no bar or a
    // second bar counts as 0, so a new day needs no cleanup.
    if (bar != std::string::npos && stored.find('|', bar + 1) == std::string::npos &&
        std::string_view(stored).substr(0, bar) == date) {
        count = ParseCount(std::string_view(stored).substr(bar + 1));
    }
    if (count >= MaxReportPerDay) {
        return false;
    }
    LaunchTraceStorage::SaveValue(key, date + "|" + std::to_string(count + 1));
    return true;
}

}  // namespace Quorvel::Launcher
