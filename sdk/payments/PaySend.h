#pragma once
// Sends one payment request through the network service. The
// failure action also answers when there is no network service or the
// request cannot be built (-1 and the reason), so every path ends once.
#include <functional>
#include <memory>

#include "sdk/core/Services.h"
#include "sdk/core/ZeltoRequestAbstract.h"

namespace Quorvel::Sdk::Payments::detail {

template <class Request>
void SendPay(const std::shared_ptr<Core::IRegisterNetwork>& network,
             std::shared_ptr<Request> request,
             std::function<void(const typename Request::ResultType&)> onSuccess,
             std::function<void(const Core::ServiceError&)> onFailure) {
    using T = typename Request::ResultType;
    if (!network) {
        onFailure(Core::ServiceError(-1, "network service not integrated"));
        return;
    }
    try {
        network->Send<T>(std::static_pointer_cast<Core::ZeltoRequestAbstract<T>>(request),
                         Core::ResultCallable<T>(std::move(onSuccess), onFailure));
    } catch (...) {
        onFailure(Core::ServiceError(-1, Core::ExceptionMessage(std::current_exception())));
    }
}

// The signed-in user's id, or "" without a profile.
inline std::string SignedInUserId(const Core::IRegisterAccountService& account) {
    auto profile = account.Profile();
    return profile ? profile->UserID() : std::string();
}

}  // namespace Quorvel::Sdk::Payments::detail
