#pragma once
// Values that cross the Android bridge: method arguments and results, and the
// one error type that the Android side raises to its callers.
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace platform::android {

class AndroidProxy;
class AndroidInstance;

// An error raised by the Android side (an unknown class or method, a wrong
// argument, or any failure inside an Android-side method). what() is
// "<java type>: <detail>", e.g. "java.lang.ClassNotFoundException: a.b.C".
class AndroidException : public std::runtime_error {
public:
    static constexpr const char* kTypeName = "AndroidJavaException";

    AndroidException(std::string javaType, std::string detail);

    const std::string& JavaType() const { return javaType_; }
    const std::string& Detail() const { return detail_; }
    // "AndroidJavaException: <what()>".
    std::string FullText() const;

private:
    std::string javaType_;
    std::string detail_;
};

// Java type names used in AndroidException.
namespace java {
inline constexpr const char* kClassNotFound = "java.lang.ClassNotFoundException";
inline constexpr const char* kNoSuchMethod = "java.lang.NoSuchMethodError";
inline constexpr const char* kNoSuchField = "java.lang.NoSuchFieldError";
inline constexpr const char* kIllegalArgument = "java.lang.IllegalArgumentException";
inline constexpr const char* kClassCast = "java.lang.ClassCastException";
inline constexpr const char* kNullPointer = "java.lang.NullPointerException";
inline constexpr const char* kRuntime = "java.lang.RuntimeException";
}  // namespace java

enum class AndroidValueKind {
    Null,
    Bool,
    Int,
    Long,
    Float,
    Double,
    String,
    IntArray,
    Proxy,
    Object
};

// One argument or result: null, boolean, int (32-bit), long (64-bit), float,
// double, String, int[], a proxy, or an Android-side object. A null String
// is the Null value. Copies share proxies and objects.
class AndroidValue {
public:
    using Storage = std::variant<std::monostate, bool, std::int32_t, std::int64_t, float, double,
                                 std::string, std::vector<std::int32_t>,
                                 std::shared_ptr<AndroidProxy>, std::shared_ptr<AndroidInstance>>;

    AndroidValue() noexcept = default;  // null
    AndroidValue(std::nullptr_t) noexcept {}
    AndroidValue(bool v) : v_(v) {}
    AndroidValue(int v) : v_(static_cast<std::int32_t>(v)) {}
    AndroidValue(long v) : v_(static_cast<std::int64_t>(v)) {}
    AndroidValue(long long v) : v_(static_cast<std::int64_t>(v)) {}
    AndroidValue(float v) : v_(v) {}
    AndroidValue(double v) : v_(v) {}
    AndroidValue(const char* v);  // a null pointer gives null
    AndroidValue(std::string v) : v_(std::move(v)) {}
    AndroidValue(std::string_view v) : v_(std::string(v)) {}
    AndroidValue(std::optional<std::string> v);  // nullopt gives null
    AndroidValue(std::vector<std::int32_t> v) : v_(std::move(v)) {}
    // A null pointer gives null.
    template <class P>
    requires std::derived_from<P, AndroidProxy> AndroidValue(std::shared_ptr<P> p) {
        if (p)
            v_ = std::shared_ptr<AndroidProxy>(std::move(p));
    }
    template <class P>
    requires std::derived_from<P, AndroidInstance> AndroidValue(std::shared_ptr<P> p) {
        if (p)
            v_ = std::shared_ptr<AndroidInstance>(std::move(p));
    }

    AndroidValueKind Kind() const { return static_cast<AndroidValueKind>(v_.index()); }
    bool IsNull() const { return v_.index() == 0; }
    const Storage& Raw() const { return v_; }
    // Java name of the held type: "null", "boolean", "int", "long", "float",
    // "double", "String", "int[]", "proxy", "object".
    const char* TypeName() const;
    // Readable form for logs and test messages: null, true, 5, 5L, 1.5f, 1.5,
    // "text" (quoted), [1, 2], proxy(<interface>), object(<class>).
    std::string ToString() const;

    // Converts to T (see AndroidConvert); throws AndroidException
    // (ClassCastException) when the held type does not convert.
    template <class T>
    T As() const;

    bool operator==(const AndroidValue&) const = default;

private:
    Storage v_;
};

using AndroidArgs = std::vector<AndroidValue>;

// Conversion of a value to a C++ type, used for method results (Call<T>) and
// for the typed parameters of method handlers. Exact Java types, plus the
// widenings Java allows: int to long, float or double; long to float or
// double; float to double.
//   bool                         boolean
//   int / std::int32_t           int
//   long, long long              long (or int)
//   float, double                as above
//   std::string                  String; null gives "" (use std::optional to
//                                tell null from empty)
//   std::optional<std::string>   String or null
//   std::vector<std::int32_t>    int[]; null gives an empty array
//   std::shared_ptr<AndroidProxy>, std::shared_ptr<AndroidInstance>: or null
//   AndroidValue                 unchanged
// AndroidObject (AndroidObject.h) converts from a non-null object.
template <class T>
struct AndroidConvert;

namespace detail {
[[noreturn]] void ThrowCast(const AndroidValue& v, const char* target);
}

template <>
struct AndroidConvert<AndroidValue> {
    static AndroidValue From(const AndroidValue& v) { return v; }
};

template <>
struct AndroidConvert<bool> {
    static bool From(const AndroidValue& v) {
        if (auto* b = std::get_if<bool>(&v.Raw()))
            return *b;
        detail::ThrowCast(v, "boolean");
    }
};

template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_signed_v<T> &&
         sizeof(T) == 4) struct AndroidConvert<T> {
    static T From(const AndroidValue& v) {
        if (auto* i = std::get_if<std::int32_t>(&v.Raw()))
            return *i;
        detail::ThrowCast(v, "int");
    }
};

template <class T>
requires(std::is_integral_v<T>&& std::is_signed_v<T> && sizeof(T) == 8) struct AndroidConvert<T> {
    static T From(const AndroidValue& v) {
        if (auto* l = std::get_if<std::int64_t>(&v.Raw()))
            return static_cast<T>(*l);
        if (auto* i = std::get_if<std::int32_t>(&v.Raw()))
            return *i;
        detail::ThrowCast(v, "long");
    }
};

template <class T>
requires std::is_floating_point_v<T>
struct AndroidConvert<T> {
    static T From(const AndroidValue& v) {
        const auto& r = v.Raw();
        if (auto* d = std::get_if<double>(&r)) {
            if constexpr (std::is_same_v<T, double>)
                return *d;
        }
        if (auto* f = std::get_if<float>(&r))
            return static_cast<T>(*f);
        if (auto* l = std::get_if<std::int64_t>(&r))
            return static_cast<T>(*l);
        if (auto* i = std::get_if<std::int32_t>(&r))
            return static_cast<T>(*i);
        detail::ThrowCast(v, std::is_same_v<T, float> ? "float" : "double");
    }
};

template <>
struct AndroidConvert<std::optional<std::string>> {
    static std::optional<std::string> From(const AndroidValue& v) {
        if (v.IsNull())
            return std::nullopt;
        if (auto* s = std::get_if<std::string>(&v.Raw()))
            return *s;
        detail::ThrowCast(v, "String");
    }
};

template <>
struct AndroidConvert<std::string> {
    static std::string From(const AndroidValue& v) {
        return AndroidConvert<std::optional<std::string>>::From(v).value_or(std::string());
    }
};

template <>
struct AndroidConvert<std::vector<std::int32_t>> {
    static std::vector<std::int32_t> From(const AndroidValue& v) {
        if (v.IsNull())
            return {};
        if (auto* a = std::get_if<std::vector<std::int32_t>>(&v.Raw()))
            return *a;
        detail::ThrowCast(v, "int[]");
    }
};

template <class P>
requires(std::is_same_v<P, AndroidProxy> ||
         std::is_same_v<P, AndroidInstance>) struct AndroidConvert<std::shared_ptr<P>> {
    static std::shared_ptr<P> From(const AndroidValue& v) {
        if (v.IsNull())
            return nullptr;
        if (auto* p = std::get_if<std::shared_ptr<P>>(&v.Raw()))
            return *p;
        detail::ThrowCast(v, std::is_same_v<P, AndroidProxy> ? "proxy" : "object");
    }
};

template <class T>
T AndroidValue::As() const {
    return AndroidConvert<T>::From(*this);
}

}  // namespace platform::android
