/*
 * Prepares one libcurl easy handle and turns what its callbacks gather into an ExchangeOutcome.
 * The constructor stores the spec in State, and SetUp points the handle at it. While the owner
 * drives the transfer through Handle(), OnHeader and OnBody fill the outcome and OnProgress asks
 * whether to stop; Finish then classifies the end, and ReleaseHandle gives the handle back for
 * reuse. The handle keeps raw pointers into State, so State must stay at its address until the
 * handle is reset or freed.
 */
#include "platform/net/detail/CurlExchange.h"

#include <curl/curl.h>

#include <stdexcept>
#include <vector>

#include "platform/base/Text.h"

namespace platform::detail {

struct CurlExchange::State {
    ExchangeSpec spec;
    std::function<bool()> abortRequested;
    CURL* easy = nullptr;
    curl_slist* list = nullptr;
    char errorText[CURL_ERROR_SIZE]{};
    ExchangeOutcome outcome;
    bool tooLarge = false;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    // The handle goes first because it still points at the list. Both calls accept null, which
    // covers a released handle and a set-up that failed early.
    ~State() {
        curl_easy_cleanup(easy);
        curl_slist_free_all(list);
    }
};

namespace {

using State = CurlExchange::State;

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* s = static_cast<State*>(user);
    const std::size_t n = size * count;
    // Taking fewer bytes than offered makes libcurl end the transfer with a write error; tooLarge
    // lets Finish report the real cause. With a cap of 10 and 8 bytes held, 2 more fit, while 3
    // are refused whole.
    if (s->outcome.body.size() + n > s->spec.maxResponseBytes) {
        s->tooLarge = true;
        return 0;
    }
    s->outcome.body.append(data, n);
    return n;
}

// libcurl passes one header line per call, without a terminating null. Returning anything but n
// would end the transfer, so skipped lines are also reported as taken.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* s = static_cast<State*>(user);
    const std::size_t n = size * count;
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    if (line.empty()) {
        return n;
    }
    HeaderList& headers = s->outcome.headers;
    if (StartsWith(line, "HTTP/")) {
        // A new response block (after 1xx): keep only the final one.
        s->outcome.statusLine = TrimAscii(line);
        headers.clear();
    } else if ((line[0] == ' ' || line[0] == '\t') && !headers.empty()) {
        // Leading white space continues the previous value: "X-A: one" followed by "  two" is
        // stored as "one two".
        headers.back().second += " " + TrimAscii(line);
    } else if (const std::size_t colon = line.find(':'); colon != std::string::npos) {
        headers.emplace_back(TrimAscii(line.substr(0, colon)), TrimAscii(line.substr(colon + 1)));
    }
    return n;
}

// A non-zero return makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which Finish reports as
// Cancelled.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* s = static_cast<State*>(user);
    return s->abortRequested && s->abortRequested() ? 1 : 0;
}

// curl_easy_setopt is variadic, so T must be exactly the type the option reads; hence the long
// literals and the casts at the calls.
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

void SetUp(State& s) {
    CURL* easy = s.easy;
    const ExchangeSpec& spec = s.spec;
    SetOpt(easy, CURLOPT_URL, spec.url.c_str());
    SetOpt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    SetOpt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    SetOpt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    SetOpt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    SetOpt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    SetOpt(easy, CURLOPT_NOSIGNAL, 1L);
    SetOpt(easy, CURLOPT_ERRORBUFFER, s.errorText);
    SetOpt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(spec.timeoutMs > 0 ? spec.timeoutMs : 0));
    SetOpt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(spec.maxResponseBytes));
    SetOpt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    SetOpt(easy, CURLOPT_WRITEDATA, &s);
    SetOpt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    SetOpt(easy, CURLOPT_HEADERDATA, &s);
    SetOpt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
    SetOpt(easy, CURLOPT_XFERINFODATA, &s);
    SetOpt(easy, CURLOPT_NOPROGRESS, 0L);

    const std::string& method = spec.method;
    // A GET or HEAD with a body goes to the last branch, where CUSTOMREQUEST keeps the method's
    // name and POSTFIELDS supplies the body. A plain HEAD needs NOBODY, or libcurl would wait for
    // a body that does not come.
    if (method == "GET" && !spec.hasBody) {
        SetOpt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD" && !spec.hasBody) {
        SetOpt(easy, CURLOPT_NOBODY, 1L);
    } else {
        if (method != "POST") {
            SetOpt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
        if (spec.hasBody || method == "POST") {
            // libcurl copies the URL and the method but not the body; the pointer stays good
            // because spec lives in State. For an empty body data() is still non-null, so zero
            // bytes are sent and no read callback is consulted.
            SetOpt(easy, CURLOPT_POSTFIELDS, spec.body.data());
            SetOpt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(spec.body.size()));
        }
    }

    std::vector<std::string> lines;
    for (const auto& [name, value] : spec.headers) {
        lines.push_back(value.empty() ? name + ";"
                                      : name + ": " + value);  // "Name;" sends it empty
    }
    // "Name:" drops a header libcurl would add by itself.
    if ((spec.hasBody || method == "POST") && !HasHeader(spec.headers, "Content-Type")) {
        lines.push_back("Content-Type:");  // no form-encoding default
    }
    if (!HasHeader(spec.headers, "Expect")) {
        lines.push_back("Expect:");  // no 100-continue round trip
    }
    for (const std::string& line : lines) {
        // A failed append returns null and leaves the old list whole, so s.list keeps it for
        // ~State to free.
        curl_slist* next = curl_slist_append(s.list, line.c_str());
        if (!next) {
            throw std::runtime_error("Out of memory");
        }
        s.list = next;
    }
    SetOpt(easy, CURLOPT_HTTPHEADER, s.list);
}

}  // namespace

void EnsureCurlGlobal() {
    // The first caller runs the start-up while other threads wait for it. A failed result is kept
    // too, so later calls throw again.
    static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (init != CURLE_OK) {
        throw std::runtime_error(curl_easy_strerror(init));
    }
}

bool IsHttpToken(std::string_view s) {
    if (s.empty()) {
        return false;
    }
    for (char c : s) {
        const bool alnum =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!alnum && std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

bool IsValidHeader(std::string_view name, std::string_view value) {
    // The explicit length 3 keeps the NUL in the search set; a view built from the literal alone
    // would end before it.
    return IsHttpToken(name) &&
           value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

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

std::string ReasonPhraseOf(std::string_view statusLine) {
    // "HTTP/1.1 404 Not Found": the text after the second field.
    const std::size_t first = statusLine.find(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t second = statusLine.find(' ', first + 1);
    if (second == std::string_view::npos) {
        return {};
    }
    return TrimAscii(std::string(statusLine.substr(second + 1)));
}

HttpError ErrorOfCurlResult(int curlResult) {
    switch (static_cast<CURLcode>(curlResult)) {
        case CURLE_OK:
            return HttpError::None;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return HttpError::UnsupportedScheme;
        case CURLE_URL_MALFORMAT:
        case CURLE_BAD_FUNCTION_ARGUMENT:
            return HttpError::InvalidRequest;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return HttpError::Dns;
        case CURLE_COULDNT_CONNECT:
            return HttpError::ConnectFailed;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpError::TimedOut;
        case CURLE_FILESIZE_EXCEEDED:
            return HttpError::ResponseTooLarge;
        case CURLE_ABORTED_BY_CALLBACK:
            return HttpError::Cancelled;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CLIENTCERT:
        case CURLE_USE_SSL_FAILED:
            return HttpError::Tls;
        default:
            return HttpError::ConnectionLost;
    }
}

CurlExchange::CurlExchange(ExchangeSpec spec, std::function<bool()> abortRequested,
                           void* recycled)
    : state_(std::make_unique<State>()) {
    state_->spec = std::move(spec);
    state_->abortRequested = std::move(abortRequested);
    // State owns the handle from here on, so a throw from SetUp frees it, a recycled one included.
    state_->easy = recycled ? static_cast<CURL*>(recycled) : curl_easy_init();
    if (!state_->easy) {
        throw std::runtime_error("Cannot create a libcurl handle");
    }
    SetUp(*state_);
}

CurlExchange::~CurlExchange() = default;

void* CurlExchange::Handle() const {
    return state_->easy;
}

void* CurlExchange::ReleaseHandle() {
    // Clearing the pointer keeps ~State from freeing a handle the caller now owns. The reset drops
    // the options that point into State but keeps libcurl's open connections.
    CURL* easy = state_->easy;
    state_->easy = nullptr;
    curl_easy_reset(easy);
    return easy;
}

ExchangeOutcome CurlExchange::Finish(int curlResult, bool stopped) {
    ExchangeOutcome out = std::move(state_->outcome);
    long code = 0;
    curl_easy_getinfo(state_->easy, CURLINFO_RESPONSE_CODE, &code);
    out.status = code;
    const auto rc = static_cast<CURLcode>(curlResult);
    // The order decides the outcome: a stop outranks every result, even CURLE_OK, and the size
    // test comes before the general error, which would turn the write error caused by OnBody into
    // ConnectionLost.
    if (stopped || rc == CURLE_ABORTED_BY_CALLBACK) {
        out.error = HttpError::Cancelled;
        out.message = "Request aborted";
    } else if (state_->tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        out.error = HttpError::ResponseTooLarge;
        out.message = "Response too large";
    } else if (rc != CURLE_OK) {
        out.error = ErrorOfCurlResult(rc);
        out.message = curl_easy_strerror(rc);
        out.detail = state_->errorText;
    }
    return out;
}

}  // namespace platform::detail
