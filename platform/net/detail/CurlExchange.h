#pragma once
// The libcurl exchange shared by WebRequest and HttpClient: one easy handle
// set up for an HTTP(S) request (http and https only, TLS verified,
// redirects never followed, response capped), what it gathers while it
// runs, and how its end is classified. Each exchange is driven by one
// thread at a time (its owner's worker).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/net/HttpClient.h"
#include "platform/net/WebRequest.h"

namespace platform::detail {

// libcurl's process-wide start-up (once); throws std::runtime_error.
void EnsureCurlGlobal();

// An HTTP token (header names, methods).
bool IsHttpToken(std::string_view s);
// A token name and a value without CR, LF or NUL.
bool IsValidHeader(std::string_view name, std::string_view value);
// Lower-case scheme of the URL, or "" when it has none.
std::string SchemeOf(const std::string& url);
// Reason phrase of a status line ("HTTP/1.1 404 Not Found" -> "Not Found").
std::string ReasonPhraseOf(std::string_view statusLine);
// The failure kind of a libcurl result (None for CURLE_OK).
HttpError ErrorOfCurlResult(int curlResult);

struct ExchangeSpec {
    std::string url;
    std::string method;
    HeaderList headers;  // checked by the caller (IsValidHeader)
    std::string body;
    bool hasBody = false;
    std::int64_t timeoutMs = 0;  // whole exchange; 0: no limit
    std::size_t maxResponseBytes = 0;
};

struct ExchangeOutcome {
    HttpError error = HttpError::None;
    std::string message;  // libcurl's text of the result ("" on success)
    std::string detail;   // libcurl's detailed error text, when it gave one
    long status = 0;      // as libcurl saw it, also on failure (0: no status line)
    std::string statusLine;
    HeaderList headers;  // of the final response block, in received order
    std::string body;    // what arrived (may be partial on failure)
};

class CurlExchange {
public:
    // Sets up the easy handle: `recycled` (a CURL* from ReleaseHandle) or a
    // new one. `abortRequested` is polled from libcurl's progress callback on
    // the driving thread; true ends the transfer as Cancelled. Throws
    // std::runtime_error when libcurl refuses an option.
    CurlExchange(ExchangeSpec spec, std::function<bool()> abortRequested,
                 void* recycled = nullptr);
    ~CurlExchange();
    CurlExchange(const CurlExchange&) = delete;
    CurlExchange& operator=(const CurlExchange&) = delete;

    void* Handle() const;  // CURL*
    // The outcome once the transfer ended with `curlResult` (a CURLcode), or
    // was stopped by its owner (`stopped`: Cancelled whatever the result).
    // Call once.
    ExchangeOutcome Finish(int curlResult, bool stopped);
    // After Finish, once the handle is out of its multi handle: the handle,
    // reset to libcurl's defaults, for a later exchange (the caller frees it
    // with curl_easy_cleanup when it keeps it no longer).
    void* ReleaseHandle();

    struct State;  // handles and what the callbacks gather

private:
    std::unique_ptr<State> state_;
};

}  // namespace platform::detail
