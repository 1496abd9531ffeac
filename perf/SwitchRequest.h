#pragma once
// The switch managers' requests and replies: the worker's request, the web
// player's request, the reply's use and the closing of listed switches.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "perf/SwitchManager.h"
#include "platform/engine/Clock.h"
#include "platform/net/HttpClient.h"

namespace platform {
class EngineLog;
class WebRequest;
}  // namespace platform

namespace Quorvel::Perf {

namespace detail {

// The text of a reply field: a string's content, "" for null, else its JSON text.
// A 32-bit or 64-bit integer from text: white space around, a leading sign.
std::optional<std::int32_t> ParseInt32(std::string_view text);
std::optional<std::int64_t> ParseInt64(std::string_view text);

// Applies a switch reply (a JSON object): "feature" into shared's list,
// "device_level", "device_high_frame_rate_status" and "time" into the device
// layer and the server time (localSeconds: now, for the offset). False when
// it is not a JSON object; throws for a missing field (the fields before it
// stay applied).
bool SerializeConfig(const std::string& info, SwitchManager::Shared& shared,
                     std::int64_t localSeconds, platform::EngineLog& log);

// Closes the rows listed in `openFeature` (ids above 3; other pieces ignored).
void CloseListed(std::vector<SwitchManager::FuncData>& table, const std::string& openFeature);

struct WorkerRequest {
    std::string url;
    std::string token;
    std::int64_t delayMs = 500;
    std::int64_t timeoutMs = 3000;
    platform::EngineLog* log = nullptr;
    const platform::IClock* clock = nullptr;
    // Applies a 200 reply's body; false refuses it. May throw.
    std::function<bool(const std::string& body)> apply;
};

// Queues the request on the analyzer's workers (main thread).
void StartWorkerRequest(const std::shared_ptr<SwitchManager::Shared>& shared,
                        WorkerRequest request);

// The web player's request: an engine web request made and polled on the
// main thread ("GetUrlFeatureOpen: {0}" and a start line logged).
std::unique_ptr<platform::WebRequest> StartWebRequest(SwitchManager::Shared& shared,
                                                      const std::string& url,
                                                      std::int64_t timeoutMs);
// Once the request is done: applies a success's body (`apply`), sets the
// state, logs failures and drops the request.
void PollWebRequest(std::unique_ptr<platform::WebRequest>& request, const std::string& url,
                    SwitchManager::Shared& shared, platform::EngineLog& log,
                    const std::function<bool(const std::string&)>& apply);

}  // namespace detail
}  // namespace Quorvel::Perf
