#pragma once
// JSON text <-> values, as the SDK stores and exchanges them.
//
// Plain values (bool, numbers, enums) cannot be null: decoding JSON null into
// one is an error. Every other type (texts, records, std::optional,
// std::shared_ptr, JSON values) decodes JSON null, and the empty text, into
// its empty value T{}; use std::optional or std::shared_ptr where null must
// stay apart from an empty record.
//
// Records provide to_json/from_json (for platform::Json, or generically for
// any nlohmann basic_json). Texts are written compact, member order kept
// (platform::OrderedJson) when the record writes for it.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/base/Json.h"

namespace Quorvel::Sdk::Core::detail {

// A value of JSON `j` as a T. Integers follow the project's rule
// (platform::JsonInteger: the number must fit T exactly); an enum is read as
// its underlying integer by the same rule.
template <class T, class J>
T ReadJsonValue(const J& j) {
    if constexpr (std::is_enum_v<T>) {
        return static_cast<T>(j.template get<std::underlying_type_t<T>>());
    } else {
        return j.template get<T>();
    }
}

}  // namespace Quorvel::Sdk::Core::detail

namespace nlohmann {

template <class T>
struct adl_serializer<std::optional<T>> {
    template <class J>
    static void to_json(J& j, const std::optional<T>& v) {
        if (v) {
            j = *v;
        } else {
            j = nullptr;
        }
    }
    template <class J>
    static void from_json(const J& j, std::optional<T>& v) {
        if (j.is_null()) {
            v.reset();
        } else {
            v = Quorvel::Sdk::Core::detail::ReadJsonValue<T>(j);
        }
    }
};

template <class T>
struct adl_serializer<std::shared_ptr<T>> {
    template <class J>
    static void to_json(J& j, const std::shared_ptr<T>& v) {
        if (v) {
            j = *v;
        } else {
            j = nullptr;
        }
    }
    template <class J>
    static void from_json(const J& j, std::shared_ptr<T>& v) {
        if (j.is_null()) {
            v.reset();
        } else {
            auto p = std::make_shared<std::remove_const_t<T>>();
            j.get_to(*p);
            v = std::move(p);
        }
    }
};

}  // namespace nlohmann

namespace Quorvel::Sdk::Core {

// A type whose empty value stands for JSON null.
template <class T>
inline constexpr bool kNullableJson = !std::is_arithmetic_v<T> && !std::is_enum_v<T>;

template <class T>
T FromJson(const platform::Json& j) {
    if constexpr (std::is_same_v<T, platform::Json>) {
        return j;
    } else {
        if constexpr (kNullableJson<T>) {
            if (j.is_null())
                return T{};
        }
        return detail::ReadJsonValue<T>(j);
    }
}

// Decodes a JSON text (a leading UTF-8 byte order mark dropped, nesting
// limited: platform::ParseJson); throws nlohmann::json::exception on
// malformed text or a value that does not fit T (an integer that does not
// fit it exactly included: 4294967296 or 5.7 is no int).
template <class T>
T DecodeJson(std::string_view text) {
    text = platform::StripUtf8Bom(text);
    if constexpr (std::is_same_v<T, platform::OrderedJson>) {
        if (text.empty())
            return T{};
        return platform::ParseJson<platform::OrderedJson>(text);
    } else {
        if constexpr (kNullableJson<T>) {
            if (text.empty())
                return T{};
        }
        return FromJson<T>(platform::ParseJson(text));
    }
}

// Reads member `name` of object `j` into `out` when it is present and not
// null; otherwise `out` keeps its value (records with opt-in members). A
// record is read from a JSON object only: other JSON throws.
template <class J, class T>
void ReadMember(const J& j, const char* name, T& out) {
    if (!j.is_object()) {
        throw std::invalid_argument(std::string("a JSON object was expected, not ") +
                                    j.type_name());
    }
    auto it = j.find(name);
    if (it == j.end() || it->is_null())
        return;
    if constexpr (std::is_enum_v<T>) {
        out = detail::ReadJsonValue<T>(*it);
    } else {
        it->get_to(out);
    }
}

// The compact JSON text of a value (UTF-8 as is, member order of the record).
template <class T>
std::string EncodeJson(const T& value) {
    if constexpr (std::is_constructible_v<platform::OrderedJson, const T&>) {
        return platform::OrderedJson(value).dump();
    } else {
        return platform::Json(value).dump();
    }
}

}  // namespace Quorvel::Sdk::Core
