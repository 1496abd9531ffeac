#pragma once
// The login page of the SDK's own accounts, in password mode (201) or code
// mode (202): the account (phone on Mainland, e-mail on Overseas) checked,
// then LoginWithPassword / LoginWithCode; send-code with its countdown;
// the typed-account history. Its start step (before the first frame) fills
// the newest typed account, or hides the history buttons when there is
// none. Hide clears the password and code fields, the account stays.
// Main thread.
#include <memory>
#include <string>

#include "platform/ui/InputField.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "sdk/account/ui/QVInputRecordScrollView.h"
#include "sdk/account/ui/QVSmsCodeButtonTimerHandler.h"
#include "sdk/account/ui/SDKUILoginBase.h"
#include "sdk/account/ui/ToastUI.h"

namespace Quorvel::Sdk::Account {

class SDKUIEmailOrPhonePwdView : public SDKUILoginBase {
public:
    platform::ComponentRef<platform::ui::InputField> emailInputField;
    platform::ComponentRef<platform::ui::Text> emailPlaceholder;
    platform::ComponentRef<platform::ui::InputField> phoneInputField;
    platform::ComponentRef<platform::ui::Text> phonePlaceholder;
    platform::ObjectRef pwdContainer;
    platform::ComponentRef<platform::ui::InputField> pwdInputField;
    platform::ComponentRef<platform::ui::Button> retrieveButton;
    platform::ComponentRef<platform::ui::Button> registerButton;
    platform::ComponentRef<platform::ui::Button> loginButton;
    platform::ComponentRef<platform::ui::Button> smsCodeViewButton;
    platform::ComponentRef<platform::ui::Button> pwdViewButton;
    platform::ComponentRef<platform::ui::Button> closeButton;
    platform::ComponentRef<platform::ui::Button> backButton;
    platform::ObjectRef verifyCodeContainer;
    platform::ComponentRef<QVSmsCodeButtonTimerHandler> timerHandler;
    platform::ComponentRef<platform::ui::InputField> smsInputField;
    platform::ComponentRef<platform::ui::Button> smsButton;
    platform::ComponentRef<QVInputRecordScrollView> recordScrollView;

    using SDKUILoginBase::Show;
    // The default account is never written into the field.
    void Show(bool isPwd, const std::string& defaultAccount);
    void Hide() override;
    bool IsPwd() const { return isPwd_; }

protected:
    void Init() override;
    void DeInit() override;
    void FirstShow() override;  // the start step

private:
    void OnLoginAction();
    void OnSendSMSAction();
    void OnFillAccountInputField(const std::string& account);
    void OnClearAccountInputField();
    void Open(const LoginUIPage& page);
    void HideHistoryButtons();

    bool isPwd_ = true;
    std::shared_ptr<ToastUI> toast_ = std::make_shared<ToastUI>();
};

}  // namespace Quorvel::Sdk::Account
