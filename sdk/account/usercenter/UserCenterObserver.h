#pragma once
// What the game hears of the user-centre page: public actions, each may
// stay empty; the On... operations call the action when it is set (an
// error of the game's action is logged). Main thread.
#include <functional>
#include <memory>

#include "sdk/account/AccountCallables.h"
#include "sdk/account/UserProfile.h"

namespace Quorvel::Sdk::UserCenter {

class UserCenterObserver {
public:
    using ProfileView = std::shared_ptr<const Account::UserProfile>;

    std::function<void()> OnOpenAction;
    std::function<void()> OnClosedAction;
    std::function<void(ProfileView)> OnIdentityChangedAction;  // a guest became a full account
    std::function<void()> OnLogoutAction;
    std::function<void()> OnDeregisterAction;
    std::function<void()> OnSwitchOtherAccountAction;
    std::function<void(Account::AccessTokenPtr, ProfileView)> OnAccountSwitchedAction;

    void OnOpenUserCenter() const { Run(OnOpenAction); }
    void OnUserCenterClosed() const { Run(OnClosedAction); }
    void OnIdentityChanged(ProfileView profile) const { Run(OnIdentityChangedAction, std::move(profile)); }
    void OnLogout() const { Run(OnLogoutAction); }
    void OnDeregister() const { Run(OnDeregisterAction); }
    void OnSwitchOtherAccount() const { Run(OnSwitchOtherAccountAction); }
    void OnAccountSwitched(Account::AccessTokenPtr token, ProfileView profile) const {
        Run(OnAccountSwitchedAction, std::move(token), std::move(profile));
    }

private:
    template <class Action, class... Args>
    static void Run(const Action& action, Args&&... args) {
        Account::detail::RunAction("UserCenterObserver", action, std::forward<Args>(args)...);
    }
};

using UserCenterObserverPtr = std::shared_ptr<UserCenterObserver>;

}  // namespace Quorvel::Sdk::UserCenter
