#pragma once
// The user centre's platform-independent handler: the page's address and
// configuration, the session token for the page, and the account
// operations the page asks for, through the account module's service.
// Made on the first opening; it observes "kUserCenterOpenMessage" and
// "kUserCenterCloseMessage" for the rest of the process.
//
// The session token goes only to a page over https on the configured host
// of the environment, or to the DevelopLocal server over plain http on the
// loopback; otherwise none, with one warning naming only the origin.
// Main thread (the Android side calls the proxy there; the account
// services answer there).
#include <memory>
#include <optional>
#include <string>

#include "sdk/account/usercenter/IUserCenterHandler.h"
#include "sdk/account/usercenter/UserCenterObserver.h"
#include "sdk/core/NotificationCenter.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Account {
class AccountService;
}

namespace Quorvel::Sdk::UserCenter {

class CommonUserCenterHandlerImpl {
public:
    static constexpr const char* _OpenUserCenterNotificationKey = "kUserCenterOpenMessage";
    static constexpr const char* _CloseUserCenterNotificationKey = "kUserCenterCloseMessage";

    // Looks up the configuration, the platform information and the account
    // service; observes the two page notifications.
    CommonUserCenterHandlerImpl();
    CommonUserCenterHandlerImpl(const CommonUserCenterHandlerImpl&) = delete;
    CommonUserCenterHandlerImpl& operator=(const CommonUserCenterHandlerImpl&) = delete;

    // The observer of this opening (replacing the last one).
    void SetObserver(UserCenterObserverPtr observer) { _Observer = std::move(observer); }

    std::string GetUrl();
    std::optional<std::string> GetCurrentTokenValue();
    std::string GetWebConfig();
    void SwitchAccount(const std::string& callbackId, const std::string& id,
                       const NativeResultCallable* callable);
    void SwitchOtherAccount();
    void DeleteLoginRecord(const std::string& id);
    void Logout();
    void BindProviderAccount(const std::string& callbackId, const std::string& providerName,
                             const NativeResultCallable* callable);
    void UpdateUserProfile(const std::string& callbackId, const NativeResultCallable* callable);
    void UnBind(const std::string& callbackId, const std::string& providerId,
                const NativeResultCallable* callable);
    void AccountDidDeregister();

private:
    void OnPageOpened();
    void OnPageClosed();
    // The page's base address for the configuration's environment and target.
    std::string BaseUrl() const;
    Account::AccountService* Accounts() const;

    std::shared_ptr<Core::IRegisterConfiguration> _Configuration;
    std::shared_ptr<Core::IRegisterNativePlatformInfo> _PlatformInfo;
    std::shared_ptr<Core::IRegisterAccountService> _AccountService;
    UserCenterObserverPtr _Observer;
    bool _IsGuest = false;  // the signed-in account was a guest when last seen
    Core::NotificationObserver pageObserver_;
};

}  // namespace Quorvel::Sdk::UserCenter
