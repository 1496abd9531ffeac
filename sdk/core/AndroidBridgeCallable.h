#pragma once
// The callback object handed to Android-side classes
// ("com.quorvel.sdk.base.engine.callback.ZeltoSdkEngineCallBack"). The
// Android side calls InvokeSuccessHandler(json text) or
// InvokeFailureHandler(code, message) by name; the object turns that into its
// success, failure and finally actions, on the calling thread.
//
// Answered once (Results.h): a text that does not decode into T becomes the
// failure (-1, the reader's message) after the error line
// "AndroidBridgeCallable 回调数据解析出错 - <error>"; an error raised by the
// success action is logged with that same line and goes no further; errors
// of the failure or finally action are logged too. The finally action runs
// exactly once per answer, and nothing is thrown back to the Android side.
// JSON null or an empty text give a null (empty) result for record types.
//
// Shutdown: a failure with kAndroidShutDownCode while the player shuts down
// (the Android side ended the call because the player went away) is one
// Info line, "AndroidBridgeCallable - Ended by shutdown - [code = -8,
// message = ...]", and runs none of the actions: no module reacts to it, so
// nothing new starts on the way out.
//
// The actions are set before the object is handed over and only read then.
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "platform/android/AndroidInvocable.h"
#include "platform/base/Format.h"
#include "sdk/core/JsonCodec.h"
#include "sdk/core/Logging.h"
#include "sdk/core/Results.h"
#include "sdk/core/SecretMasking.h"

namespace Quorvel::Sdk::Core {

// The Android side's code of a call ended by the player's shutdown.
inline constexpr int kAndroidShutDownCode = -8;

inline constexpr const char* kBridgeDecodeErrorPrefix = "AndroidBridgeCallable 回调数据解析出错 - ";
inline constexpr const char* kBridgeActionErrorPrefix = "AndroidBridgeCallable - Action error - ";

namespace detail {
// Runs `action`; an error it raises becomes the Error line prefix + its text.
void RunLogged(const char* prefix, const std::function<void()>& action) noexcept;
// Core Info line that must not fail the answer.
void InfoLogged(const std::string& line) noexcept;
// A failure the player's shutdown caused (see above).
bool EndedByShutdown(int code) noexcept;
}  // namespace detail

template <class T>
class AndroidBridgeCallable : public platform::android::AndroidProxy {
public:
    static constexpr const char* CallableInterfacePath =
        platform::android::kEngineCallBackInterface;

    AndroidBridgeCallable() : AndroidProxy(CallableInterfacePath) { BindMethods(); }
    // Copies the callable's three actions as they are now.
    explicit AndroidBridgeCallable(const ResultCallable<T>& callable)
        : AndroidProxy(CallableInterfacePath),
          OnSuccessCallable(callable.OnSuccessCallable),
          OnFailureCallable(callable.OnFailureCallable),
          OnFinallyCallable(callable.OnFinallyCallable) {
        BindMethods();
    }

    void InvokeSuccessHandler(const std::optional<std::string>& jsonRaw) {
        const std::string text = jsonRaw.value_or("");
        if (Logger::Enable()) {
            detail::InfoLogged("AndroidBridgeCallable - Success - " +
                               SecretMasking::MaskJsonText(text));
        }
        std::optional<T> result;
        try {
            result.emplace(DecodeJson<T>(text));
        } catch (...) {
            const auto error = std::current_exception();
            detail::LogActionError(kBridgeDecodeErrorPrefix, error);
            detail::RunLogged(kBridgeActionErrorPrefix, [&] {
                if (OnFailureCallable)
                    OnFailureCallable(ServiceError(-1, ExceptionMessage(error)));
            });
        }
        if (result) {
            detail::RunLogged(kBridgeDecodeErrorPrefix, [&] {
                if (OnSuccessCallable)
                    OnSuccessCallable(*result);
            });
        }
        RunFinally();
    }

    void InvokeFailureHandler(int code, const std::optional<std::string>& message) {
        const std::string text = message.value_or("");
        if (detail::EndedByShutdown(code)) {
            detail::InfoLogged(platform::Format(
                "AndroidBridgeCallable - Ended by shutdown - [code = {0}, message = {1}]", code,
                text));
            return;
        }
        detail::RunLogged(kBridgeActionErrorPrefix, [&] {
            Logger::Error(platform::Format(
                "AndroidBridgeCallable - Failure - [code = {0}, message = {1}]", code, text));
        });
        detail::RunLogged(kBridgeActionErrorPrefix, [&] {
            if (OnFailureCallable)
                OnFailureCallable(ServiceError(code, text));
        });
        RunFinally();
    }

    std::function<void(const T&)> OnSuccessCallable;
    std::function<void(const ServiceError&)> OnFailureCallable;
    std::function<void()> OnFinallyCallable;

private:
    void RunFinally() {
        detail::RunLogged(kBridgeActionErrorPrefix, [&] {
            if (OnFinallyCallable)
                OnFinallyCallable();
        });
    }
    void BindMethods() {
        On("InvokeSuccessHandler",
           [this](const std::optional<std::string>& json) { InvokeSuccessHandler(json); });
        On("InvokeFailureHandler", [this](int code, const std::optional<std::string>& message) {
            InvokeFailureHandler(code, message);
        });
    }
};

// The result-less form: its own success action takes no argument.
template <>
class AndroidBridgeCallable<void> : public AndroidBridgeCallable<AndroidVoid> {
public:
    using Base = AndroidBridgeCallable<AndroidVoid>;

    AndroidBridgeCallable() { ForwardSuccess(); }
    explicit AndroidBridgeCallable(const ResultCallable<void>& callable)
        : OnSuccessCallable(callable.OnSuccessCallable) {
        Base::OnFailureCallable = callable.OnFailureCallable;
        Base::OnFinallyCallable = callable.OnFinallyCallable;
        ForwardSuccess();
    }

    std::function<void()> OnSuccessCallable;  // hides the base's

private:
    void ForwardSuccess() {
        Base::OnSuccessCallable = [this](const AndroidVoid&) {
            if (OnSuccessCallable)
                OnSuccessCallable();
        };
    }
};

}  // namespace Quorvel::Sdk::Core
