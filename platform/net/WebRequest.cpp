/*
 * Carries one request from its owner to a background worker and brings the results back through a
 * shared State. SendWebRequest hands http and https URLs to the shared network and other URLs to
 * RunLocal; either way the worker fills State and ends with State::Finish, which sets `done`. The
 * getters test `done` first and give empty values until then, so results need no lock. Setters are
 * refused once the request has started, and the destructor cancels and waits.
 */
#include "platform/net/WebRequest.h"

#include <curl/curl.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "platform/base/Text.h"
#include "platform/net/BackgroundWork.h"
#include "platform/net/InFlightRequests.h"
#include "platform/net/detail/CurlExchange.h"
#include "platform/net/detail/SharedNetwork.h"

namespace platform {
namespace {

void CheckHeader(const std::string& name, const std::string& value) {
    if (name.empty()) {
        throw std::invalid_argument("Empty header name");
    }
    if (!detail::IsHttpToken(name)) {
        throw std::invalid_argument("Invalid header name: " + name);
    }
    if (!detail::IsValidHeader(name, value)) {
        throw std::invalid_argument("Invalid value for header " + name);
    }
}

// Minus one marks a character that is no hex digit, which PercentDecode rules out before it
// combines two: '2' and 'F' give 2 * 16 + 15 = 47, a slash.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string PercentDecode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The local path a "file://" URL names ("" for another host).
std::string FileUrlPath(const std::string& url) {
    const std::string_view rest = std::string_view(url).substr(7);  // after "file://"
    const std::size_t slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    if (slash == std::string_view::npos ||
        !(host.empty() || EqualsIgnoreCaseAscii(host, "localhost"))) {
        return {};
    }
    std::string_view path = rest.substr(slash);
    // Query and fragment are cut before decoding, so an encoded "%3F" or "%23" stays part of the
    // file name.
    path = path.substr(0, path.find_first_of("?#"));
    return PercentDecode(path);
}

}  // namespace

const char* ToString(WebRequestResult r) {
    switch (r) {
        case WebRequestResult::InProgress:
            return "InProgress";
        case WebRequestResult::Success:
            return "Success";
        case WebRequestResult::ConnectionError:
            return "ConnectionError";
        case WebRequestResult::ProtocolError:
            return "ProtocolError";
        case WebRequestResult::DataProcessingError:
            return "DataProcessingError";
    }
    return "Unknown";
}

// Written on the network thread before `done` is set (release), read after;
// kept alive by the request and by the exchange still running.
struct WebRequest::State {
    WebRequestResult result = WebRequestResult::InProgress;
    long code = 0;
    std::string error;
    std::string response;
    HeaderList responseHeaders;

    std::atomic<bool> done{false};
    InFlightRequests::Ticket inFlight;  // from SendWebRequest until done (main, then network thread)
    HttpCancellation cancel;            // Abort; any thread

    // Has to be the last step of a request: a reader that sees `done` may use the fields above at
    // once, through the acquire load that pairs with this release store. The ticket goes last, so
    // the in-flight count drops only after the results are published. The caller must hold its own
    // reference to State, since the owner may destroy the request as soon as `done` is set.
    void Finish() {
        done.store(true, std::memory_order_release);
        done.notify_all();
        inFlight.Release();
    }
};

WebRequest::WebRequest(std::string url, std::string method)
    : url_(std::move(url)), method_(std::move(method)), state_(std::make_shared<State>()) {}

WebRequest::~WebRequest() {
    // A request that was never sent has no worker, so waiting for it would never end. The wait
    // returns when Finish stores true; the worker's own reference to State covers the rest of
    // Finish.
    if (started_ && !state_->done.load(std::memory_order_acquire)) {
        Abort();
        state_->done.wait(false, std::memory_order_acquire);
    }
}

std::unique_ptr<WebRequest> WebRequest::Get(std::string url) {
    return std::make_unique<WebRequest>(std::move(url), "GET");
}

std::unique_ptr<WebRequest> WebRequest::Post(std::string url, std::string body,
                                             std::string contentType) {
    auto request = std::make_unique<WebRequest>(std::move(url), "POST");
    request->SetUploadBody(std::move(body), std::move(contentType));
    return request;
}

void WebRequest::SetRequestHeader(const std::string& name, const std::string& value) {
    if (started_) {
        throw std::logic_error("WebRequest already sent");
    }
    CheckHeader(name, value);
    for (auto& [n, v] : headers_) {
        if (EqualsIgnoreCaseAscii(n, name)) {
            v = value;
            return;
        }
    }
    headers_.emplace_back(name, value);
}

void WebRequest::SetUploadBody(std::string bytes, std::string contentType) {
    if (started_) {
        throw std::logic_error("WebRequest already sent");
    }
    body_ = std::move(bytes);
    hasBody_ = true;
    if (!contentType.empty()) {
        SetRequestHeader("Content-Type", contentType);
    }
}

void WebRequest::SetTimeoutSeconds(int seconds) {
    if (started_) {
        throw std::logic_error("WebRequest already sent");
    }
    // A negative number of seconds is stored as 0, so TimeoutSeconds() never returns one.
    timeoutSeconds_ = seconds > 0 ? seconds : 0;
}

void WebRequest::SetMaxResponseBytes(std::size_t bytes) {
    if (started_) {
        throw std::logic_error("WebRequest already sent");
    }
    maxResponseBytes_ = bytes;
}

// Asks for the end but writes no result itself, so IsDone() can stay false for a while afterwards.
// A request aborted before it is sent is finished by SendWebRequest.
void WebRequest::Abort() {
    state_->cancel.Cancel();
}

bool WebRequest::IsDone() const {
    return state_->done.load(std::memory_order_acquire);
}

WebRequestResult WebRequest::Result() const {
    return IsDone() ? state_->result : WebRequestResult::InProgress;
}

long WebRequest::ResponseCode() const {
    return IsDone() ? state_->code : 0;
}

std::string WebRequest::Error() const {
    return IsDone() ? state_->error : std::string();
}

const std::string& WebRequest::DownloadedBytes() const {
    // Gives the returned reference something to refer to while the worker may still be changing
    // the response. A reference obtained after the end lasts as long as the request.
    static const std::string kNone;
    return IsDone() ? state_->response : kNone;
}

const HeaderList& WebRequest::ResponseHeaders() const {
    static const HeaderList kNone;
    return IsDone() ? state_->responseHeaders : kNone;
}

std::string WebRequest::GetResponseHeader(const std::string& name) const {
    // The first match wins when a response repeats a header. An empty result can mean absent,
    // present but empty, or not done yet.
    for (const auto& [n, v] : ResponseHeaders()) {
        if (EqualsIgnoreCaseAscii(n, name)) {
            return v;
        }
    }
    return {};
}

namespace {

// Outcome of reading a local file into `out`.
struct FileOutcome {
    WebRequestResult result;
    long code;
    std::string error;
};

FileOutcome ReadLocalFile(const std::string& path, std::string& out, std::size_t cap,
                          const HttpCancellation& abort) {
    const FileOutcome unreadable{WebRequestResult::ConnectionError, 0, "Cannot read file: " + path};
    std::error_code ec;
    // The error_code overload answers false for a missing path instead of throwing. Directories
    // and pipes are turned away too; opening a pipe could block the worker.
    if (!std::filesystem::is_regular_file(path, ec)) {
        return unreadable;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return unreadable;
    }
    char chunk[64 * 1024];
    // The last read usually stops short at the end of the file and sets the fail state, yet gcount
    // still gives its bytes, so they are appended before the loop ends. A file of 100 KiB arrives
    // as 64 KiB and then 36 KiB.
    while (in) {
        if (abort.IsCancelled()) {
            out.clear();
            return {WebRequestResult::ConnectionError, 0, "Request aborted"};
        }
        in.read(chunk, sizeof chunk);
        const auto n = static_cast<std::size_t>(in.gcount());
        if (out.size() + n > cap) {
            out.clear();
            return {WebRequestResult::DataProcessingError, 200, "Response too large"};
        }
        out.append(chunk, n);
    }
    // Reaching the end of the file sets eof and fail, not bad, so this catches real read errors
    // and drops the partial data.
    if (in.bad()) {
        out.clear();
        return unreadable;
    }
    return {WebRequestResult::Success, 200, {}};
}

// A local file, or a URL that is neither a file nor http(s). Network thread.
void RunLocal(WebRequest::State& s, const std::string& url, std::size_t cap) {
    // Exceptions become results here so that Finish below is still reached; without it IsDone()
    // would stay false and the destructor would wait forever.
    try {
        const std::string scheme = detail::SchemeOf(url);
        if (scheme == "file" || StartsWith(url, "/")) {
            const std::string path = scheme == "file" ? FileUrlPath(url) : url;
            FileOutcome outcome =
                path.empty()
                    ? FileOutcome{WebRequestResult::ConnectionError, 0, "Cannot read file: " + url}
                    : ReadLocalFile(path, s.response, cap, s.cancel);
            s.result = outcome.result;
            s.code = outcome.code;
            s.error = std::move(outcome.error);
        } else {
            s.result = WebRequestResult::ConnectionError;
            s.error = "Unsupported protocol";
        }
    } catch (const std::exception& e) {
        s.result = WebRequestResult::ConnectionError;
        s.error = e.what();
        s.response.clear();
    } catch (...) {
        s.result = WebRequestResult::ConnectionError;
        s.error = "Unknown error";
        s.response.clear();
    }
    s.Finish();
}

// The end of an HTTP exchange. Network thread.
void CompleteHttp(WebRequest::State& s, detail::ExchangeOutcome outcome) {
    // Stored before the error is looked at, so a failure keeps the status and headers that did
    // arrive. An abort or an oversized response then clears the body; other transport errors leave
    // what was received.
    s.code = outcome.status;
    s.response = std::move(outcome.body);
    s.responseHeaders = std::move(outcome.headers);
    switch (outcome.error) {
        case HttpError::None:
            // A 301 is not followed, so it ends as ProtocolError with the server's status line as
            // its text, or "HTTP 301" when that line is empty.
            if (s.code >= 200 && s.code < 300) {
                s.result = WebRequestResult::Success;
            } else if (s.code > 0) {
                s.result = WebRequestResult::ProtocolError;
                s.error = outcome.statusLine.empty() ? "HTTP " + std::to_string(s.code)
                                                     : outcome.statusLine;
            } else {
                s.result = WebRequestResult::ConnectionError;
                s.error = "No response";
            }
            break;
        case HttpError::Cancelled:
            s.result = WebRequestResult::ConnectionError;
            s.error = "Request aborted";
            s.response.clear();
            break;
        case HttpError::ResponseTooLarge:
            s.result = WebRequestResult::DataProcessingError;
            s.error = "Response too large";
            s.response.clear();
            break;
        default:
            s.result = WebRequestResult::ConnectionError;
            s.error = outcome.message;
            break;
    }
    s.Finish();
}

}  // namespace

void WebRequest::SendWebRequest() {
    if (started_) {
        throw std::logic_error("WebRequest already sent");
    }
    // Set before anything can fail, so a failed start still counts as sent and the object cannot
    // be used again.
    started_ = true;
    State& s = *state_;
    // Taken before a worker can run, because Finish on that thread releases it.
    s.inFlight = InFlightRequests::Begin();
    if (s.cancel.IsCancelled()) {
        s.result = WebRequestResult::ConnectionError;
        s.error = "Request aborted";
        s.Finish();
        return;
    }
    try {
        const std::string scheme = detail::SchemeOf(url_);
        if (scheme != "http" && scheme != "https") {
            // The worker gets its own reference to State and copies of the settings, not `this`,
            // so it touches no member that the owner's thread may be using.
            RunInBackground([state = state_, url = url_, cap = maxResponseBytes_] {
                RunLocal(*state, url, cap);
            });
            return;
        }
        detail::ExchangeSpec spec{.url = url_,
                                  .method = method_,
                                  .headers = headers_,
                                  .body = body_,
                                  .hasBody = hasBody_,
                                  .timeoutMs = std::int64_t{timeoutSeconds_} * 1000,
                                  .maxResponseBytes = maxResponseBytes_};
        detail::SendShared(
            std::move(spec),
            [state = state_](detail::ExchangeOutcome outcome) {
                CompleteHttp(*state, std::move(outcome));
            },
            s.cancel);
    } catch (const std::exception& e) {
        s.result = WebRequestResult::ConnectionError;
        s.error = e.what();
        s.Finish();
    }
}

}  // namespace platform
