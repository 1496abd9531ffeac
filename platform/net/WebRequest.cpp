#include "platform/net/WebRequest.h"

#include <curl/curl.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/base/Text.h"

namespace platform {
namespace {

void EnsureCurlGlobal() {
    static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (init != CURLE_OK) {
        throw std::runtime_error(curl_easy_strerror(init));
    }
}

bool IsTokenChar(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

void CheckHeader(const std::string& name, const std::string& value) {
    if (name.empty()) {
        throw std::invalid_argument("Empty header name");
    }
    for (char c : name) {
        if (!IsTokenChar(c)) {
            throw std::invalid_argument("Invalid header name: " + name);
        }
    }
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
        throw std::invalid_argument("Invalid value for header " + name);
    }
}

// Lower-case scheme of the URL, or "" when it has none.
std::string SchemeOf(const std::string& url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) {
        return {};
    }
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!alpha && !(i > 0 && other)) {
            return {};
        }
    }
    return ToLowerAscii(url.substr(0, colon));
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

// What the worker gathers while libcurl runs.
struct Transfer {
    std::string* body;
    HeaderList* headers;
    std::string statusLine;
    std::size_t cap;
    bool tooLarge = false;
    const std::atomic<bool>* abort;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t->body->size() + n > t->cap) {
        t->tooLarge = true;
        return 0;
    }
    t->body->append(data, n);
    return n;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    if (line.empty()) {
        return n;
    }
    if (StartsWith(line, "HTTP/")) {
        // A new response block (after 1xx): keep only the final one.
        t->statusLine = TrimAscii(line);
        t->headers->clear();
    } else if ((line[0] == ' ' || line[0] == '\t') && !t->headers->empty()) {
        t->headers->back().second += " " + TrimAscii(line);
    } else if (const std::size_t colon = line.find(':'); colon != std::string::npos) {
        t->headers->emplace_back(TrimAscii(line.substr(0, colon)),
                                 TrimAscii(line.substr(colon + 1)));
    }
    return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->abort->load() ? 1 : 0;
}

template <class T>
void SetOpt(CURL* easy, CURLoption option, T value) {
    if (curl_easy_setopt(easy, option, value) != CURLE_OK) {
        throw std::runtime_error("Cannot set a libcurl option");
    }
}

bool HasHeader(const HeaderList& headers, std::string_view name) {
    for (const auto& [n, v] : headers) {
        if (EqualsIgnoreCaseAscii(n, name)) {
            return true;
        }
    }
    return false;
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
    try {
        EnsureCurlGlobal();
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
        const std::string scheme = SchemeOf(url_);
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
}

void WebRequest::RunHttp() {
    Transfer transfer{&response_, &responseHeaders_, {}, maxResponseBytes_, false, &abort_};
    CURL* easy = curl_easy_init();
    if (!easy) {
        throw std::runtime_error("Cannot create a libcurl handle");
    }
    curl_slist* list = nullptr;
    auto* multi = static_cast<CURLM*>(multi_);
    bool added = false;
    // Frees the handles on every path out.
    struct Cleanup {
        CURL*& easy;
        curl_slist*& list;
        CURLM* multi;
        bool& added;
        ~Cleanup() {
            if (added) {
                curl_multi_remove_handle(multi, easy);
            }
            curl_easy_cleanup(easy);
            curl_slist_free_all(list);
        }
    } cleanup{easy, list, multi, added};

    SetOpt(easy, CURLOPT_URL, url_.c_str());
    SetOpt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    SetOpt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    SetOpt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    SetOpt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    SetOpt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    SetOpt(easy, CURLOPT_NOSIGNAL, 1L);
    SetOpt(easy, CURLOPT_TIMEOUT, static_cast<long>(timeoutSeconds_));
    SetOpt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxResponseBytes_));
    SetOpt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    SetOpt(easy, CURLOPT_WRITEDATA, &transfer);
    SetOpt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    SetOpt(easy, CURLOPT_HEADERDATA, &transfer);
    SetOpt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
    SetOpt(easy, CURLOPT_XFERINFODATA, &transfer);
    SetOpt(easy, CURLOPT_NOPROGRESS, 0L);

    if (method_ == "GET" && !hasBody_) {
        SetOpt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method_ == "HEAD" && !hasBody_) {
        SetOpt(easy, CURLOPT_NOBODY, 1L);
    } else {
        if (method_ != "POST") {
            SetOpt(easy, CURLOPT_CUSTOMREQUEST, method_.c_str());
        }
        if (hasBody_ || method_ == "POST") {
            SetOpt(easy, CURLOPT_POSTFIELDS, body_.data());
            SetOpt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
        }
    }

    std::vector<std::string> lines;
    for (const auto& [name, value] : headers_) {
        lines.push_back(value.empty() ? name + ";"
                                      : name + ": " + value);  // "Name;" sends it empty
    }
    // "Name:" drops a header libcurl would add by itself.
    if ((hasBody_ || method_ == "POST") && !HasHeader(headers_, "Content-Type")) {
        lines.push_back("Content-Type:");  // no form-encoding default
    }
    if (!HasHeader(headers_, "Expect")) {
        lines.push_back("Expect:");  // no 100-continue round trip
    }
    for (const std::string& line : lines) {
        curl_slist* next = curl_slist_append(list, line.c_str());
        if (!next) {
            throw std::runtime_error("Out of memory");
        }
        list = next;
    }
    SetOpt(easy, CURLOPT_HTTPHEADER, list);

    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        throw std::runtime_error("Cannot start the transfer");
    }
    added = true;

    CURLcode rc = CURLE_OK;
    bool aborted = false;
    for (;;) {
        int running = 0;
        if (CURLMcode mc = curl_multi_perform(multi, &running); mc != CURLM_OK) {
            throw std::runtime_error(curl_multi_strerror(mc));
        }
        if (running == 0) {
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg == CURLMSG_DONE) {
                    rc = msg->data.result;
                }
            }
            break;
        }
        if (abort_.load()) {
            aborted = true;
            break;
        }
        if (CURLMcode mc = curl_multi_poll(multi, nullptr, 0, 1000, nullptr); mc != CURLM_OK) {
            throw std::runtime_error(curl_multi_strerror(mc));
        }
    }

    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    code_ = code;
    if (aborted || rc == CURLE_ABORTED_BY_CALLBACK) {
        result_ = WebRequestResult::ConnectionError;
        error_ = "Request aborted";
        response_.clear();
    } else if (transfer.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        result_ = WebRequestResult::DataProcessingError;
        error_ = "Response too large";
        response_.clear();
    } else if (rc != CURLE_OK) {
        result_ = WebRequestResult::ConnectionError;
        error_ = curl_easy_strerror(rc);
    } else if (code >= 200 && code < 300) {
        result_ = WebRequestResult::Success;
    } else if (code > 0) {
        result_ = WebRequestResult::ProtocolError;
        error_ = transfer.statusLine.empty() ? "HTTP " + std::to_string(code) : transfer.statusLine;
    } else {
        result_ = WebRequestResult::ConnectionError;
        error_ = "No response";
    }
}

}  // namespace platform
