#pragma once
// The envelope of HttpManager4Engine.SendRequest read into a request (see
// HttpManager4Engine.h for its members). Any thread.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/net/HttpClient.h"

namespace host::android {

// The request an envelope describes, or why it is not one.
std::variant<platform::HttpRequest, std::string> ParseEnvelope(std::string_view text);

namespace detail {

// ParseEnvelope through the whole JSON document: the reference, and the
// answer for every text the plain reader leaves to it.
std::variant<platform::HttpRequest, std::string> ParseEnvelopeDocument(std::string_view text);

// One pass over the text without building its document: the request of a
// well-formed envelope with "url" and "method", each member at most once,
// no other member and distinct header names (what the SDK writes); nullopt
// for anything else.
std::optional<platform::HttpRequest> ReadPlainEnvelope(std::string_view text);

}  // namespace detail
}  // namespace host::android
