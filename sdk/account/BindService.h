#pragma once
// Binding a phone number (mainland) or an e-mail address with a password
// (overseas), confirmed by a code, and login providers; unbinding; the
// binding status; the forced phone binding of a login. Each step is
// reported through Observer, whose delegates the session manager sets.
// It subscribes to the login success in its constructor, so its binding
// status request goes out before the account module's login event.
// Main thread (continuations on the thread that delivers the answer).
#include <functional>
#include <memory>
#include <string>

#include "sdk/account/AccountModels.h"
#include "sdk/account/IBindViewUIHandler.h"
#include "sdk/account/NativeBridge.h"
#include "sdk/account/UserProfile.h"
#include "sdk/core/NotificationCenter.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Account {

class BindViewUI;
class Loader;
class ToastUI;

class BindService final : public IBindViewUIHandler {
public:
    BindService();
    ~BindService() override;
    BindService(const BindService&) = delete;
    BindService& operator=(const BindService&) = delete;

    void Initialize();
    // After every login success: the binding status, answer unused.
    void OnStartBindInfo();
    void OnClearBindInfo() {}

    void FetchBindInfo(Core::ResultCallable<BindInfoPtr> callable);
    void ExecuteBindEmailOrPhone(const UserProfilePtr& profile, const InnerTokenPtr& innerToken,
                                 const std::string& number, const std::string& password,
                                 const std::string& code);
    // A provider outside the bind table is refused (-1 "不支持的绑定方式")
    // before any authorisation.
    void ExecuteBindProvider(AccountProviders provider, const InnerTokenPtr& inner);
    void ExecuteUnBindFromId(const std::string& bindId, const InnerTokenPtr& inner,
                             Core::ResultCallable<InnerTokenPtr> callable);
    void OpenForedPhoneNumberUI(const std::string& code);
    void ExecuteBindAccountFromUI();

    bool IsForedBindPhone() const override { return !_BindCode.empty(); }
    void CloseUI() override;
    void ForedBindAccountWithPhone(const std::string& phoneNumber,
                                   const std::string& code) override;
    void NewForedBindAccountWithPhone(
        const std::string& phoneNumber, const std::string& code,
        std::function<void(const Core::ServiceError&)> onFailureAction) override;
    void BindAccountWithPhone(InnerTokenPtr token, const std::string& phoneNumber,
                              const std::string& code) override;
    void BindAccountWithEmail(InnerTokenPtr token, const std::string& email,
                              const std::string& password, const std::string& code) override;
    void SendVerificationCode(const std::string& account, CodeCategory codeCategory,
                              CodeAction codeAction,
                              std::function<void(SendCodeStatus)> smsAction) override;

    // Tests replace the window, toasts, indicator and bridge (null keeps one).
    void ReplaceUi(std::shared_ptr<BindViewUI> view, std::shared_ptr<ToastUI> toast,
                   std::shared_ptr<Loader> loader);
    void SetBridge(INativeBridgeService* bridge) { bridge_ = bridge; }

    std::shared_ptr<BindViewUI> UIBindView;
    std::shared_ptr<ToastUI> UIToast;
    std::shared_ptr<Loader> UILoader;
    BindAccountObserver Observer;

private:
    bool Overseas() const;
    // The token refresh with the bound account's login category.
    void RefreshInnerToken(const UserProfilePtr& profile, const InnerTokenPtr& innerToken,
                           const ILoginOptions& options);
    void ForedBind(const std::string& phoneNumber, const std::string& code,
                   std::function<void(const Core::ServiceError&)> onFailureAction);
    void BindFromPage(std::shared_ptr<Core::ZeltoRequestAbstract<Core::ZeltoVoid>> request,
                      InnerTokenPtr token);
    INativeBridgeService& Bridge();

    std::shared_ptr<Core::IRegisterNetwork> _Network;
    std::shared_ptr<Core::IRegisterConfiguration> _Configuration;
    std::string _BindCode;  // the pending forced binding's code; empty: none
    INativeBridgeService* bridge_ = nullptr;
    Core::NotificationObserver observer_;
};

}  // namespace Quorvel::Sdk::Account
