#pragma once
// Linux implementation of com.quorvel.sdk.bridge.base.engine.HttpManager4Engine:
// the Android side's HTTP service. Every object forwards to the process-wide
// HttpService.
//   SendRequest(envelope, callback): the envelope is the JSON text
//     {"url", "method", "timeout" (seconds, a number), "headers" (object of
//     strings, optional), "body" (string, optional)}. Returns at once; the
//     callback (a kEngineCallBackInterface proxy) is answered exactly once,
//     on the main thread when a frame drains the dispatcher:
//       InvokeSuccessHandler(json) for every HTTP response whatever its
//         status: {"statusCode": n, "headers": "<compact JSON text of an
//         object>", "body": "<text>"}. Header names as received; a name that
//         comes again (in any letter case) has its values joined with ", "
//         under its first spelling. Header values and the body are text:
//         bytes that are not UTF-8 become U+FFFD.
//       InvokeFailureHandler(code, message) when no response was obtained,
//         with one of the codes below.
// Rules: http and https only, TLS verified, no redirects (a 3xx is a
// response), response capped, the envelope's "timeout" is the whole
// exchange's limit (missing or 0: 15 s). Any thread.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/android/AndroidInvocable.h"
#include "platform/engine/Cancellation.h"
#include "platform/net/HttpClient.h"

namespace platform {
class Dispatcher;
class EngineLog;
class Player;
}  // namespace platform

namespace platform::android {
class AndroidClassRegistry;
}

namespace host::android {

// Codes of InvokeFailureHandler. Stable: the SDK passes them on to its callers.
namespace http_failure {
inline constexpr int kBadEnvelope = -1;        // not the JSON above, or a malformed header/method
inline constexpr int kUnsupportedScheme = -2;  // not http or https
inline constexpr int kConnectFailed = -3;      // refused or unreachable
inline constexpr int kDns = -4;                // host name not resolved
inline constexpr int kTls = -5;                // TLS handshake or certificate check failed
inline constexpr int kTimedOut = -6;           // the envelope's "timeout" passed
inline constexpr int kResponseTooLarge = -7;   // over the response cap
inline constexpr int kShutDown = -8;           // the player shut down first
inline constexpr int kConnectionLost = -9;     // reset, closed early or a malformed reply
}  // namespace http_failure

// The state behind every HttpManager4Engine object: one HTTP client and the
// requests not answered yet. Thread-safe (one lock) unless noted.
class HttpService {
public:
    static constexpr double kDefaultTimeoutSeconds = 15.0;
    static constexpr double kMaxTimeoutSeconds = 86400.0;  // longer values are cut to this
    // SDK answers are small JSON texts; a larger response fails with
    // kResponseTooLarge before it costs memory.
    static constexpr std::size_t kDefaultMaxResponseBytes = 8u * 1024u * 1024u;

    static HttpService& Instance();

    // Main thread, at start-up: answers go through this player's dispatcher,
    // and its shutdown fails what is still pending (Shutdown) before the
    // dispatcher closes.
    void Attach(platform::Player& player);
    // Main thread: answers every pending request once with kShutDown (its
    // exchange is cancelled) and detaches from the player. Runs by itself
    // when the attached player shuts down; hosts may call it earlier.
    void Shutdown();

    // SendRequest. Throws AndroidException for a null callback, a proxy of
    // another interface, or when no player is attached (nothing could answer).
    void Send(const std::string& envelope,
              const std::shared_ptr<platform::android::AndroidProxy>& callback);

    void SetMaxResponseBytes(std::size_t bytes);  // default kDefaultMaxResponseBytes
    std::size_t MaxResponseBytes() const;
    std::size_t PendingCount() const;             // requests not answered yet

private:
    struct Answer;
    struct Pending {
        std::shared_ptr<platform::android::AndroidProxy> callback;
        platform::HttpCancellation cancel;
    };

    HttpService();
    // Network thread: turns the outcome into the answer and posts it.
    void OnResponse(std::uint64_t id, platform::HttpResponse response);
    void Post(std::uint64_t id, Answer answer);  // under mutex_
    // Main thread: the one answer of `id`, unless it was given already.
    void Deliver(std::uint64_t id, const Answer& answer);
    static void Invoke(platform::android::AndroidProxy& callback, const Answer& answer,
                       platform::EngineLog* log);

    mutable std::mutex mutex_;  // guards the fields up to shutdownHook_; any thread
    platform::Dispatcher* dispatcher_ = nullptr;  // null while detached
    platform::EngineLog* log_ = nullptr;
    platform::Player* player_ = nullptr;
    std::map<std::uint64_t, Pending> pending_;
    std::uint64_t nextId_ = 1;
    platform::CancellationRegistration shutdownHook_;  // main thread
    platform::HttpClient client_;  // last: destroyed (and its thread stopped) first
};

class HttpManager4Engine : public platform::android::AndroidInstance {
public:
    HttpManager4Engine();

    // Attaches HttpService to the current Player and registers the class.
    // Main thread (RegisterCoreClasses).
    static void Register(platform::android::AndroidClassRegistry& registry);
};

}  // namespace host::android
