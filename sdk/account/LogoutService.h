#pragma once
// The end of a sign-out: the account manager's clean-up, then the logout
// notification that the other modules' clean-up hangs on.
#include <functional>

#include "sdk/core/NotificationCenter.h"

namespace Quorvel::Sdk::Account {

class LogoutObserver {
public:
    std::function<void()> OnLogoutCompleted;  // may be empty
};

class LogoutService {
public:
    inline static const Core::NotificationKey<> NotificationLogoutKey{
        "quorvel.sdk.account.logout.message"};

    void Initialize() {}
    // The observer's OnLogoutCompleted (when set), then a post of
    // NotificationLogoutKey without payload.
    void Execute();

    LogoutObserver Observer;
};

}  // namespace Quorvel::Sdk::Account
