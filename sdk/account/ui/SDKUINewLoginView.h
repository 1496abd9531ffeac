#pragma once
// The selection page of the Mainland target: phone and SMS code (the
// default mode) or account and password, the carrier's one-click login
// (started once per window by itself when the server enables it), the
// provider buttons the server enables, and the agreement row whose consent
// gates a code login, a code request and every provider login (one action
// waits for the prompt's "同意" at most, replaced by the next). Every user
// action is reported to InnerAnalysis; requests go to the window's handler.
//
// Notification handlers run on the main thread (UiThread: one posted on
// another thread reaches the page at the next frame, one posted on the main
// thread at once); once the page is gone they do nothing. Main thread.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/InputField.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "sdk/account/LoginOptions.h"
#include "sdk/account/ui/QVSmsCodeButtonTimerHandler.h"
#include "sdk/account/ui/SDKUILoginBase.h"
#include "sdk/account/ui/ToastUI.h"
#include "sdk/core/NotificationCenter.h"

namespace Quorvel::Sdk::Account {

// On the login button: interactable exactly while the phone text and the
// code text (the password text in password mode) are not empty, raw texts
// (white space counts), checked on its first frame and every frame.
class SDKUINewLoginButton : public platform::Component {
public:
    platform::ComponentRef<platform::ui::InputField> phoneInputField;
    platform::ComponentRef<platform::ui::InputField> codeInputField;
    platform::ComponentRef<platform::ui::InputField> passwordInputField;
    // Written only through the page's IsPasswordPage.
    bool IsPasswordLogin = false;

    void Awake() override;
    void Start() override { Refresh(); }
    void Update() override { Refresh(); }

private:
    void Refresh();

    platform::ComponentRef<platform::ui::Button> button;
    platform::ComponentRef<platform::ui::Text> buttonText;
};

class SDKUINewLoginView : public SDKUILoginBase {
public:
    platform::ComponentRef<platform::ui::InputField> phoneInputField;
    platform::ComponentRef<platform::ui::InputField> codeInputField;
    platform::ComponentRef<platform::ui::InputField> pwdInputField;
    platform::ComponentRef<platform::ui::Button> commitButton;
    platform::ComponentRef<platform::ui::Toggle> agreeToggle;
    platform::ComponentRef<platform::ui::Text> privacyPolicyText;
    platform::ObjectRef phoneInputNormalState, phoneInputSelectedState, phoneInputTipsState;
    platform::ObjectRef codeInputNormalState, codeInputSelectedState, codeInputTipsState;
    platform::ObjectRef pwdInputNormalState, pwdInputSelectedState, pwdInputTipsState;
    platform::ObjectRef agreeContainer;
    platform::ObjectRef agreeAlertView;
    platform::ComponentRef<platform::ui::Button> sendCodeButton;
    platform::ComponentRef<QVSmsCodeButtonTimerHandler> timerHandler;
    platform::ObjectRef otherLoginContaniner;
    platform::ComponentRef<platform::ui::Button> phoneLoginButton;
    platform::ComponentRef<platform::ui::Button> appleLoginButton;
    platform::ComponentRef<platform::ui::Button> wechatLoginButton;
    platform::ComponentRef<platform::ui::Button> qqLoginButton;
    platform::ComponentRef<platform::ui::Button> tapTapLoginButton;
    platform::ComponentRef<platform::ui::Button> douyinLoginButton;
    platform::ComponentRef<platform::ui::Button> pwdSwitchButton;

    static constexpr const char* PageName = "验证码登录";
    static constexpr const char* kAgreePageName = "其他登录隐私协议";
    static constexpr const char* kPhoneToast = "请正确填写手机号";
    static constexpr const char* kCodeToast = "验证码错误";

    void Show() override;
    // Empties the phone and code fields (not the password), then hides.
    void Hide() override;

    // Operations the resource binds to its widgets.
    void OnAppleSignInAction();
    void OnWeChatSignInAction();
    void OnQQSignInAction();
    void OnTapTapSignInAction();
    void OnDouyinSignInAction();
    void OnPwdOrCodeSwitchAction();
    void OnCancelLoginAction();
    void AgreeAlertOkAction();
    void AgreeAlertCancelAction();
    void OnClickOpenLink(const std::string& link);
    void OnAlertTipsClickOpenLink(const std::string& link);
    void OnPhoneInputFieldSelected();
    void OnPhoneInputFieldDeselected();
    void OnCodeInputFieldSelected();
    void OnCodeInputFieldDeselected();
    void OnPwdInputFieldSelected();
    void OnPwdInputFieldDeselected();
    void SwitchCodePageStyle();
    void SwitchPasswordPageStyle();

    bool IsPasswordPage() const;
    void SetIsPasswordPage(bool value);

protected:
    void Init() override;
    void DeInit() override;
    void FirstShow() override;

private:
    struct Row {
        const platform::ObjectRef& normal;
        const platform::ObjectRef& selected;
        const platform::ObjectRef& tips;
        void Reset() const;
        void Focus() const;
        void Error() const;
    };
    Row PhoneRow() const { return {phoneInputNormalState, phoneInputSelectedState, phoneInputTipsState}; }
    Row CodeRow() const { return {codeInputNormalState, codeInputSelectedState, codeInputTipsState}; }
    Row PwdRow() const { return {pwdInputNormalState, pwdInputSelectedState, pwdInputTipsState}; }

    void OnSendCodeButton();
    void OnCommitForm();
    void OnMoblieCarrierSignInAction();
    void ResetOtherLoginButtons();
    // Code mode: at most 11 characters, phone pad; else no limit, default keyboard.
    void SetPhoneField(bool codeMode);
    void ShowAgreeAlertView(std::function<void()> action);
    void SignInWith(const char* label, LoginOptionsPtr option);
    void ObserveLoginOutcome();
    Core::NotificationKey<LoginOptionsPtr> AuthProviderKey() const;
    SDKUINewLoginButton* LoginButton() const;

    bool autoCarrierLogin = false;
    std::function<void()> _agreeOkAction;
    std::shared_ptr<ToastUI> toastUI;
    Core::NotificationObserver observer_;  // last: no handler outlives the page
};

}  // namespace Quorvel::Sdk::Account
