#pragma once
// What the login flow engine reports to the session manager: one action per
// event, set by the manager (an unset action is skipped). The flows call
// them on the thread their answer arrived on (Linux: the main thread).
#include <functional>
#include <string>

#include "sdk/account/AccountModels.h"
#include "sdk/account/InnerToken.h"
#include "sdk/account/UserProfile.h"
#include "sdk/core/Results.h"

namespace Quorvel::Sdk::Account {

enum class LoginFlowType : int {
    UIFlow = 0,
    AutoTokenFlow = 1,
    AutoGuestFlow = 2,
    SwitchFromInnerTokenFlow = 3,
    ApiPasswordFlow = 4,
    ApiCodeFlow = 5,
    ApiProviderFlow = 6,
    ApiInnerTokenFlow = 7,
};
// The enumerator's name; a value outside the enum as its number.
std::string ToString(LoginFlowType type);

class LoginObserver {
public:
    std::function<void(LoginFlowType flow)> OnLoginStart;
    std::function<void()> OnCancelledFromUI;
    std::function<void(const std::string& account)> OnLoginAccountFinishFromUI;
    std::function<void()> OnLoginInnerBeginAction;
    std::function<void(const InnerTokenPtr& token)> OnLoginInnerSuccess;
    std::function<void(const Core::ServiceError& error)> OnLoginInnerFailure;
    std::function<void()> OnIntoVerifyInnerTokenFlow;
    std::function<void(const AccessTokenPtr& token, const UserProfilePtr& profile)>
        OnLoginUserSuccess;
    std::function<void(bool isAPI, const Core::ServiceError& error)> OnLoginUserFailure;
    // The bind code and the login's continuation (no flow raises it).
    std::function<void(const std::string& bindCode,
                       std::function<void(const LoginResultPtr&)> continuation)>
        OnForedBindPhoneHandler;
    std::function<void(const InnerTokenPtr& innerToken, const AccessTokenPtr& accessToken,
                       const UserProfilePtr& profile)>
        OnSwitchAccountSuccess;
    std::function<void(const Core::ServiceError& error)> OnSwitchAccountFailure;
    std::function<void()> OnCompleted;
};

}  // namespace Quorvel::Sdk::Account
