#pragma once
// The engine's web request: one HTTP exchange run by libcurl on the network
// thread all web requests of the process share (a local file is read there
// too). The owner (main thread) starts it and polls IsDone() once per
// frame; results are read only after IsDone() is true.
//
// Rules: TLS verification on; http and https only (plus local files, see
// below); redirects are never followed; the response is capped at
// MaxResponseBytes. A 2xx is Success; any other status is ProtocolError with
// ResponseCode() kept. No response at all is ConnectionError (code 0).
// A URL that is a "file://" URL or an absolute path reads that local file
// (the product reads read-only assets this way): Success with code 200, or
// ConnectionError "Cannot read file".
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

enum class WebRequestResult {
    InProgress,
    Success,
    ConnectionError,
    ProtocolError,
    DataProcessingError
};
const char* ToString(WebRequestResult r);  // "InProgress", "Success", ...

using HeaderList = std::vector<std::pair<std::string, std::string>>;

class WebRequest {
public:
    static constexpr std::size_t MaxResponseBytes = 64u * 1024u * 1024u;

    WebRequest(std::string url, std::string method);
    ~WebRequest();  // aborts a running exchange and waits for its end
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    static std::unique_ptr<WebRequest> Get(std::string url);
    static std::unique_ptr<WebRequest> Post(std::string url, std::string body,
                                            std::string contentType);

    // Set before SendWebRequest.
    // Replaces a same-named header in its place; throws std::invalid_argument
    // for a name that is not an HTTP token or a value with CR, LF or NUL.
    void SetRequestHeader(const std::string& name, const std::string& value);
    void SetUploadBody(std::string bytes, std::string contentType = "");
    void SetTimeoutSeconds(int seconds);  // 0 = no limit
    // Lowers (or raises) the response cap for this request.
    void SetMaxResponseBytes(std::size_t bytes);

    // Starts the exchange on the network thread. Call once: a second call, and
    // any setter once started, throws std::logic_error.
    void SendWebRequest();
    void Abort();  // ends a running exchange as ConnectionError "Request aborted"

    bool IsDone() const;  // any thread
    WebRequestResult Result() const;
    long ResponseCode() const;
    std::string Error() const;
    const std::string& DownloadedBytes() const;                    // valid once IsDone()
    const HeaderList& ResponseHeaders() const;                     // in received order
    std::string GetResponseHeader(const std::string& name) const;  // case-insensitive

    const std::string& Url() const { return url_; }
    const std::string& Method() const { return method_; }
    const HeaderList& RequestHeaders() const { return headers_; }
    int TimeoutSeconds() const { return timeoutSeconds_; }

    struct State;  // the exchange's results and flags, shared with the network thread

private:

    std::string url_;
    std::string method_;
    HeaderList headers_;
    std::string body_;
    bool hasBody_ = false;
    int timeoutSeconds_ = 0;
    std::size_t maxResponseBytes_ = MaxResponseBytes;
    bool started_ = false;
    std::shared_ptr<State> state_;
};

}  // namespace platform
