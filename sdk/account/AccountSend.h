#pragma once
// Sending one account request: without the network module the callable
// fails with (-1, "网络模块未集成"); a request whose envelope cannot be built
// fails its callable instead of waiting. Main thread.
#include <exception>
#include <memory>
#include <string>

#include "platform/base/Format.h"
#include "sdk/account/AccountErrors.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Account {

template <class T>
void SendAccountRequest(const std::shared_ptr<Core::IRegisterNetwork>& network,
                        std::shared_ptr<Core::ZeltoRequestAbstract<T>> request,
                        Core::ResultCallable<T> callable) {
    if (!network) {
        Core::AnswerFailure(callable, AccountSdkError(-1, "网络模块未集成"));
        return;
    }
    try {
        network->Send<T>(std::move(request), callable);
    } catch (...) {
        Core::AnswerFailure(callable,
                            AccountSdkError(-1, Core::ExceptionMessage(std::current_exception())));
    }
}

// A pattern of "{0}" the code and "{1}" the message.
inline std::string CodeAndMessage(const char* pattern, const Core::ServiceError& error) {
    return platform::Format(pattern, error.Code(), error.Message());
}

}  // namespace Quorvel::Sdk::Account
