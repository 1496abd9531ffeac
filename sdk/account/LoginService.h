#pragma once
// The login flow engine. The session manager starts a flow with one of the
// Execute... entries; the engine reports every step through Observer (set by
// the manager) and shows the user what happens through the login window,
// toasts and the loading indicator. It is also the login pages' handler.
//
// Flows: UI (the window is or may be open; a failed step leaves it open for
// another try), automatic (stored token, automatic guest: no window), API
// (every outcome goes to the game's callable) and the account switch.
// Decisions beyond the product's first form:
//  - at most three guest-id regenerations (32005) per flow and three
//    target-token refreshes (401) per switch; the next is that step's
//    ordinary failure;
//  - an automatic flow with no window open ends where a UI flow would wait
//    for another try: OnLoginUserFailure(false, ...) and OnCompleted
//    (LoginCancelled for a cancel, LoginApiFailed for a limit status);
//  - a 2xx without the answer object a step needs fails that step with
//    (-1, "服务端返回数据为空");
//  - the cooling-off delegates act only while their flow waits.
// Main thread: every entry, page call and answer (Linux delivers answers
// there).
#include <cstdint>
#include <memory>
#include <string>

#include "sdk/account/AccountModels.h"
#include "sdk/account/ApiLogin.h"
#include "sdk/account/LoginHistoryRecord.h"
#include "sdk/account/LoginObserver.h"
#include "sdk/account/NativeBridge.h"
#include "sdk/account/WeChatScanTicket.h"
#include "sdk/account/ui/ILoginUIHandler.h"
#include "sdk/core/NotificationCenter.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Account {

class LoginUI;
class ToastUI;
class Loader;

class LoginService final : public ILoginUIHandler {
public:
    inline static const Core::NotificationKey<platform::Json> NotificationRequestTicketKey{
        WeChatScanTicket::kRequestTicketNotification};
    inline static const Core::NotificationKey<> NotificationWillInnerLoginKey{
        "quorvel.sdk.will.inner.login.message"};
    inline static const Core::NotificationKey<> NotificationInnerLoginSuccessKey{
        "quorvel.sdk.inner.login.success.message"};
    inline static const Core::NotificationKey<> NotificationInnerLoginFailureKey{
        "quorvel.sdk.inner.login.failure.message"};
    inline static const Core::NotificationKey<> NotificationWillVerifyLimitKey{
        "quorvel.sdk.will.verify.limit.message"};
    inline static const Core::NotificationKey<> NotificationUserLoginSuccessKey{
        "quorvel.sdk.account.login.success.message"};
    inline static const Core::NotificationKey<> NotificationUserLoginFailureKey{
        "quorvel.sdk.account.login.failure.message"};

    // How many guest-id regenerations a flow makes, and target-token
    // refreshes a switch.
    static constexpr int kMaxGuestRegenerations = 3;
    static constexpr int kMaxSwitchRefreshes = 3;

    explicit LoginService(LoginHistoryRecord& record);
    ~LoginService() override;

    // Follows the ticket requests, looks up the configuration, network,
    // localization and account modules, sets up the agreement manager.
    void Initialize();

    // Entries: each reports its flow type to OnLoginStart first.
    void ExecuteFromUI(bool isRetry);
    void ExecuteAutoFromInner();
    void ExecuteAutoFromGuest();
    void ExecuteSwitchFromInnerToken(InnerTokenPtr token);
    void ExecuteApiFromPassword(std::shared_ptr<ApiLoginWithPassword> api);
    void ExecuteApiFromCode(std::shared_ptr<ApiLoginWithCode> api);
    void ExecuteApiFromProvider(std::shared_ptr<ApiLoginWithProvider> api);
    void ExecuteApiFromGuest();
    void ExecuteApiFromInnerToken(std::shared_ptr<ApiLoginWithToken> api, InnerTokenPtr token);

    // UI-flow steps the pages' operations continue in.
    void Authorize(LoginOptionsPtr options);
    void VerifyServiceTarget(const LoginResultPtr& result);
    void VerifyInnerTokenFlow(bool quick);
    // Raises OnForedBindPhoneHandler with VerifyServiceTarget as the
    // continuation (no flow calls it).
    void ForedBindPhone(const std::string& bindCode);

    // ILoginUIHandler: the login pages' operations.
    void PageChanged(const LoginUIPage& oldPage, const LoginUIPage& newPage) override;
    void LoginWithPassword(const std::string& account, const std::string& password) override;
    void LoginWithCode(const std::string& account, const std::string& code) override;
    void LoginWithProviderOptions(LoginOptionsPtr options, bool isUIClick) override;
    void RegisterAndLogin(const std::string& account, const std::string& password,
                          const std::string& code) override;
    void RetrievePassword(const std::string& account, const std::string& newPassword,
                          const std::string& code, CodeCategory codeCategory) override;
    void SendVerificationCode(const std::string& account, CodeCategory codeCategory,
                              CodeAction codeAction,
                              std::function<void(SendCodeStatus)> smsAction) override;
    void RevokeDeleteAccount() override;
    void CloseUI() override;
    void SwitchOther() override;
    void OpenTermsOfUse() override;
    void OpenPrivacyPolicy() override;
    void OpenContactUs() override;
    std::vector<std::string> GetAccounts() override;
    void DeleteSelectedAccount(const std::string& account) override;
    void TryOpenMiniGame(const IMiniGameConfig& config) override;

    // Tests: the window, toasts and indicator to use (null keeps the one
    // held), and the bridge (null: NativeBridge::Instance()).
    void ReplaceUi(std::shared_ptr<LoginUI> view, std::shared_ptr<ToastUI> toast,
                   std::shared_ptr<Loader> loader);
    void SetBridge(INativeBridgeService* bridge) { bridge_ = bridge; }

    LoginObserver Observer;
    std::shared_ptr<LoginUI> UIView;
    std::shared_ptr<ToastUI> UIToast;
    std::shared_ptr<Loader> UILoader;
    LoginHistoryRecord& HistoryRecord;

private:
    // What travels with one flow's callbacks.
    struct Flow {
        bool automatic = false;  // stored token or automatic guest
        int regenerations = 0;   // guest ids made anew after 32005
    };

    void Authorize(LoginOptionsPtr options, Flow flow);
    void RequestProviderLogin(ProviderAuthorizePtr authorize, LoginOptionsPtr options, Flow flow);
    void VerifyServiceTarget(const LoginResultPtr& result, Flow flow);
    void VerifyInnerTokenFlow(bool quick, Flow flow);
    void LoginSuccessLastHandler(const LoginLimitStatus& status);
    // An automatic flow with no window open ends here: true when it did.
    bool EndAutomaticFlow(const Flow& flow, const Core::ServiceError& error);

    void SendApiLogin(std::shared_ptr<detail::AccountRequest<LoginResultPtr>> request,
                      LoginApiClassPtr api);
    void AuthorizeFromAPI(LoginOptionsPtr options, LoginApiClassPtr api, int regenerations);
    void RequestProviderLoginAPI(ProviderAuthorizePtr authorize, LoginOptionsPtr options,
                                 LoginApiClassPtr api, int regenerations);
    void VerifyApiServiceTarget(const LoginResultPtr& result, LoginApiClassPtr api);
    void VerifyApiInnerTokenFlow(LoginApiClassPtr api);
    void AccountCooldownHandler(LoginApiClassPtr api);
    void ApiFailure(const Core::ServiceError& error);

    void VerifySwitchInnerTokenFlow(InnerTokenPtr token, int refreshes);
    void RefreshInnerTokenFromSwitch(InnerTokenPtr token, int refreshes);

    // The page logins: password, code, register.
    void SendPageLogin(std::shared_ptr<detail::AccountRequest<LoginResultPtr>> request,
                       const std::string& account, bool reportFailure);
    void CarrierPreCheck(LoginOptionsPtr options, bool isUIClick);

    INativeBridgeService& Bridge();
    Core::ServiceTarget Target() const;
    std::string Localized(const std::string& key) const;
    template <class T>
    void SendRequest(std::shared_ptr<Core::ZeltoRequestAbstract<T>> request,
                     Core::ResultCallable<T> callable);

    WeChatScanTicket scanTicket_;
    std::shared_ptr<Core::IRegisterConfiguration> configuration_;
    std::shared_ptr<Core::IRegisterNetwork> network_;
    std::shared_ptr<Core::IRegisterLocalization> localization_;
    std::shared_ptr<Core::IRegisterAccountService> accountService_;
    INativeBridgeService* bridge_ = nullptr;
    bool isInRevokeProgress_ = false;
    std::uint64_t revokeWait_ = 0;  // the waiting flow's number; its delegates check it
    bool notFirstCarrierAuth_ = false;
    Core::NotificationObserver observer_;
};

}  // namespace Quorvel::Sdk::Account
