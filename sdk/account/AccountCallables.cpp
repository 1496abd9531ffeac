/*
 * Adapts login callbacks to the general callable, converting the error on failure, and logs errors
 * raised by a callable's action.
 */
#include "sdk/account/AccountCallables.h"

#include "platform/base/Format.h"
#include "sdk/account/Logger.h"

namespace Quorvel::Sdk::Account {

void detail::LogCallableActionError(std::string_view callable, const std::exception_ptr& error) {
    Logger::Error(
        platform::Format("{0} - Action error - {1}", callable, Core::ExceptionText(error)));
}

LoginCallable LoginApiCallable::Wappable() const {
    // Copied so the lambda does not depend on this object's lifetime; a null error stays null.
    FailureAction failure = OnLoginFailure;
    return LoginCallable(OnLoginSuccess, [failure](AccountSdkErrorPtr error) {
        if (failure)
            failure(error ? LoginApiErrorExtensions::ToLoginApiError(*error) : nullptr);
    });
}

}  // namespace Quorvel::Sdk::Account
