#pragma once
// The page that creates an account (register mode, 203) or sets a new
// password (reset mode, 301): the same account checks as the password
// page, then password and code; each send-code request keeps the countdown
// of the mode it was sent in. Hide empties the four secret fields, the
// account stays. Main thread.
#include <memory>

#include "platform/ui/InputField.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "sdk/account/ui/QVSmsCodeButtonTimerHandler.h"
#include "sdk/account/ui/SDKUILoginBase.h"
#include "sdk/account/ui/ToastUI.h"

namespace Quorvel::Sdk::Account {

class SDKUIRegisterAndRetrieveView : public SDKUILoginBase {
public:
    platform::ComponentRef<platform::ui::Button> backButton;
    platform::ComponentRef<platform::ui::Button> closeButton;
    platform::ComponentRef<platform::ui::InputField> emailInputField;
    platform::ComponentRef<platform::ui::Text> emailPlaceholder;
    platform::ComponentRef<platform::ui::InputField> phoneInputField;
    platform::ComponentRef<platform::ui::Text> phonePlaceholder;
    platform::ObjectRef pwdContainer;
    platform::ComponentRef<platform::ui::InputField> pwdInputField;
    platform::ObjectRef newPwdContainer;
    platform::ComponentRef<platform::ui::InputField> newPwdInputField;
    platform::ObjectRef verifyCodeContainer;
    platform::ComponentRef<QVSmsCodeButtonTimerHandler> timerHandler;
    platform::ComponentRef<platform::ui::InputField> smsInputField;
    platform::ComponentRef<platform::ui::Button> smsButton;
    platform::ObjectRef retrieveVCodeContainer;
    platform::ComponentRef<QVSmsCodeButtonTimerHandler> retTimerHandler;
    platform::ComponentRef<platform::ui::InputField> retSmsInputField;
    platform::ComponentRef<platform::ui::Button> retSmsButton;
    platform::ComponentRef<platform::ui::Button> registerButton;
    platform::ComponentRef<platform::ui::Button> retrieveButton;

    using SDKUILoginBase::Show;
    void Show(bool isRegister);
    void Hide() override;
    bool IsRegister() const { return isRegister_; }

protected:
    void Init() override;
    void DeInit() override;

private:
    void OnSendSmsAction();
    void OnRegisterAction();
    void OnRetrieveAction();

    bool isRegister_ = false;
    std::shared_ptr<ToastUI> toast_ = std::make_shared<ToastUI>();
};

}  // namespace Quorvel::Sdk::Account
