/*
 * Builds, names and prints the variant that carries values over the bridge, and raises its
 * conversion errors. The constructors for C strings and optionals leave the variant in its first
 * alternative, null, when given nothing. TypeName goes by the variant's index while ToString
 * visits the held value, and ThrowCast uses TypeName to say what failed to convert.
 */
#include "platform/android/AndroidValue.h"

#include "platform/android/AndroidInvocable.h"
#include "platform/base/Format.h"

namespace platform::android {

// The base is built first, from copies of both strings, so the moves into the members come after
// the last other use of the parameters.
AndroidException::AndroidException(std::string javaType, std::string detail)
    : std::runtime_error(javaType + ": " + detail),
      javaType_(std::move(javaType)),
      detail_(std::move(detail)) {}

std::string AndroidException::FullText() const {
    return std::string(kTypeName) + ": " + what();
}

AndroidValue::AndroidValue(const char* v) {
    if (v)
        v_ = std::string(v);
}

AndroidValue::AndroidValue(std::optional<std::string> v) {
    if (v)
        v_ = std::move(*v);
}

const char* AndroidValue::TypeName() const {
    // Indexed by the variant alternative, so the order must match Storage: an int64 is alternative
    // 3 and gives "long".
    static constexpr const char* kNames[] = {"null",   "boolean", "int",   "long",  "float",
                                             "double", "String",  "int[]", "proxy", "object"};
    return kNames[v_.index()];
}

namespace {

std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        // Only quotes and backslashes are escaped, so a"b prints as "a\"b" while a line break goes
        // through unchanged.
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string AndroidValue::ToString() const {
    struct Visitor {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(std::int32_t i) const { return std::to_string(i); }
        std::string operator()(std::int64_t l) const { return std::to_string(l) + "L"; }
        std::string operator()(float f) const { return FormatArg(f) + "f"; }
        std::string operator()(double d) const { return FormatArg(d); }
        std::string operator()(const std::string& s) const { return Quoted(s); }
        std::string operator()(const std::vector<std::int32_t>& a) const {
            std::string out = "[";
            for (std::size_t i = 0; i < a.size(); ++i) {
                if (i)
                    out += ", ";
                out += std::to_string(a[i]);
            }
            return out + "]";
        }
        std::string operator()(const std::shared_ptr<AndroidProxy>& p) const {
            // Dereferenced without a check because the constructor turns a null pointer into the
            // Null value.
            return "proxy(" + p->InterfaceName() + ")";
        }
        std::string operator()(const std::shared_ptr<AndroidInstance>& o) const {
            return "object(" + o->ClassName() + ")";
        }
    };
    return std::visit(Visitor{}, v_);
}

namespace detail {

// Has to throw on every path, since the From functions end with this call and return nothing after
// it. A String read as an int gives the detail "String cannot be converted to int".
void ThrowCast(const AndroidValue& v, const char* target) {
    throw AndroidException(java::kClassCast,
                           std::string(v.TypeName()) + " cannot be converted to " + target);
}

}  // namespace detail

}  // namespace platform::android
