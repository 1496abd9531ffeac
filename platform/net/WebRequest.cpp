#include "platform/net/WebRequest.h"

#include <curl/curl.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "platform/base/Text.h"
#include "platform/net/detail/CurlExchange.h"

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

WebRequest::WebRequest(std::string url, std::string method)
    : url_(std::move(url)), method_(std::move(method)) {}

WebRequest::~WebRequest() {
    if (worker_.joinable()) {
        Abort();
        worker_.join();
    }
    if (multi_) {
        curl_multi_cleanup(static_cast<CURLM*>(multi_));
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
    timeoutSeconds_ = seconds > 0 ? seconds : 0;
}

void WebRequest::SetMaxResponseBytes(std::size_t bytes) {
    if (started_) {
        throw std::logic_error("WebRequest already sent");
    }
    maxResponseBytes_ = bytes;
}

void WebRequest::SendWebRequest() {
    if (started_) {
        throw std::logic_error("WebRequest already sent");
    }
    started_ = true;
    inFlight_ = InFlightRequests::Begin();
    try {
        detail::EnsureCurlGlobal();
        multi_ = curl_multi_init();
        if (!multi_) {
            throw std::runtime_error("Cannot create a libcurl handle");
        }
        if (abort_.load()) {
            throw std::runtime_error("Request aborted");
        }
        worker_ = std::thread([this] { Run(); });
    } catch (const std::exception& e) {
        result_ = WebRequestResult::ConnectionError;
        error_ = e.what();
        done_.store(true, std::memory_order_release);
        inFlight_.Release();
    }
}

void WebRequest::Abort() {
    abort_.store(true);
    if (multi_) {
        curl_multi_wakeup(static_cast<CURLM*>(multi_));
    }
}

bool WebRequest::IsDone() const {
    return done_.load(std::memory_order_acquire);
}

WebRequestResult WebRequest::Result() const {
    return IsDone() ? result_ : WebRequestResult::InProgress;
}

long WebRequest::ResponseCode() const {
    return IsDone() ? code_ : 0;
}

std::string WebRequest::Error() const {
    return IsDone() ? error_ : std::string();
}

const std::string& WebRequest::DownloadedBytes() const {
    static const std::string kNone;
    return IsDone() ? response_ : kNone;
}

const HeaderList& WebRequest::ResponseHeaders() const {
    static const HeaderList kNone;
    return IsDone() ? responseHeaders_ : kNone;
}

std::string WebRequest::GetResponseHeader(const std::string& name) const {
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
                          const std::atomic<bool>& abort) {
    const FileOutcome unreadable{WebRequestResult::ConnectionError, 0, "Cannot read file: " + path};
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return unreadable;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return unreadable;
    }
    char chunk[64 * 1024];
    while (in) {
        if (abort.load()) {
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
    if (in.bad()) {
        out.clear();
        return unreadable;
    }
    return {WebRequestResult::Success, 200, {}};
}

}  // namespace

void WebRequest::Run() {
    try {
        const std::string scheme = detail::SchemeOf(url_);
        if (scheme == "file" || StartsWith(url_, "/")) {
            const std::string path = scheme == "file" ? FileUrlPath(url_) : url_;
            FileOutcome outcome =
                path.empty()
                    ? FileOutcome{WebRequestResult::ConnectionError, 0, "Cannot read file: " + url_}
                    : ReadLocalFile(path, response_, maxResponseBytes_, abort_);
            result_ = outcome.result;
            code_ = outcome.code;
            error_ = std::move(outcome.error);
        } else if (scheme != "http" && scheme != "https") {
            result_ = WebRequestResult::ConnectionError;
            error_ = "Unsupported protocol";
        } else {
            RunHttp();
        }
    } catch (const std::exception& e) {
        result_ = WebRequestResult::ConnectionError;
        error_ = e.what();
        response_.clear();
    } catch (...) {
        result_ = WebRequestResult::ConnectionError;
        error_ = "Unknown error";
        response_.clear();
    }
    done_.store(true, std::memory_order_release);
    inFlight_.Release();
}

void WebRequest::RunHttp() {
    detail::ExchangeSpec spec{.url = url_,
                              .method = method_,
                              .headers = headers_,
                              .body = body_,
                              .hasBody = hasBody_,
                              .timeoutMs = std::int64_t{timeoutSeconds_} * 1000,
                              .maxResponseBytes = maxResponseBytes_};
    detail::CurlExchange exchange(std::move(spec), [this] { return abort_.load(); });
    detail::ExchangeOutcome outcome = detail::RunSingle(multi_, exchange, abort_);

    code_ = outcome.status;
    response_ = std::move(outcome.body);
    responseHeaders_ = std::move(outcome.headers);
    switch (outcome.error) {
        case HttpError::None:
            break;
        case HttpError::Cancelled:
            result_ = WebRequestResult::ConnectionError;
            error_ = "Request aborted";
            response_.clear();
            return;
        case HttpError::ResponseTooLarge:
            result_ = WebRequestResult::DataProcessingError;
            error_ = "Response too large";
            response_.clear();
            return;
        default:
            result_ = WebRequestResult::ConnectionError;
            error_ = outcome.message;
            return;
    }
    if (code_ >= 200 && code_ < 300) {
        result_ = WebRequestResult::Success;
    } else if (code_ > 0) {
        result_ = WebRequestResult::ProtocolError;
        error_ = outcome.statusLine.empty() ? "HTTP " + std::to_string(code_) : outcome.statusLine;
    } else {
        result_ = WebRequestResult::ConnectionError;
        error_ = "No response";
    }
}

}  // namespace platform
