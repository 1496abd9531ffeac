#pragma once
// JSON types of the project. OrderedJson keeps member order wherever the
// order is part of a format (records on the wire, envelopes, stored texts).
//
// Every JSON text that comes from outside (servers, the Android side, stored
// texts, files) is parsed with ParseJson/TryParseJson: containers nested
// deeper than kMaxJsonDepth make the text malformed, so no later recursive
// step (copy, dump, decoding, masking) can run out of stack. A leading UTF-8
// byte order mark is skipped.
#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

inline constexpr std::size_t kMaxJsonDepth = 256;

// The text without a leading UTF-8 byte order mark.
std::string_view StripUtf8Bom(std::string_view text);

// Whether arrays and objects of the text nest deeper than `limit` (strings
// skipped). Exact for valid JSON; linear, no recursion.
bool JsonNestsDeeperThan(std::string_view text, std::size_t limit);

// Parses a JSON text; throws J::parse_error on malformed text (nesting deeper
// than kMaxJsonDepth included).
template <class J = Json>
J ParseJson(std::string_view text);

// The same without exceptions: nullopt for malformed text.
template <class J = Json>
std::optional<J> TryParseJson(std::string_view text);

extern template Json ParseJson<Json>(std::string_view);
extern template OrderedJson ParseJson<OrderedJson>(std::string_view);
extern template std::optional<Json> TryParseJson<Json>(std::string_view);
extern template std::optional<OrderedJson> TryParseJson<OrderedJson>(std::string_view);

}  // namespace platform
