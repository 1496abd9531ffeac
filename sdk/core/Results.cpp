#include "sdk/core/Results.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <typeinfo>

#include "sdk/core/JsonCodec.h"
#include "sdk/core/Logging.h"

namespace Quorvel::Sdk::Core {
namespace {

template <class J>
void WriteError(J& j, const ServiceError& e) {
    j = J::object();
    j["code"] = e.Code();
    j["message"] = e.Message();
}

template <class J>
void ReadEmpty(const J& j, const char* type) {
    if (!j.is_object() && !j.is_null()) {
        throw std::invalid_argument(std::string(type) + " is decoded from a JSON object, not " +
                                    j.type_name());
    }
}

std::string Demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> text(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && text ? std::string(text.get()) : std::string(name);
}

// The JSON reader ends a syntax error with its quote of the text it stopped
// at ("; last read: '...'"), which may be a piece of a secret.
std::string WithoutReaderQuote(std::string text) {
    const std::size_t quote = text.find("; last read: ");
    if (quote != std::string::npos)
        text.erase(quote);
    return text;
}

std::string Describe(const std::exception_ptr& error, bool withType) {
    if (!error)
        return "";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::string message = WithoutReaderQuote(e.what());
        return withType ? Demangle(typeid(e).name()) + ": " + message : message;
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

void to_json(platform::Json& j, const ServiceError& e) {
    WriteError(j, e);
}
void to_json(platform::OrderedJson& j, const ServiceError& e) {
    WriteError(j, e);
}
void from_json(const platform::Json& j, ServiceError& e) {
    // The code fits 32 bits exactly or the text is no error (the integer
    // rule): cut to 32 bits, 4294967296 would read as 0, success.
    int code = 0;
    std::string message;
    ReadMember(j, "code", code);
    ReadMember(j, "message", message);
    e = ServiceError(code, std::move(message));
}

void to_json(platform::Json& j, const ZeltoVoid&) {
    j = platform::Json::object();
}
void to_json(platform::OrderedJson& j, const ZeltoVoid&) {
    j = platform::OrderedJson::object();
}
void from_json(const platform::Json& j, ZeltoVoid&) {
    ReadEmpty(j, "ZeltoVoid");
}

void to_json(platform::Json& j, const AndroidVoid&) {
    j = platform::Json::object();
}
void to_json(platform::OrderedJson& j, const AndroidVoid&) {
    j = platform::OrderedJson::object();
}
void from_json(const platform::Json& j, AndroidVoid&) {
    ReadEmpty(j, "AndroidVoid");
}

std::string ExceptionText(const std::exception_ptr& error) {
    return Describe(error, true);
}

std::string ExceptionMessage(const std::exception_ptr& error) {
    return Describe(error, false);
}

namespace detail {

void RunThenFinally(const std::function<void()>& action, const std::function<void()>& finally) {
    std::exception_ptr error;
    try {
        action();
    } catch (...) {
        error = std::current_exception();
    }
    if (finally)
        finally();  // its own error leaves here and wins
    if (error)
        std::rethrow_exception(error);
}

void LogActionError(std::string_view prefix, const std::exception_ptr& error) {
    try {
        Logger::Error(std::string(prefix) + ExceptionText(error));
    } catch (...) {
        // The log sink itself failed; the error has nowhere else to go.
    }
}

}  // namespace detail
}  // namespace Quorvel::Sdk::Core
