/*
 * Serves password login and code login with one page, where the flag given to Show picks the
 * visible container and, through isPwd_, what the login button checks and sends. Init binds the
 * buttons and the history list, and DeInit takes those listeners off again. Page changes go to the
 * controller, while login and code requests go to the handler, and either may be missing.
 * AccountFields is built anew at each use to find the account field, so the page stores no choice
 * between e-mail and phone.
 */
#include "sdk/account/ui/SDKUIEmailOrPhonePwdView.h"

#include "sdk/account/ui/AccountInput.h"
#include "sdk/account/ui/ILoginUIHandler.h"
#include "sdk/account/ui/InputHelpers.h"
#include "sdk/account/ui/LoginPageServices.h"
#include "sdk/account/ui/PageWidgets.h"
#include "sdk/account/ui/SDKUILoginController.h"

namespace Quorvel::Sdk::Account {

using namespace PageWidgets;

void SDKUIEmailOrPhonePwdView::Init() {
    Bind(retrieveButton, [this] { Open(LoginUIPage::RetrievePage()); });
    Bind(registerButton, [this] { Open(LoginUIPage::RegisterPage()); });
    Bind(loginButton, [this] { OnLoginAction(); });
    Bind(smsCodeViewButton, [this] { Open(LoginUIPage::CodeLoginPage()); });
    Bind(pwdViewButton, [this] { Open(LoginUIPage::PwdLoginPage("")); });
    BindHandler(closeButton, &ILoginUIHandler::CloseUI);
    Bind(backButton, [this] { Open(LoginUIPage::SelectPage()); });
    Bind(smsButton, [this] { OnSendSMSAction(); });
    if (auto* list = recordScrollView.Get()) {
        // The list asks this handler for its accounts and tells it about deletions, so without it
        // the list stays empty.
        list->Handler = Handler();
        list->onSelectRecord.AddListener([this](const std::string& account) { OnFillAccountInputField(account); });
        list->onRemoveAllItem.AddListener([this] { OnClearAccountInputField(); });
    }
}

// The listeners bound in Init capture this, so they have to come off before the page goes away.
// The list keeps its Handler pointer, which its own OnDestroy clears.
void SDKUIEmailOrPhonePwdView::DeInit() {
    UnbindAll({&retrieveButton, &registerButton, &loginButton, &smsCodeViewButton, &pwdViewButton, &closeButton,
               &backButton, &smsButton});
    if (auto* list = recordScrollView.Get()) {
        list->onSelectRecord.RemoveAllListeners();
        list->onRemoveAllItem.RemoveAllListeners();
    }
}

void SDKUIEmailOrPhonePwdView::FirstShow() {
    const auto accounts = Handler() ? Handler()->GetAccounts() : std::vector<std::string>{};
    // Accounts come newest first: from "b", "a" the field is filled with "b".
    const std::string newest = accounts.empty() ? std::string() : accounts.front();
    // With an account but no field nothing happens and the history buttons stay; they are hidden
    // only when there is no history to offer.
    if (auto* field = AccountFields{emailInputField, phoneInputField}.Field(); field && !newest.empty())
        field->SetText(newest);
    else if (newest.empty())
        HideHistoryButtons();
}

void SDKUIEmailOrPhonePwdView::Show(bool isPwd, const std::string& /*defaultAccount*/) {
    // Remembered for OnLoginAction, which has to check the field of the container shown here.
    isPwd_ = isPwd;
    AccountFields{emailInputField, phoneInputField}.ShowForTarget();
    SetShown(pwdContainer, isPwd);
    SetShown(verifyCodeContainer, !isPwd);
    // Each mode shows the button that leads to the other: with isPwd true the password container
    // and the button to code login are visible.
    SetShown(pwdViewButton, !isPwd);
    SetShown(smsCodeViewButton, isPwd);
    SDKUILoginBase::Show();
}

void SDKUIEmailOrPhonePwdView::Hide() {
    // The password and the code do not survive hiding, while the account field keeps its text for
    // the next Show.
    Clear(pwdInputField);
    Clear(smsInputField);
    SDKUILoginBase::Hide();
}

void SDKUIEmailOrPhonePwdView::OnLoginAction() {
    const auto account = AccountFields{emailInputField, phoneInputField}.ValidAccount(*toast_);
    if (!account)
        return;
    if (isPwd_) {
        // White space at both ends is dropped before the check, so " abc " is checked and sent as
        // "abc".
        const std::string password = LoginPages::TrimmedText(pwdInputField.Get());
        if (!AccountInput::CheckPassword(*toast_, password))
            return;
        if (auto* h = Handler())
            h->LoginWithPassword(*account, password);
    } else {
        const std::string code = LoginPages::TrimmedText(smsInputField.Get());
        if (!AccountInput::CheckCode(*toast_, code))
            return;
        if (auto* h = Handler())
            h->LoginWithCode(*account, code);
    }
}

void SDKUIEmailOrPhonePwdView::OnSendSMSAction() {
    const auto account = AccountFields{emailInputField, phoneInputField}.ValidAccount(*toast_);
    if (!account)
        return;
    // The button is not touched here: the countdown moves only through the status action, so
    // without a handler it stays as it was.
    if (auto* h = Handler())
        h->SendVerificationCode(*account, AccountInput::Category(), CodeAction::Login,
                                QVSmsCodeButtonTimerHandler::StatusAction(timerHandler, false));
}

void SDKUIEmailOrPhonePwdView::OnFillAccountInputField(const std::string& account) {
    if (auto* field = AccountFields{emailInputField, phoneInputField}.Field())
        field->SetText(account);
}

// Called when the last history row is removed. It empties the field even if the user typed the
// text by hand, and hides the buttons that would open an empty list.
void SDKUIEmailOrPhonePwdView::OnClearAccountInputField() {
    if (auto* field = AccountFields{emailInputField, phoneInputField}.Field())
        field->SetText("");
    HideHistoryButtons();
}

void SDKUIEmailOrPhonePwdView::Open(const LoginUIPage& page) {
    if (auto* c = Controller())
        c->OpenPage(page);
}

void SDKUIEmailOrPhonePwdView::HideHistoryButtons() {
    // Sent by message name from the page's own object, so the page needs no reference to the
    // receivers.
    Owner().BroadcastMessage(QVInputFieldExtension::kRecordMessage, false);
}

}  // namespace Quorvel::Sdk::Account
