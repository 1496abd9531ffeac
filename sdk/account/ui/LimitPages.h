#pragma once
// The pages that end a login attempt without logging in: the limit page
// (401: the text of the account at hand, written at every showing; an
// empty text keeps the resource's own), the cooling-off page (406: the
// old layout on Overseas, the new one on Mainland, the text written at
// every showing) and the identity page (403: its submit only shows a
// toast). Main thread.
#include <memory>
#include <string>

#include "platform/ui/InputField.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "sdk/account/ui/SDKUILoginBase.h"
#include "sdk/account/ui/ToastUI.h"

namespace Quorvel::Sdk::Account {

class SDKUILoginLimitView : public SDKUILoginBase {
public:
    platform::ComponentRef<platform::ui::Button> closeButton;
    platform::ComponentRef<platform::ui::Text> contentText;
    platform::ComponentRef<platform::ui::Button> otherLoginButton;
    platform::ComponentRef<platform::ui::Button> contactButton;
    // The request's text, written by the controller before it shows the page.
    std::string Content;

    void Show() override;

protected:
    void Init() override;
    void DeInit() override;
};

class SDKUICoolDownTipsView : public SDKUILoginBase {
public:
    // The Overseas layout's widgets.
    platform::ComponentRef<platform::ui::Button> closeButton;
    platform::ComponentRef<platform::ui::Text> contentLabel;
    platform::ComponentRef<platform::ui::Button> recallButton;
    platform::ComponentRef<platform::ui::Button> switchButton;
    // Set in the resource: the two layouts and the Mainland layout's widgets.
    platform::ObjectRef oldView;
    platform::ObjectRef newView;
    platform::ComponentRef<platform::ui::Button> activeBtn;
    platform::ComponentRef<platform::ui::Button> otherBtn;
    platform::ComponentRef<platform::ui::Text> contentLabelNew;
    platform::ComponentRef<platform::ui::Text> tips;
    std::string Content;

    void Show() override;

protected:
    void Init() override;
    void DeInit() override;
};

class SDKUIAntiAddictionView : public SDKUILoginBase {
public:
    platform::ComponentRef<platform::ui::Button> closeButton;
    platform::ComponentRef<platform::ui::InputField> nameInputField;
    platform::ComponentRef<platform::ui::InputField> idInputField;
    platform::ComponentRef<platform::ui::Button> commitButton;
    platform::ComponentRef<platform::ui::Button> otherLoginButton;

    static constexpr const char* kNotReadyToast = "实名认证功能暂未开发";

protected:
    void Init() override;
    void DeInit() override;

private:
    std::shared_ptr<ToastUI> toast_ = std::make_shared<ToastUI>();
};

}  // namespace Quorvel::Sdk::Account
