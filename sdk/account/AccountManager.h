#pragma once
// The account module's session holder: the signed-in user's inner token,
// profile and real-name extra data; the login history and the logout
// service; the reactions to what the login flows report (LoginObserver) and
// to a logout; the token refresh the transport asks for on HTTP 401.
//
// The session token is kept in the SDK storage under KInnerTokenKey() only
// sealed (TokenVault, slot = the key). A plain value of an earlier version
// is read and rewritten sealed at once; a sealed value that does not open is
// no token (one warning that does not show it). Without a key the token
// stays in memory. Main thread (a debug check where callbacks enter).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "sdk/account/AccountCallables.h"
#include "sdk/account/AccountOpServices.h"
#include "sdk/account/ApiLogin.h"
#include "sdk/account/BindService.h"
#include "sdk/account/BindStatus.h"
#include "sdk/account/HeartbeatService.h"
#include "sdk/account/LoginHistoryRecord.h"
#include "sdk/account/LoginObserver.h"
#include "sdk/account/LoginOptions.h"
#include "sdk/account/LoginService.h"
#include "sdk/account/LogoutService.h"
#include "sdk/core/NotificationCenter.h"
#include "sdk/core/Configuration.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Account {

class AccountManager {
public:
    // Notifications the login reactions post (no payload).
    static constexpr const char* kWillInnerLogin = "quorvel.sdk.will.inner.login.message";
    static constexpr const char* kInnerLoginSuccess = "quorvel.sdk.inner.login.success.message";
    static constexpr const char* kInnerLoginFailure = "quorvel.sdk.inner.login.failure.message";
    static constexpr const char* kWillVerifyLimit = "quorvel.sdk.will.verify.limit.message";
    static constexpr const char* kLoginSuccess = "quorvel.sdk.account.login.success.message";
    static constexpr const char* kLoginFailure = "quorvel.sdk.account.login.failure.message";

    AccountManager();

    // Once: looks up the core modules, follows the server configuration,
    // loads the string table, installs the reactions, sets up the history
    // and the logout service, restores the stored token (no profile).
    void Initialize();

    // "{AppID}-{Mainland|Overseas}-InnerToken".
    std::string KInnerTokenKey() const;

    // The plain login: refused (warning, the callable never answered) while
    // a flow runs; a pending agreement update logs out first; then, with
    // the server configuration (fetched first when it has not arrived,
    // whatever the answer), the stored token, the automatic guest login
    // (overseas only) or the login window.
    void Login(LoginCallable callable);
    // The API logins (no agreement check, no configuration fetch).
    void Login(std::shared_ptr<ApiLoginWithPassword> api, const LoginApiCallable& callable);
    void Login(std::shared_ptr<ApiLoginWithCode> api, const LoginApiCallable& callable);
    void Login(std::shared_ptr<ApiLoginWithProvider> api, const LoginApiCallable& callable);
    void Login(std::shared_ptr<ApiLoginWithGuest> api, const LoginApiCallable& callable);
    // Matches the token's JWT "sub" with the current token, then the login
    // records; else AccessTokenExpired (401) to the callable.
    void Login(std::shared_ptr<ApiLoginWithToken> api, const LoginApiCallable& callable);

    // Switches to the account of a login record (by its user id) or of a
    // token; a second switch while one runs is refused with a warning.
    void SwitchAccount(const std::string& uid, Core::ResultCallable<AccessTokenPtr> callable);
    void SwitchAccount(InnerTokenPtr token, Core::ResultCallable<AccessTokenPtr> callable);

    // Nothing without a token; else the logout service: clean-up, then the
    // logout notification. The login history stays.
    void Logout();

    // A new token from the refresh token, stored and put in the history.
    // Without a session: InnerTokenExpired (401) at once, nothing sent; an
    // answer without a usable token fails with (-1, "服务端返回数据为空"),
    // the old token staying.
    void RefreshInnerToken(Core::ResultCallable<> callable);

    // Operations of the signed-in user (AccountOperations.cpp). Without a
    // session those that read the token or profile fail with
    // InnerTokenExpired (401) in their error type and send nothing.
    // Re-issues a guest token (category 5) whose profile is no longer a
    // guest with the phone (mainland) or e-mail (overseas) category.
    void RefreshInnerTokenVerify(Core::ResultCallable<> callable);
    void RefreshUserProfile(Core::ResultCallable<> callable);
    void SendCode(const std::string& number, SendCodeType type, SendCodeCallable callable,
                  bool doCheck);
    void VerifyCode(const std::string& number, const std::string& code, SendCodeType type,
                    VerifyCodeCallable callable);
    void FetchBindInfo(BindStatusCallable callable);
    // One bind at a time (a second: a warning, its callable never answered).
    void BindEmailOrPhone(const std::string& number, const std::string& password,
                          const std::string& code, BindCallable callable);
    void BindProvider(AccountProviders provider, BindCallable callable);
    void UnBindProvider(AccountProviders provider, UnbindCallable callable);
    void UnBindProvider(const std::string& providerId, Core::ResultCallable<> callable);
    void RevokeDeleteAccount(RevokeDeleteAccountCallable callable);
    void DeleteAccount(const std::shared_ptr<ApiDeleteAccountWithCode>& api,
                       DeleteAccountCallable callable);
    void Register(const std::shared_ptr<ApiRegisterWithPassword>& api, RegisterCallable callable);
    void Retrieve(const std::shared_ptr<ApiRetrieveWithCode>& api, RetrieveCallable callable);
    bool IsBindInProgress() const { return bindAccountCallable_ != nullptr; }

    void UpdateLoginOptions(const std::vector<Core::AppAuthItem>& items);
    void OnServerConfigUpdated(const Core::AppServerConfigPtr& config);

    std::vector<LoginHistoryRecord::RecordView> GetLocalRecords() const;
    void RemoveRecord(const std::string& uid);

    bool IsLoginStarted() const { return isLoginStartFlag_; }
    // The callable of the running login (the flows' entry points set it).
    void SetUserLoginCallable(std::shared_ptr<const LoginCallable> callable) {
        userLoginCallable_ = std::move(callable);
    }

    // Filled by the constructor, in the order of the fields.
    const std::shared_ptr<platform::Json> ExtraData;  // one object for the process
    std::vector<LoginOptionsPtr> CurrentLoginOptions;
    LoginHistoryRecord loginRecord;
    LoginService loginService;  // holds the observer the reactions are set on
    LogoutService logoutService;
    RegisterService registerService;
    RetrieveService retrieveService;
    DeleteAccountService deleteAccountService;
    BindService bindService;
    HeartbeatService heartbeatService;  // initialised on the mainland target only

    InnerTokenPtr CurrentInnerToken;     // null: no session
    UserProfilePtr CurrentUserProfile;   // null until a login completed

private:
    void StartLogin(LoginCallable callable);
    // Refused with the warning while a flow runs.
    bool RefuseWhileRunning() const;
    void InstallLoginReactions();
    void InstallLogoutReaction();
    void OnLoginUserSuccess(const AccessTokenPtr& token, const UserProfilePtr& profile);
    void OnLoginUserFailure(bool isAPI, const Core::ServiceError& error);
    void OnCompleted();
    void OnSwitchAccountSuccess(const InnerTokenPtr& innerToken, const AccessTokenPtr& accessToken,
                                const UserProfilePtr& profile);
    void StoreInnerToken();
    void StoreNewToken(const InnerTokenPtr& token);
    bool Overseas() const;
    void InstallBindReactions();
    bool BeginBind(const BindCallable& callable);
    void FailBind(const Core::ServiceError& error);
    void OnBindSuccess(const InnerTokenPtr& token);
    InnerTokenPtr LoadInnerToken();

    std::shared_ptr<Core::IRegisterConfiguration> configuration_;
    std::shared_ptr<Core::IRegisterDataStorage> dataStorage_;
    std::shared_ptr<Core::IRegisterNetwork> network_;
    std::shared_ptr<Core::IRegisterLocalization> localization_;
    std::shared_ptr<Core::IRegisterNativePlatformInfo> platformInfo_;  // looked up, not used
    Core::NotificationObserver serverConfigObserver_;
    bool retryLoginFromUI_ = false;
    bool isLoginStartFlag_ = false;
    std::shared_ptr<const LoginCallable> userLoginCallable_;  // null: none
    std::shared_ptr<const Core::ResultCallable<AccessTokenPtr>> switchAccountCallable_;
    std::shared_ptr<const Core::ResultCallable<BindResult>> bindAccountCallable_;  // null: no bind
    std::function<void(LoginResultPtr)> foredBindLoginResultAction_;
};

}  // namespace Quorvel::Sdk::Account
