#pragma once
// What the switch managers share: the table of named switches, the request
// (on an analyzer worker, or an engine web request polled per frame on the
// web player), the per-frame check that ends the manager's active life by
// calling exactly one of its two callbacks, and the queries.
//
// Threads: made, polled, queried and cleared on the main thread. The
// worker writes only into `Shared` (the reply's list, then upLoadState with
// release order; the main thread reads upLoadState with acquire order
// first), so a worker that finishes after Clear or a new manager touches
// nothing freed; Clear also cancels its exchange.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/HttpClient.h"

namespace platform {
class EngineLog;
class WebRequest;
}  // namespace platform

namespace Quorvel::Perf::detail {

class SwitchManager : public std::enable_shared_from_this<SwitchManager> {
public:
    struct FuncData {
        std::int32_t id = 0;
        std::string sign;
        std::string value;  // "1" open, "0" closed
    };
    enum class UrlState : std::int32_t { Wait = 0, GettIng = 1, Success = 2, Error = 3 };

    struct Shared {
        // Written last by the worker (release), read first by the main thread (acquire).
        std::atomic<UrlState> upLoadState{UrlState::Wait};
        std::string getFeatureInfo;          // written by the worker before upLoadState
        std::atomic<bool> cancelled{false};  // set by Clear on the main thread
        platform::HttpCancellation cancel;   // ends the exchange at Clear
    };

    virtual ~SwitchManager();
    SwitchManager(const SwitchManager&) = delete;
    SwitchManager& operator=(const SwitchManager&) = delete;

    // Drops the callbacks, a pending request, the per-frame check and the table.
    void Clear();
    UrlState State() const;
    const std::vector<FuncData>& Table() const { return funcDatas; }
    bool CheckOpen(std::string_view sign) const;  // true without such a row
    bool CheckOpen(std::int32_t id) const;        // true without such a row
    std::int32_t CheckValueInt(std::int32_t id) const;

    // Tests: the worker's wait before the request and the request's
    // time-out (nullopt: 500 ms and 3000 ms).
    static void SetTimingForTest(std::optional<std::int64_t> delayMs,
                                 std::optional<std::int64_t> timeoutMs);

protected:
    SwitchManager(std::function<void()> onStartFeature, std::function<void()> onQuit);
    // Registers the per-frame check and starts the request.
    void Begin(bool webPlayer);

    // The worker's URL and the web player's URL.
    virtual std::string WorkerUrl() const = 0;
    virtual std::string WebUrl() const = 0;
    // The table's rows, all open.
    virtual std::vector<FuncData> Rows() const = 0;
    // Applies a success's body; false refuses it; may throw (any thread).
    virtual std::function<bool(const std::string& body, Shared& shared, std::int64_t localSeconds,
                               platform::EngineLog& log)>
    Applier() const = 0;
    // The static manager pointer of the concrete class lets go of this one.
    virtual void Forget() = 0;

private:
    void OnUpdate();
    void CheckOpenFeature(const std::string& openFeature);

    std::vector<FuncData> funcDatas;
    std::function<void()> onStartFeature;
    std::function<void()> onQuit;
    std::shared_ptr<Shared> shared;
    std::unique_ptr<platform::WebRequest> request;
    std::string requestUrl;
};

}  // namespace Quorvel::Perf::detail
