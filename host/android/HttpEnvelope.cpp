/*
 * Turns the JSON text of an HTTP request into an HttpRequest, or into a message saying what is
 * wrong with it. ParseEnvelope first tries ReadPlainEnvelope, which fills the request straight
 * from parser events without building a document and accepts only the plain shape. Whatever it
 * declines goes to ParseEnvelopeDocument, which parses the text again and alone produces the
 * messages. Both take the time limit from TimeoutOf, and a change to the accepted members has to
 * keep the two readers in agreement.
 */
#include "host/android/HttpEnvelope.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "host/android/HttpManager4Engine.h"
#include "platform/base/Json.h"

namespace host::android {

using platform::HttpRequest;
using platform::OrderedJson;

namespace {

// The exchange's limit for the envelope's "timeout" (absent: nullopt), or
// nullopt when it is no number of seconds.
std::optional<std::chrono::milliseconds> TimeoutOf(std::optional<double> timeout) {
    // Absent and 0 both keep the default. Below the cap, 2.5 gives 2500 ms, and 0.0004 is rounded
    // up from 0.4 to 1 ms. The cap is applied before the multiplication and the cast, so a huge
    // number cannot overflow the integer.
    double seconds = HttpService::kDefaultTimeoutSeconds;
    if (timeout) {
        if (!std::isfinite(*timeout) || *timeout < 0) {
            return std::nullopt;
        }
        if (*timeout > 0) {
            seconds = std::min(*timeout, HttpService::kMaxTimeoutSeconds);
        }
    }
    // At least 1 ms: 0 would mean "no limit".
    return std::chrono::milliseconds(
        std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(seconds * 1000.0))));
}

// Reads the envelope's events as the parser meets them; any event the plain
// shape has no place for stops the parse (the document reader takes over).
class PlainEnvelopeReader {
public:
    using Json = platform::Json;

    // A null is accepted for headers and body, where it means absent; for url, method, timeout or
    // a header value it ends the plain read.
    bool null() {
        if (depth_ != 1) {
            return false;
        }
        if (member_ == Member::Headers) {
            return Seen(kHeaders);
        }
        if (member_ == Member::Body) {
            return Seen(kBody);
        }
        return false;
    }
    bool boolean(bool) { return false; }
    bool number_integer(Json::number_integer_t v) { return Number(static_cast<double>(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return Number(static_cast<double>(v)); }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return Number(v); }
    bool string(Json::string_t& v) {
        if (depth_ == 2) {
            // key() stored headerName_ just before this value arrived; name and value are both
            // moved out, so a stored name serves one pair.
            request.headers.emplace_back(std::move(headerName_), std::move(v));
            return true;
        }
        if (depth_ != 1) {
            return false;
        }
        switch (member_) {
            case Member::Url:
                request.url = std::move(v);
                return Seen(kUrl);
            case Member::Method:
                request.method = std::move(v);
                return Seen(kMethod);
            case Member::Body:
                request.body = std::move(v);
                return Seen(kBody);
            default:
                return false;
        }
    }
    bool binary(Json::binary_t&) { return false; }
    bool start_object(std::size_t) {
        // Depth 0 is outside the envelope, 1 is among its members and 2 is inside the headers
        // object. Calling Seen in the condition both refuses a second headers member and records
        // the first.
        if (depth_ == 0 || (depth_ == 1 && member_ == Member::Headers && Seen(kHeaders))) {
            ++depth_;
            return true;
        }
        return false;
    }
    bool key(Json::string_t& k) {
        if (depth_ == 2) {
            // Has to be worked out before k is moved away. The comparison is exact, so "Accept"
            // and "accept" pass as two headers; an exact repeat is left to the document reader.
            const bool again = std::any_of(request.headers.begin(), request.headers.end(),
                                           [&](const auto& h) { return h.first == k; });
            headerName_ = std::move(k);
            return !again;
        }
        member_ = k == "url"       ? Member::Url
                  : k == "method"  ? Member::Method
                  : k == "timeout" ? Member::Timeout
                  : k == "headers" ? Member::Headers
                  : k == "body"    ? Member::Body
                                   : Member::Other;
        return member_ != Member::Other;
    }
    bool end_object() {
        --depth_;
        if (depth_ == 0) {
            // With url, method and body read, seen_ is 1 + 2 + 16 = 19, and 19 & 3 is 3: complete.
            // With only url and headers it is 9, and 9 & 3 is 1, so the method is missing.
            complete = (seen_ & (kUrl | kMethod)) == (kUrl | kMethod);
        }
        return true;
    }
    bool start_array(std::size_t) { return false; }
    bool end_array() { return false; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

    HttpRequest request;
    std::optional<double> timeout;
    bool complete = false;

private:
    enum class Member { None, Url, Method, Timeout, Headers, Body, Other };
    static constexpr unsigned kUrl = 1, kMethod = 2, kTimeout = 4, kHeaders = 8, kBody = 16;

    bool Number(double v) {
        if (depth_ != 1 || member_ != Member::Timeout) {
            return false;
        }
        timeout = v;
        return Seen(kTimeout);
    }
    // False when the member came before.
    bool Seen(unsigned member) {
        if (seen_ & member) {
            return false;
        }
        seen_ |= member;
        return true;
    }

    int depth_ = 0;
    Member member_ = Member::None;
    unsigned seen_ = 0;
    std::string headerName_;
};

}  // namespace

namespace detail {

std::optional<HttpRequest> ReadPlainEnvelope(std::string_view text) {
    PlainEnvelopeReader reader;
    // The byte order mark, which the document reader skips, is left to it.
    if (text.empty() || text.front() != '{' ||
        !platform::Json::sax_parse(text.begin(), text.end(), &reader) || !reader.complete) {
        return std::nullopt;
    }
    // A negative timeout is declined here without a message, so that the document reader can word
    // the error.
    const auto timeout = TimeoutOf(reader.timeout);
    if (!timeout) {
        return std::nullopt;
    }
    reader.request.timeout = *timeout;
    // request is a member of reader and not a local of its own, so without std::move it would be
    // copied.
    return std::move(reader.request);
}

std::variant<HttpRequest, std::string> ParseEnvelopeDocument(std::string_view text) {
    const auto parsed = platform::TryParseJson<OrderedJson>(text);
    if (!parsed || !parsed->is_object()) {
        return std::string("not a JSON object");
    }
    const OrderedJson& envelope = *parsed;
    HttpRequest request;
    // The checks run in the order url, method, timeout, headers, body, and the first failure is
    // returned. Members with other names are ignored here, whereas the plain reader stops at them.
    const auto url = envelope.find("url");
    if (url == envelope.end() || !url->is_string()) {
        return std::string("\"url\" is not a string");
    }
    request.url = url->get<std::string>();
    const auto method = envelope.find("method");
    if (method == envelope.end() || !method->is_string()) {
        return std::string("\"method\" is not a string");
    }
    request.method = method->get<std::string>();

    std::optional<double> seconds;
    if (const auto timeout = envelope.find("timeout"); timeout != envelope.end()) {
        // A null timeout is an error, unlike null headers or a null body, which count as absent.
        if (!timeout->is_number()) {
            return std::string("\"timeout\" is not a number of seconds");
        }
        seconds = timeout->get<double>();
    }
    const auto limit = TimeoutOf(seconds);
    if (!limit) {
        return std::string("\"timeout\" is not a number of seconds");
    }
    request.timeout = *limit;

    if (const auto headers = envelope.find("headers");
        headers != envelope.end() && !headers->is_null()) {
        if (!headers->is_object()) {
            return std::string("\"headers\" is not an object");
        }
        for (const auto& item : headers->items()) {
            if (!item.value().is_string()) {
                // The message names the header and leaves its value out.
                return "header \"" + item.key() + "\" is not a string";
            }
            request.headers.emplace_back(item.key(), item.value().get<std::string>());
        }
    }
    if (const auto body = envelope.find("body"); body != envelope.end() && !body->is_null()) {
        if (!body->is_string()) {
            return std::string("\"body\" is not a string");
        }
        request.body = body->get<std::string>();
    }
    return request;
}

}  // namespace detail

std::variant<HttpRequest, std::string> ParseEnvelope(std::string_view text) {
    if (auto request = detail::ReadPlainEnvelope(text)) {
        return std::move(*request);
    }
    return detail::ParseEnvelopeDocument(text);
}

}  // namespace host::android
