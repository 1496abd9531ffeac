#pragma once
// Results and errors: ServiceError, ResultCallable<T>, the empty result types
// and the answer-once helpers of the producers of outcomes.
//
// The rule of the whole SDK: a callable is answered once. A producer calls
// exactly one of InvokeSuccess / InvokeFailure, once. An error raised by the
// caller's own actions during that answer is logged and goes no further: no
// second answer, the finally action has run exactly once, and nothing escapes
// to the Android side or across a thread (AnswerSuccess / AnswerFailure).
// Only a result that cannot be decoded turns into the failure (-1, message).
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/base/Json.h"

namespace Quorvel::Sdk::Core {

// The error value of every SDK call. Only "code" and "message" are its JSON
// form; the trace id is set by the transports from the "Trace-Id" header.
class ServiceError : public std::exception {
public:
    ServiceError() = default;
    ServiceError(int code, std::string message) : code_(code), message_(std::move(message)) {}

    int Code() const { return code_; }
    const std::string& Message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }
    // Empty until set.
    const std::string& TraceID() const { return traceId_; }
    void SetTraceID(std::string traceId) { traceId_ = std::move(traceId); }

private:
    int code_ = 0;
    std::string message_;
    std::string traceId_;
};

void to_json(platform::Json& j, const ServiceError& e);
void to_json(platform::OrderedJson& j, const ServiceError& e);
// Missing members give 0 and the empty text.
void from_json(const platform::Json& j, ServiceError& e);

// The empty result of calls whose answer carries no data; any JSON object
// (or null) decodes into it.
struct ZeltoVoid {};
void to_json(platform::Json& j, const ZeltoVoid&);
void to_json(platform::OrderedJson& j, const ZeltoVoid&);
void from_json(const platform::Json& j, ZeltoVoid&);

// The result of result-less Android-side calls.
struct AndroidVoid {};
void to_json(platform::Json& j, const AndroidVoid&);
void to_json(platform::OrderedJson& j, const AndroidVoid&);
void from_json(const platform::Json& j, AndroidVoid&);

// "<type>: <message>" of an exception (the type demangled), for error lines.
// The JSON reader's quote of the text it stopped at ("; last read: '...'")
// is left out of both, since it may be a piece of a secret.
std::string ExceptionText(const std::exception_ptr& error);
// The message alone (what()), or "unknown error" for a non-standard one.
std::string ExceptionMessage(const std::exception_ptr& error);

namespace detail {
// Runs `action`, then always `finally` (when set). An error of `action` is
// raised after `finally`, unless `finally` raised its own, which wins.
void RunThenFinally(const std::function<void()>& action, const std::function<void()>& finally);
// Core Error line: `prefix` followed by the error's full text.
void LogActionError(std::string_view prefix, const std::exception_ptr& error);
}  // namespace detail

namespace detail {
// The three actions of a callable with the given success action type.
template <class Success>
class CallableActions {
public:
    using SuccessAction = Success;
    using FailureAction = std::function<void(const ServiceError&)>;
    using FinallyAction = std::function<void()>;

    CallableActions() = default;
    CallableActions(SuccessAction onSuccess, FailureAction onFailure = {},
                    FinallyAction onFinally = {})
        : OnSuccessCallable(std::move(onSuccess)),
          OnFailureCallable(std::move(onFailure)),
          OnFinallyCallable(std::move(onFinally)) {}

    // Failure action, then always finally; see RunThenFinally.
    void InvokeFailure(const ServiceError& error) const {
        RunThenFinally(
            [&] {
                if (OnFailureCallable)
                    OnFailureCallable(error);
            },
            OnFinallyCallable);
    }

    SuccessAction OnSuccessCallable;
    FailureAction OnFailureCallable;
    FinallyAction OnFinallyCallable;

protected:
    template <class... Result>
    void RunSuccess(const Result&... result) const {
        RunThenFinally(
            [&] {
                if (OnSuccessCallable)
                    OnSuccessCallable(result...);
            },
            OnFinallyCallable);
    }
};
}  // namespace detail

// Holds the success, failure and finally actions of one operation; each may
// be empty (skipped). Copies share nothing: a copy keeps the actions as they
// were when it was made.
template <class T = void>
class ResultCallable : public detail::CallableActions<std::function<void(const T&)>> {
public:
    using detail::CallableActions<std::function<void(const T&)>>::CallableActions;

    // Success action, then always finally; see detail::RunThenFinally.
    void InvokeSuccess(const T& result) const { this->RunSuccess(result); }
};

// The form for operations without a result value.
template <>
class ResultCallable<void> : public detail::CallableActions<std::function<void()>> {
public:
    using CallableActions::CallableActions;

    void InvokeSuccess() const { RunSuccess(); }
};

// Error line prefix of an error raised by a caller's own action.
inline constexpr const char* kCallableActionErrorPrefix = "ResultCallable - Action error - ";

// Answer-once helpers for producers: answer, and log (core Error line) an
// error raised by the caller's actions instead of passing it on.
template <class T>
void AnswerSuccess(const ResultCallable<T>& callable, const T& result) noexcept {
    try {
        callable.InvokeSuccess(result);
    } catch (...) {
        detail::LogActionError(kCallableActionErrorPrefix, std::current_exception());
    }
}
inline void AnswerSuccess(const ResultCallable<void>& callable) noexcept {
    try {
        callable.InvokeSuccess();
    } catch (...) {
        detail::LogActionError(kCallableActionErrorPrefix, std::current_exception());
    }
}
template <class T>
void AnswerFailure(const ResultCallable<T>& callable, const ServiceError& error) noexcept {
    try {
        callable.InvokeFailure(error);
    } catch (...) {
        detail::LogActionError(kCallableActionErrorPrefix, std::current_exception());
    }
}

}  // namespace Quorvel::Sdk::Core
