#pragma once
// What the login pages call on the account services (the login flow engine
// implements it). Pages never send requests themselves. Main thread.
#include <functional>
#include <string>
#include <vector>

#include "sdk/account/LoginOptions.h"
#include "sdk/account/MiniGameConfig.h"
#include "sdk/account/SessionRequests.h"
#include "sdk/account/ui/LoginUIPage.h"

namespace Quorvel::Sdk::Account {

// The state of a code request as the page's countdown sees it.
enum class SendCodeStatus : int { Sending = 0, Finished = 1, Failure = 2 };

class ILoginUIHandler {
public:
    virtual ~ILoginUIHandler() = default;
    virtual void PageChanged(const LoginUIPage& oldPage, const LoginUIPage& newPage) = 0;
    virtual void LoginWithPassword(const std::string& account, const std::string& password) = 0;
    virtual void LoginWithCode(const std::string& account, const std::string& code) = 0;
    // isUIClick: the user pressed the button (false: a page started it).
    virtual void LoginWithProviderOptions(LoginOptionsPtr options, bool isUIClick) = 0;
    virtual void RegisterAndLogin(const std::string& account, const std::string& password,
                                  const std::string& code) = 0;
    virtual void RetrievePassword(const std::string& account, const std::string& newPassword,
                                  const std::string& code, CodeCategory codeCategory) = 0;
    virtual void SendVerificationCode(const std::string& account, CodeCategory codeCategory,
                                      CodeAction codeAction,
                                      std::function<void(SendCodeStatus)> smsAction) = 0;
    virtual void RevokeDeleteAccount() = 0;
    virtual void CloseUI() = 0;
    virtual void SwitchOther() = 0;
    virtual void OpenTermsOfUse() = 0;
    virtual void OpenPrivacyPolicy() = 0;
    virtual void OpenContactUs() = 0;
    virtual std::vector<std::string> GetAccounts() = 0;
    virtual void DeleteSelectedAccount(const std::string& account) = 0;
    virtual void TryOpenMiniGame(const IMiniGameConfig& config) = 0;
};

}  // namespace Quorvel::Sdk::Account
