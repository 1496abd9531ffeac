/*
 * Builds the login selection from the server's list of login ways and routes each click to a
 * login. Init hides every login button first, then the configuration switches on those it enables,
 * so a button no item names stays hidden. The own-account button leads to the password page
 * through the controller, while the guest and provider buttons hand a login option to the window's
 * handler. Both routes pass the same consent check first.
 */
#include "sdk/account/ui/SDKUILoginSelectView.h"

#include "sdk/account/Logger.h"
#include "sdk/account/ui/ILoginUIHandler.h"
#include "sdk/account/ui/LoginPageServices.h"
#include "sdk/account/ui/PageWidgets.h"
#include "sdk/account/ui/SDKUILoginController.h"

namespace Quorvel::Sdk::Account {
using namespace PageWidgets;

void SDKUILoginSelectView::Init() {
    SetShown(quorvelLoginButton, false);
    SetShown(guestLoginButton, false);
    // The container starts hidden with its buttons and comes back only when a provider button is
    // switched on, so an empty provider row never shows.
    SetShown(providerLoginContainer, false);
    for (const auto* button : {&facebookButton, &twitterButton, &googleButton, &appleButton, &wechatButton,
                               &qqButton, &taptapButton})
        SetShown(*button, false);
    BuildButtons();
    SetShown(protocolContainer, LoginPages::IsMainland());

    BindHandler(closeButton, &ILoginUIHandler::CloseUI);
    Bind(quorvelLoginButton, [this] {
        // Own-account login needs a typed account and password, so this click changes page instead
        // of calling the handler, and opens the password page without a default account.
        if (!AgreementChecked())
            return;
        if (auto* c = Controller())
            c->OpenPage(LoginUIPage::PwdLoginPage(""));
    });
    Bind(guestLoginButton, [this] { LoginWith(std::make_shared<OptionGuestLogin>()); });
    Bind(facebookButton, [this] { LoginWith(std::make_shared<OptionFacebookLogin>()); });
    Bind(twitterButton, [this] { LoginWith(std::make_shared<OptionTwitterLogin>()); });
    Bind(googleButton, [this] { LoginWith(std::make_shared<OptionGoogleLogin>()); });
    Bind(appleButton, [this] { LoginWith(std::make_shared<OptionAppleLogin>()); });
    Bind(wechatButton, [this] { LoginWith(std::make_shared<OptionWeChatLogin>()); });
    Bind(qqButton, [this] { LoginWith(std::make_shared<OptionQQLogin>()); });
    Bind(taptapButton, [this] { LoginWith(std::make_shared<OptionTapTapLogin>()); });
    BindHandler(agreementButton, &ILoginUIHandler::OpenTermsOfUse);
    BindHandler(privacyProtocolButton, &ILoginUIHandler::OpenPrivacyPolicy);
}

void SDKUILoginSelectView::DeInit() {
    UnbindAll({&closeButton, &quorvelLoginButton, &guestLoginButton, &facebookButton, &twitterButton,
               &googleButton, &appleButton, &wechatButton, &qqButton, &taptapButton, &agreementButton,
               &privacyProtocolButton});
}

void SDKUILoginSelectView::BuildButtons() {
    const auto serverConfig = LoginPages::ServerConfig();
    if (!serverConfig) {
        Logger::Warning("No server configuration is stored: the login selection shows the own account only");
        SetShown(quorvelLoginButton, true);
        return;
    }
    for (const auto& item : serverConfig->AuthItems) {
        if (!item.Enable)
            continue;
        // A category that gives no login option is passed over, so an entry unknown here does not
        // stop the items after it.
        const auto option = LoginOptions::From(item.Category);
        if (!option)
            continue;
        const int id = option->Id();
        // E-mail and phone share one button: a list that enables both still shows a single
        // own-account button, and showing it twice changes nothing.
        if (id == OptionEmailLogin().Id() || id == OptionPhoneLogin().Id()) {
            SetShown(quorvelLoginButton, true);
        } else if (id == OptionGuestLogin().Id()) {
            // The guest button is switched on by itself and does not bring up the provider
            // container.
            SetShown(guestLoginButton, true);
        } else if (auto* button = ButtonOf(id)) {
            button->Owner().SetActive(true);
            SetShown(providerLoginContainer, true);
        }
    }
}

platform::ui::Button* SDKUILoginSelectView::ButtonOf(int optionId) const {
    // Ids are taken from the option classes themselves, so the table follows them if they change.
    // A new provider needs a row here as well as its button, its click binding and its entry in
    // the hide and unbind lists.
    const struct {
        int id;
        const platform::ComponentRef<platform::ui::Button>* button;
    } providers[] = {{OptionFacebookLogin().Id(), &facebookButton}, {OptionTwitterLogin().Id(), &twitterButton},
                     {OptionGoogleLogin().Id(), &googleButton},     {OptionAppleLogin().Id(), &appleButton},
                     {OptionWeChatLogin().Id(), &wechatButton},     {OptionQQLogin().Id(), &qqButton},
                     {OptionTapTapLogin().Id(), &taptapButton}};
    for (const auto& p : providers) {
        // This can still be null when the resource leaves the button unset; the caller then shows
        // neither the button nor, on its account, the container.
        if (p.id == optionId)
            return p.button->Get();
    }
    return nullptr;
}

bool SDKUILoginSelectView::AgreementChecked() {
    if (!LoginPages::IsMainland())
        return true;
    // A missing toggle counts as consent not given, so on Mainland the login is refused with the
    // toast.
    if (auto* toggle = protocolToggle.Get(); toggle && toggle->IsOn())
        return true;
    toast_->ShowFail(kConsentToast, LoginPages::kToastSeconds);
    return false;
}

// The option object is built for each click and moved on to the handler; without consent or
// without a handler it is simply dropped.
void SDKUILoginSelectView::LoginWith(LoginOptionsPtr options) {
    if (!AgreementChecked())
        return;
    if (auto* h = Handler())
        h->LoginWithProviderOptions(std::move(options), true);
}

}  // namespace Quorvel::Sdk::Account
