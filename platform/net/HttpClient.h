#pragma once
// The general HTTP client (libcurl), usable from any thread. Exchanges run
// on the client's own network thread, many at once; each request's
// completion runs exactly once on that thread, never on the caller's, also
// for a request rejected before it is sent. The caller moves work to the
// thread it wants (e.g. through the engine's Dispatcher).
//
// At most 6 connections per host are open at once; further requests to
// that host wait for one to be free (the wait counts toward their time-out).
//
// Rules: http and https only; TLS verification on; redirects are never
// followed (a 3xx is a response); the response is capped. Every received
// HTTP response, whatever its status, is a response (error None); the other
// outcomes carry an HttpError and no response (status 0).
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Why no response was obtained. Stable values (they cross module borders).
enum class HttpError : int {
    None = 0,               // a response arrived
    InvalidRequest = 1,     // malformed URL, method or header
    UnsupportedScheme = 2,  // not http or https
    ConnectFailed = 3,      // refused or unreachable
    Dns = 4,                // host name not resolved
    Tls = 5,                // handshake or certificate verification failed
    TimedOut = 6,           // the client's or the request's time-out
    ResponseTooLarge = 7,   // over the client's cap
    Cancelled = 8,          // the request's cancellation, or the client went away
    ConnectionLost = 9,     // reset, closed early or a malformed reply
};
// "None", "InvalidRequest", "UnsupportedScheme", "ConnectFailed", "Dns",
// "Tls", "TimedOut", "ResponseTooLarge", "Cancelled", "ConnectionLost".
const char* ToString(HttpError e);

// A cancel flag shared by its copies; Cancel() from any thread ends the
// request it was sent with (Cancelled), at once when it is in flight.
// Cancelling after the completion changes nothing.
class HttpCancellation {
public:
    HttpCancellation();
    void Cancel();
    bool IsCancelled() const;

    // Client side: `wake` runs once when Cancel() is called (at once when it
    // already was) until the returned id is removed. Any thread.
    std::uint64_t OnCancel(std::function<void()> wake) const;
    void RemoveOnCancel(std::uint64_t id) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

struct HttpRequest {
    std::string method = "GET";  // sent as given (an HTTP token)
    std::string url;
    HeaderList headers;               // after the client's defaults; a same name replaces one
    std::optional<std::string> body;  // none: no request body
    // 0: the client's time-out; otherwise the shorter of the two applies.
    std::chrono::milliseconds timeout{0};
};

struct HttpResponse {
    HttpError error = HttpError::None;
    std::string errorMessage;  // libcurl's text for a failure, "" for a response
    long statusCode = 0;       // 0 when no response
    std::string reasonPhrase;  // "" for HTTP/2 or when none
    HeaderList headers;        // names as received, in received order, duplicates kept
    std::string body;

    bool HasResponse() const { return error == HttpError::None; }
    // The first value of `name` (case-insensitive), or nullopt.
    std::optional<std::string> Header(std::string_view name) const;
};

class HttpClient {
public:
    using Completion = std::function<void(HttpResponse)>;
    static constexpr std::chrono::milliseconds kDefaultTimeout{15000};
    static constexpr std::size_t kDefaultMaxResponseBytes = 64u * 1024u * 1024u;

    HttpClient();
    // Ends every exchange still running or queued as Cancelled (each
    // completion runs once), then stops the network thread. May be called
    // from a completion: the thread then winds down on its own.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Settings, any thread; they apply to requests sent afterwards.
    void SetTimeout(std::chrono::milliseconds timeout);  // 0: no limit
    std::chrono::milliseconds Timeout() const;
    void SetMaxResponseBytes(std::size_t bytes);
    std::size_t MaxResponseBytes() const;
    // Sent first with every request; replaces a same-named default in place.
    // Throws std::invalid_argument for a name that is not an HTTP token or a
    // value with CR, LF or NUL.
    void SetDefaultHeader(const std::string& name, const std::string& value);
    bool RemoveDefaultHeader(const std::string& name);
    HeaderList DefaultHeaders() const;

    // Queues the exchange and returns at once; `done` runs exactly once on
    // the network thread. `done` must not block for long (it holds up the
    // other exchanges); it may send further requests. An exception it
    // throws is dropped. Any thread.
    void SendAsync(HttpRequest request, Completion done, HttpCancellation cancel = {});

    // Requests queued or running (any thread; for tests and diagnostics).
    std::size_t InFlight() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace platform
