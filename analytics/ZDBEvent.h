#pragma once
// The game's API for analytics records: events and mutations of the user's
// or the device's property set. Each call builds one JSON object and hands
// it to the Android library before it returns. Main thread.
//
// Three distinct input forms:
//   an object:     any type with a to_json (nlohmann, ordered JSON) that
//                  gives a JSON object; a raw or smart pointer or
//                  std::optional of one (null: the null object)
//   a dictionary:  ZDBDictionary (ordered; nested dictionaries as JSON
//                  objects, lists as arrays); std::nullopt is null
//   JSON text:     JsonText (a string literal converts to it, never to an object)
// Null gives {} for events and nothing for mutations. A value that is not
// a JSON object, or text that is not one, throws std::invalid_argument (or
// the JSON reader's error); nothing is sent.
#include <concepts>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "analytics/ZeltoDBEnums.h"
#include "platform/base/Json.h"

namespace Quorvel::Analytics {

using ZDBDictionary = nlohmann::ordered_map<std::string, platform::OrderedJson>;

struct JsonText {
    JsonText(std::string t) : text(std::move(t)) {}
    JsonText(const char* t) : text(t ? t : "") {}
    std::string text;
};

namespace detail {

template <class T>
struct IsNullable : std::false_type {};
template <class T>
struct IsNullable<T*> : std::true_type {};
template <class T>
struct IsNullable<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsNullable<std::unique_ptr<T>> : std::true_type {};
template <class T>
struct IsNullable<std::optional<T>> : std::true_type {};

template <class T>
concept NotPlainInput =
    (!std::is_same_v<T, std::nullptr_t> && std::is_convertible_v<const T&, std::string_view>) ||
    std::is_same_v<T, JsonText> ||
    std::is_same_v<T, ZDBDictionary> || std::is_same_v<T, std::optional<ZDBDictionary>> ||
    std::is_same_v<T, std::nullopt_t>;

// The object form: null, or anything convertible to ordered JSON.
template <class T>
concept ZDBObject =
    !NotPlainInput<T> &&
    (std::is_same_v<T, std::nullptr_t> || IsNullable<T>::value ||
     requires(platform::OrderedJson& j, const T& t) { j = t; });

// The object as JSON; nullopt for null. Throws std::invalid_argument when
// it is no JSON object.
platform::OrderedJson RequireObject(platform::OrderedJson j);

template <class T>
std::optional<platform::OrderedJson> ToObject(const T& value) {
    if constexpr (std::is_same_v<T, std::nullptr_t>) {
        return std::nullopt;
    } else if constexpr (IsNullable<T>::value) {
        if (!value)
            return std::nullopt;
        return ToObject(*value);
    } else {
        platform::OrderedJson j = value;
        return RequireObject(std::move(j));
    }
}

}  // namespace detail

class ZDBEvent {
public:
    template <detail::ZDBObject T>
    static void ReportEvent(const std::string& eventName, const T& prop) {
        auto object = detail::ToObject(prop);
        SendEvent(eventName, object ? std::move(*object) : platform::OrderedJson::object());
    }
    // Empty name: dropped. Null: {}.
    static void ReportEvent(const std::string& eventName,
                            const std::optional<ZDBDictionary>& customProperties);
    // Empty text: dropped (the name is not tested).
    static void ReportEvent(const std::string& eventName, const JsonText& jsonStr);

    template <detail::ZDBObject T>
    static void ReportMutation(ZeltoDBMutationType type, ZeltoDBMutationOperate operate,
                               const T& prop) {
        if (auto object = detail::ToObject(prop))
            SendMutation(type, operate, std::move(*object));
    }

    // Null dictionary or empty text: dropped.
    static void ReportSetUser(const std::optional<ZDBDictionary>& customProperties);
    static void ReportSetOnceUser(const std::optional<ZDBDictionary>& customProperties);
    static void ReportAddUser(const std::optional<ZDBDictionary>& customProperties);
    static void ReportSetDevice(const std::optional<ZDBDictionary>& customProperties);
    static void ReportSetOnceDevice(const std::optional<ZDBDictionary>& customProperties);
    static void ReportAddDevice(const std::optional<ZDBDictionary>& customProperties);
    static void ReportSetUser(const JsonText& jsonStr);
    static void ReportSetOnceUser(const JsonText& jsonStr);
    static void ReportAddUser(const JsonText& jsonStr);
    static void ReportSetDevice(const JsonText& jsonStr);
    static void ReportSetOnceDevice(const JsonText& jsonStr);
    static void ReportAddDevice(const JsonText& jsonStr);

private:
    static void SendEvent(const std::string& eventName, platform::OrderedJson object);
    static void SendMutation(ZeltoDBMutationType type, ZeltoDBMutationOperate operate,
                             platform::OrderedJson object);
    static void Mutate(ZeltoDBMutationType type, ZeltoDBMutationOperate operate,
                       const std::optional<ZDBDictionary>& dictionary);
    static void Mutate(ZeltoDBMutationType type, ZeltoDBMutationOperate operate,
                       const JsonText& jsonStr);
};

// One JSON object from text; throws for anything else.
platform::OrderedJson ParseJsonObject(const std::string& text);

}  // namespace Quorvel::Analytics
