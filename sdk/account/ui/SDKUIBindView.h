#pragma once
// The binding window's form (at the root of "ZSDKBindView/BindView"): the
// one-step phone form (Mainland) or e-mail form (Overseas), checked in full
// before anything is sent, and on Mainland the forced two-step phone
// binding (step 1 the number, step 2 the code). The target and the profile
// are read from the registry at every use. Only the forced phone binding
// is sent; a valid non-forced phone or e-mail form sends nothing.
// Main thread.
#include <memory>
#include <string>

#include "platform/engine/Scene.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "sdk/account/IBindViewUIHandler.h"
#include "sdk/account/ui/QVSmsCodeButtonTimerHandler.h"
#include "sdk/account/ui/ToastUI.h"

namespace Quorvel::Sdk::Account {

class SDKUINewBindPhoneView;
class SDKUINewPhoneView;

class SDKUIBindView : public platform::Component {
public:
    platform::ComponentRef<platform::ui::Text> phoneBindTitle;
    platform::ComponentRef<platform::ui::Text> emailBindTitle;
    platform::ComponentRef<platform::ui::Button> closeButton;
    platform::ComponentRef<platform::ui::Button> bindButton;
    platform::ComponentRef<platform::ui::Button> sendCodeButton;
    platform::ComponentRef<QVSmsCodeButtonTimerHandler> timerHandler;
    platform::ComponentRef<platform::ui::InputField> emailInputField;
    platform::ComponentRef<platform::ui::InputField> phoneInputField;
    platform::ComponentRef<platform::ui::InputField> pwdInputField;
    platform::ComponentRef<platform::ui::InputField> codeInputField;
    platform::ObjectRef oldBindView;
    platform::ComponentRef<SDKUINewBindPhoneView> newBindPhoneView;
    platform::ComponentRef<SDKUINewPhoneView> newSendCodeView;

    IBindViewUIHandler* Handler = nullptr;  // set by BindViewUI

    void RoloadBindPhoneUI(bool fored);
    void ReloadBindEmailUI();
    void GotoNewBindPhoneView();
    void GotoNewSendSmsCodeView(const std::string& phone);
    IBindViewUIHandler* GetHandler() const { return Handler; }

    void Awake() override;
    void OnDestroy() override;

private:
    void Cancel();
    void StartBinding();
    void SendSmsCode();

    const std::shared_ptr<ToastUI> _toast = std::make_shared<ToastUI>();
};

}  // namespace Quorvel::Sdk::Account
