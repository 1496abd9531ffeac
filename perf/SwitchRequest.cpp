/*
 * Fetches the switch reply over HTTP by one of two routes and reads its content into settings.
 * StartWorkerRequest runs the whole exchange as one pool job, while StartWebRequest begins an
 * engine request that PollWebRequest must then be called on until it is done. Both routes hand the
 * body to an apply callback and report through the same atomic upLoadState: GettIng at the start,
 * then Success or Error. SerializeConfig and CloseListed work on the reply's text, and both read
 * numbers through a parser that returns nothing for bad input instead of throwing.
 */
#include "perf/SwitchRequest.h"

#include <charconv>
#include <stdexcept>

#include "perf/PerfAnalyzerTimeData.h"
#include "perf/PerfAnalyzerToken.h"
#include "perf/PerfAnalyzerWorkers.h"
#include "perf/capture/device/DeviceInfoManager.h"
#include "platform/base/Format.h"
#include "platform/base/Json.h"
#include "platform/base/Text.h"
#include "platform/engine/Log.h"
#include "platform/engine/Player.h"
#include "platform/net/WebRequest.h"

namespace Quorvel::Perf::detail {
namespace {

using UrlState = SwitchManager::UrlState;

// The whole trimmed text must be one number: " +7 " gives 7, while "12ms", an empty text and a
// value too large for T give nullopt.
template <class T>
std::optional<T> ParseInt(std::string_view text) {
    std::string t = platform::TrimAscii(text);
    std::string_view v = t;
    // from_chars accepts a minus but no plus, so the plus is dropped by hand. The second sign
    // check stops "+-5" from passing as -5.
    if (!v.empty() && v.front() == '+') {
        v.remove_prefix(1);
        if (!v.empty() && (v.front() == '-' || v.front() == '+'))
            return std::nullopt;
    }
    if (v.empty())
        return std::nullopt;
    T value{};
    const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    // ec catches text without digits and overflow; the pointer check catches trailing characters,
    // which from_chars alone would accept.
    if (ec != std::errc() || ptr != v.data() + v.size())
        return std::nullopt;
    return value;
}

// Lets callers treat 3 and "3" alike, since both come out as the text 3. Null becomes empty text,
// which the integer parsers reject.
std::string FieldText(const platform::Json& value) {
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_null())
        return "";
    return value.dump();
}

// The result refers into object, so it is valid only while the parsed document lives. A key that
// is present with a null value does not throw.
const platform::Json& Field(const platform::Json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end())
        throw std::runtime_error(std::string("The given key '") + name +
                                 "' was not present in the dictionary.");
    return *it;
}

}  // namespace

std::optional<std::int32_t> ParseInt32(std::string_view text) {
    return ParseInt<std::int32_t>(text);
}

std::optional<std::int64_t> ParseInt64(std::string_view text) {
    return ParseInt<std::int64_t>(text);
}

bool SerializeConfig(const std::string& info, SwitchManager::Shared& shared,
                     std::int64_t localSeconds, platform::EngineLog& log) {
    log.Log("SerializeConfig: " + info);
    const auto json = platform::TryParseJson<platform::Json>(info);
    if (!json || !json->is_object())
        return false;
    shared.getFeatureInfo = FieldText(Field(*json, "feature"));
    // A value that is present but not an integer leaves the earlier setting alone and does not
    // fail the reply; the same holds for the status and the time below.
    if (auto level = ParseInt32(FieldText(Field(*json, "device_level"))))
        DeviceInfoManager::SetConfigDeviceLevel(*level);
    // This field may be absent, so it is looked up with find; going through Field would throw and
    // the time after it would not be applied.
    if (auto it = json->find("device_high_frame_rate_status"); it != json->end()) {
        if (auto status = ParseInt32(FieldText(*it)))
            DeviceInfoManager::SetConfigDeviceHighFrame(*status);
    }
    if (auto time = ParseInt64(FieldText(Field(*json, "time"))))
        PerfAnalyzerTimeData::SetConfigServerTimeAt(*time, localSeconds);
    return true;
}

// With "2,5,,x,7" the rows 5 and 7 get "0": 2 is not above 3, the empty piece is skipped and x is
// not a number.
void CloseListed(std::vector<SwitchManager::FuncData>& table, const std::string& openFeature) {
    std::size_t start = 0;
    // The bound is inclusive because start may equal the size after a trailing comma. The last
    // piece sets start to size + 1, which ends the loop: for "5,7" start goes 0, 2, 4.
    while (start <= openFeature.size()) {
        auto end = openFeature.find(',', start);
        if (end == std::string::npos)
            end = openFeature.size();
        const auto piece = std::string_view(openFeature).substr(start, end - start);
        start = end + 1;
        if (piece.empty())
            continue;
        const auto id = ParseInt32(piece);
        if (!id || *id <= 3)
            continue;
        for (auto& row : table) {
            if (row.id == *id) {
                row.value = "0";
                // Only the first row with a given id is closed.
                break;
            }
        }
    }
}

// The job holds its own reference to shared, so the state it writes stays valid if the caller lets
// go. request.log is dereferenced unconditionally and must outlive the job.
void StartWorkerRequest(const std::shared_ptr<SwitchManager::Shared>& shared,
                        WorkerRequest request) {
    auto workers = PerfAnalyzerWorkers::Get();
    // Set before Submit: a job that finished quickly would otherwise have its final state
    // overwritten with GettIng.
    shared->upLoadState.store(UrlState::GettIng, std::memory_order_release);
    platform::ThreadPool* pool = &workers->Pool();  // joined before it goes
    auto http = workers->Http();
    const bool queued = pool->Submit([shared, pool, http, request = std::move(request)] {
        auto& log = *request.log;
        const auto fail = [&] {
            shared->upLoadState.store(UrlState::Error, std::memory_order_release);
        };
        // The cancel flag is read after the delay, so a cancel made during the wait ends the job
        // before any request is sent.
        if (!pool->Sleep(std::chrono::milliseconds(request.delayMs)) || shared->cancelled) {
            fail();
            return;
        }
        log.Log("GetUrlFeatureOpen:" + request.url);
        platform::HttpRequest req;
        req.method = "GET";
        req.url = request.url;
        req.timeout = std::chrono::milliseconds(request.timeoutMs);
        req.headers.emplace_back("Authorization", request.token);
        const auto response =
            PerfAnalyzerWorkers::Exchange(*pool, *http, std::move(req), shared->cancel);
        // A cancel during the exchange must keep a reply that still arrived from being applied.
        if (shared->cancelled) {
            fail();
            return;
        }
        // Turns a missing response and an exception from apply into the Error state, so the state
        // does not stay at GettIng.
        try {
            if (!response.HasResponse()) {
                throw std::runtime_error(response.errorMessage.empty()
                                             ? platform::ToString(response.error)
                                             : response.errorMessage);
            }
            if (response.statusCode != 200) {
                fail();
                log.Error(
                    platform::Format("[Perfanalyzer] GetFeatureOpen Error {0} - StateCode {1}",
                                     request.url, response.statusCode));
                return;
            }
            // The release store comes after apply, so a thread that reads Success with acquire
            // also sees what apply wrote.
            if (request.apply(response.body))
                shared->upLoadState.store(UrlState::Success, std::memory_order_release);
            else
                fail();
        } catch (const std::exception& e) {
            fail();
            log.Error("[PerfAnalyzer] GetFeatureOpen Error :" + request.url + " -- " + e.what());
        }
    });
    // A refused job never runs and cannot report, so the Error state has to be set here.
    if (!queued)
        shared->upLoadState.store(UrlState::Error, std::memory_order_release);
}

// The caller owns the returned request and has to keep it for PollWebRequest, which is what moves
// the state on from GettIng.
std::unique_ptr<platform::WebRequest> StartWebRequest(SwitchManager::Shared& shared,
                                                      const std::string& url,
                                                      std::int64_t timeoutMs) {
    auto& log = platform::Player::Current().Log();
    log.Log(platform::Format("GetUrlFeatureOpen: {0}", url));
    shared.upLoadState.store(UrlState::GettIng, std::memory_order_release);
    auto request = platform::WebRequest::Get(url);
    // Rounds up to whole seconds: 3000 ms gives 3, 3001 gives 4 and 500 gives 1. Plain division
    // would turn 500 into 0.
    request->SetTimeoutSeconds(static_cast<int>((timeoutMs + 999) / 1000));
    request->SetRequestHeader("Authorization", PerfAnalyzerToken::GetToken());
    log.Log("[Perfanalyzer] GetFeatureOpen Start: " + url);
    request->SendWebRequest();
    return request;
}

// Can be called every frame: it returns at once while the request is empty or still running, and a
// finished request is handled a single time.
void PollWebRequest(std::unique_ptr<platform::WebRequest>& request, const std::string& url,
                    SwitchManager::Shared& shared, platform::EngineLog& log,
                    const std::function<bool(const std::string&)>& apply) {
    if (!request || !request->IsDone())
        return;
    const auto fail = [&] { shared.upLoadState.store(UrlState::Error, std::memory_order_release); };
    switch (request->Result()) {
        case platform::WebRequestResult::Success:
            // An exception leaving this function would skip the reset at the end, and the next
            // poll would apply the same body again.
            try {
                if (apply(request->DownloadedBytes())) {
                    log.Log("CheckRequestState Success");
                    shared.upLoadState.store(UrlState::Success, std::memory_order_release);
                } else {
                    fail();
                }
            } catch (const std::exception& e) {
                fail();
                log.Error("[PerfAnalyzer] GetFeatureOpen Error :" + url + " -- " + e.what());
            }
            break;
        case platform::WebRequestResult::ProtocolError:
            fail();
            log.Error("[Perfanalyzer] GetFeatureOpen Error " + url + " -" +
                      platform::Format(" StateCode {0} ", request->ResponseCode()));
            break;
        // The remaining results are reported with the request's own error text instead of a status
        // code.
        default:
            fail();
            log.Error("[PerfAnalyzer] GetFeatureOpen Error: " + url + " -- " + request->Error());
            break;
    }
    // Emptying the caller's pointer makes later polls stop at the first check.
    request.reset();
}

}  // namespace Quorvel::Perf::detail
