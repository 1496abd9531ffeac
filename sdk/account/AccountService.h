#pragma once
// The account services' SDK module, "quorvel.sdk.internal.account.service"
// (level 110): every other module reaches the session through it (the
// transport reads the inner token and asks for a refresh on HTTP 401). It
// owns the session manager and raises the login and logout events when
// their notifications are posted. Main thread.
#include <memory>
#include <string>
#include <vector>

#include "sdk/account/AccountManager.h"
#include "sdk/account/ApiAccountOps.h"
#include "sdk/account/ApiLogin.h"
#include "sdk/account/MiniGameConfig.h"
#include "sdk/core/ModuleRegister.h"
#include "sdk/core/NotificationCenter.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Account {

class AccountService final : public Core::IRegisterAccountService {
public:
    // The process's instance, made on first use (thread-safe).
    static const std::shared_ptr<AccountService>& Instance();

    Core::Event<>& OnLoginEvent() override { return onLogin_; }
    Core::Event<>& OnLogoutEvent() override { return onLogout_; }
    std::shared_ptr<const Core::IModelInnerToken> InnerToken() const override {
        return Manager.CurrentInnerToken;
    }
    std::shared_ptr<const Core::IModelProfile> Profile() const override {
        return Manager.CurrentUserProfile;
    }
    // Info "触发刷新内部令牌", then the manager's refresh.
    void RefreshInnerToken(Core::ResultCallable<> callable) override;
    // The manager's dictionary itself.
    std::shared_ptr<platform::Json> ExtraData() const override { return Manager.ExtraData; }

    std::string Identifier() const override { return Core::ServiceIdentifier::AccountService; }
    int Level() const override { return Core::ModuleLevel::AccountService; }
    // Subscribes the two events' notifications, looks up the network, sets up
    // the manager, the bridge and the analytics reporter; "初始化成功".
    void Setup() override;

    void Login(LoginCallable callable) { Manager.Login(std::move(callable)); }
    // By the object's class, in this order (a derived class matches its
    // base): password, code, provider, guest, token; anything else (or
    // null) fails with LoginApiError(-1, "不支持的登录方式").
    void Login(const LoginApiClassPtr& apiClass, const LoginApiCallable& callable);
    void Logout() { Manager.Logout(); }
    void SwitchAccount(const std::string& uid, Core::ResultCallable<AccessTokenPtr> callable);
    // The login records' profiles, newest first.
    std::vector<UserProfileView> GetLocalRecord() const;
    void RemoveLocalRecord(const std::string& uid);
    void OpenWechatMiniGame(const ZSDKWeChatExtraConfig& config);

    // Account operations: one log line each, then the manager. Another
    // register or retrieve class (or null) fails with -1.
    void RegisterAccountAPI(const RegisterApiClassPtr& apiClass, const RegisterCallable& callable);
    void RetrieveAccountAPI(const RetrieveApiClassPtr& apiClass, const RetrieveCallable& callable);
    void DeleteAccountAPI(const std::shared_ptr<ApiDeleteAccountWithCode>& api,
                          DeleteAccountCallable callable);
    void RevokeDeleteAccount(RevokeDeleteAccountCallable callable);
    // Profile reload, then the guest token's re-issue.
    void UpdateProfile(Core::ResultCallable<> callable);
    void SendCode(const std::string& number, SendCodeType type, SendCodeCallable callable);
    // To the account bound to the signed-in user: no input check.
    void SendCode(SendCodeType type, SendCodeCallable callable);
    void VerifyCode(const std::string& number, const std::string& code, SendCodeType type,
                    VerifyCodeCallable callable);
    void FetchBindInfo(BindStatusCallable callable);
    void BindEmailOrPhone(const std::shared_ptr<ApiBindWithCode>& api, BindCallable callable);
    void BindEmailOrPhone(const std::string& number, const std::string& password,
                          const std::string& code, BindCallable callable);
    void BindProvider(AccountProviders provider, BindCallable callable);
    void BindProvider(const std::shared_ptr<ApiBindWithProvider>& api, BindCallable callable);
    void UnBindProvider(const std::string& providerId, Core::ResultCallable<> callable);
    void UnBindProvider(const std::shared_ptr<ApiUnbindWithProvider>& api, UnbindCallable callable);
    std::shared_ptr<Core::IRegisterNetwork> NetworkService() const { return network_; }

    AccountManager Manager;

    AccountService() = default;  // Instance() for the module; tests make their own

private:
    Core::Event<> onLogin_;
    Core::Event<> onLogout_;
    std::shared_ptr<Core::IRegisterNetwork> network_;
    Core::NotificationObserver observer_;
};

}  // namespace Quorvel::Sdk::Account
