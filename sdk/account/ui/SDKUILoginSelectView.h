#pragma once
// The first page of the login window on the Overseas target: one button
// per login way the server configuration enables (built once, when the
// page first wakes, in item order), the agreement row on Mainland only.
// Without a stored server configuration it shows the own-account button
// (one warning), so the window is never a dead end. Main thread.
#include <memory>

#include "platform/ui/Selectable.h"
#include "sdk/account/LoginOptions.h"
#include "sdk/account/ui/SDKUILoginBase.h"
#include "sdk/account/ui/ToastUI.h"

namespace Quorvel::Sdk::Account {

class SDKUILoginSelectView : public SDKUILoginBase {
public:
    platform::ComponentRef<platform::ui::Button> closeButton;
    platform::ComponentRef<platform::ui::Button> quorvelLoginButton;
    platform::ComponentRef<platform::ui::Button> guestLoginButton;
    platform::ObjectRef protocolContainer;
    platform::ComponentRef<platform::ui::Toggle> protocolToggle;
    platform::ComponentRef<platform::ui::Button> agreementButton;
    platform::ComponentRef<platform::ui::Button> privacyProtocolButton;
    platform::ObjectRef providerLoginContainer;
    platform::ComponentRef<platform::ui::Button> facebookButton;
    platform::ComponentRef<platform::ui::Button> twitterButton;
    platform::ComponentRef<platform::ui::Button> googleButton;
    platform::ComponentRef<platform::ui::Button> appleButton;
    platform::ComponentRef<platform::ui::Button> wechatButton;
    platform::ComponentRef<platform::ui::Button> qqButton;
    platform::ComponentRef<platform::ui::Button> taptapButton;

    static constexpr const char* kConsentToast = "请勾选同意下方协议条款";

protected:
    void Init() override;
    void DeInit() override;

private:
    void BuildButtons();
    // The button of a login option id; null for ids without one here.
    platform::ui::Button* ButtonOf(int optionId) const;
    // Passes on Overseas; on Mainland only with the consent toggle on.
    bool AgreementChecked();
    void LoginWith(LoginOptionsPtr options);

    std::shared_ptr<ToastUI> toast_ = std::make_shared<ToastUI>();
};

}  // namespace Quorvel::Sdk::Account
