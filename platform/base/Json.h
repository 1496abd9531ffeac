#pragma once
// JSON types of the project. OrderedJson keeps member order wherever the
// order is part of a format (records on the wire, envelopes, stored texts).
//
// Every JSON text that comes from outside (servers, the Android side, stored
// texts, files) is parsed with ParseJson/TryParseJson: containers nested
// deeper than kMaxJsonDepth make the text malformed, so no later recursive
// step (copy, dump, decoding, masking) can run out of stack. A leading UTF-8
// byte order mark is skipped.
//
// Integers are read by one rule (JsonInteger below): the number must fit the
// type exactly, else the read throws; nothing is cut or wrapped.
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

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

// Integer types read by the rule below (bool and the character types are
// not numbers here).
template <class T>
inline constexpr bool kJsonInteger =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
    !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> &&
    !std::is_same_v<T, char32_t>;

// The one rule for every integer read from JSON (get<T>, get_to and every
// nested read go through it): the number must fit T exactly, an integral
// value in T's range (5.0 reads as 5). Anything else throws, nothing is cut
// or wrapped: J::type_error for a value that is no number (true, "5", null),
// J::out_of_range for a fraction (5.7) or a number T cannot hold
// (4294967296 as an int).
template <class T, class J>
T JsonInteger(const J& j) {
    static_assert(kJsonInteger<T>);
    if (const auto* u = j.template get_ptr<const typename J::number_unsigned_t*>()) {
        if (std::in_range<T>(*u))
            return static_cast<T>(*u);
    } else if (const auto* i = j.template get_ptr<const typename J::number_integer_t*>()) {
        if (std::in_range<T>(*i))
            return static_cast<T>(*i);
    } else if (const auto* f = j.template get_ptr<const typename J::number_float_t*>()) {
        // Both bounds are powers of two, exact as doubles; NaN fails both.
        const double v = *f;
        if (std::trunc(v) == v && v >= static_cast<double>(std::numeric_limits<T>::min()) &&
            v < std::ldexp(1.0, std::numeric_limits<T>::digits)) {
            return static_cast<T>(v);
        }
    } else {
        throw J::type_error::create(
            302, std::string("type must be number, but is ") + j.type_name(), &j);
    }
    // The value stays out of the text: it may reach a log line.
    throw J::out_of_range::create(406,
                                  std::string("the number is no ") +
                                      (std::is_signed_v<T> ? "signed " : "unsigned ") +
                                      std::to_string(sizeof(T) * 8) + "-bit integer",
                                  &j);
}

}  // namespace platform

namespace nlohmann {

// Integers read from JSON follow platform::JsonInteger; writing is unchanged.
template <class T>
struct adl_serializer<T, std::enable_if_t<platform::kJsonInteger<T>>> {
    template <class J>
    static void to_json(J& j, T value) {
        ::nlohmann::to_json(j, value);
    }
    template <class J>
    static void from_json(const J& j, T& value) {
        value = platform::JsonInteger<T>(j);
    }
};

}  // namespace nlohmann
