/*
 * Runs the observer's clean-up first, then posts the logout notification, within one call.
 */
#include "sdk/account/LogoutService.h"

namespace Quorvel::Sdk::Account {

void LogoutService::Execute() {
    if (Observer.OnLogoutCompleted)
        Observer.OnLogoutCompleted();
    Core::NotificationCenter::Default().Post(NotificationLogoutKey);
}

}  // namespace Quorvel::Sdk::Account
