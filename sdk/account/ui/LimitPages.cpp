/*
 * Connects the pages' buttons to the login handler and writes the texts that explain the stop.
 * Init and DeInit mirror each other, so a button bound in one must be listed in the other. Content
 * has to be set before Show, which copies it into the label and then lets the base class show the
 * page.
 */
#include "sdk/account/ui/LimitPages.h"

#include "sdk/account/ui/ILoginUIHandler.h"
#include "sdk/account/ui/LoginPageServices.h"
#include "sdk/account/ui/PageWidgets.h"

namespace Quorvel::Sdk::Account {

using namespace PageWidgets;

namespace {

void WriteText(const platform::ComponentRef<platform::ui::Text>& label, const std::string& text) {
    if (auto* l = label.Get())
        l->text = text;
}

}  // namespace

void SDKUILoginLimitView::Init() {
    BindHandler(closeButton, &ILoginUIHandler::CloseUI);
    BindHandler(otherLoginButton, &ILoginUIHandler::SwitchOther);
    BindHandler(contactButton, &ILoginUIHandler::OpenContactUs);
}

void SDKUILoginLimitView::DeInit() {
    UnbindAll({&closeButton, &otherLoginButton, &contactButton});
}

void SDKUILoginLimitView::Show() {
    // Every showing: a second restricted account reads its own reason.
    if (!Content.empty())
        WriteText(contentText, Content);
    SDKUILoginBase::Show();
}

void SDKUICoolDownTipsView::Init() {
    // Both layouts are hidden first, so the one chosen is the only one showing, however the
    // resource was saved.
    SetShown(oldView, false);
    SetShown(newView, false);
    SetShown(LoginPages::IsMainland() ? newView : oldView, true);
    // The buttons of both layouts are bound, whichever is shown: recallButton and activeBtn share
    // one call, as do switchButton and otherBtn.
    BindHandler(closeButton, &ILoginUIHandler::CloseUI);
    BindHandler(recallButton, &ILoginUIHandler::RevokeDeleteAccount);
    BindHandler(activeBtn, &ILoginUIHandler::RevokeDeleteAccount);
    BindHandler(switchButton, &ILoginUIHandler::SwitchOther);
    BindHandler(otherBtn, &ILoginUIHandler::SwitchOther);
}

void SDKUICoolDownTipsView::DeInit() {
    UnbindAll({&closeButton, &recallButton, &activeBtn, &switchButton, &otherBtn});
}

void SDKUICoolDownTipsView::Show() {
    if (!Content.empty()) {
        // Uses the same test as Init, so the text goes to the visible layout. On Mainland the tips
        // text is hidden too, but only when there is a Content to show.
        if (LoginPages::IsMainland()) {
            SetShown(tips, false);
            WriteText(contentLabelNew, Content);
        } else {
            WriteText(contentLabel, Content);
        }
    }
    SDKUILoginBase::Show();
}

void SDKUIAntiAddictionView::Init() {
    BindHandler(closeButton, &ILoginUIHandler::CloseUI);
    Bind(commitButton, [this] { toast_->ShowFail(kNotReadyToast, LoginPages::kToastSeconds); });
    BindHandler(otherLoginButton, &ILoginUIHandler::SwitchOther);
}

void SDKUIAntiAddictionView::DeInit() {
    UnbindAll({&closeButton, &commitButton, &otherLoginButton});
}

}  // namespace Quorvel::Sdk::Account
