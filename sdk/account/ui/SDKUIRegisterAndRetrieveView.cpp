/*
 * Serves registration and password recovery from one page. Show stores the mode in isRegister_ and
 * picks the widgets to match, and OnSendSmsAction reads the same flag to choose the code's purpose
 * and countdown. Both submit actions follow one chain: a valid account, then password and code
 * from that mode's own fields, then a request to the handler; a failed check ends the action.
 */
#include "sdk/account/ui/SDKUIRegisterAndRetrieveView.h"

#include "sdk/account/ui/AccountInput.h"
#include "sdk/account/ui/ILoginUIHandler.h"
#include "sdk/account/ui/LoginPageServices.h"
#include "sdk/account/ui/PageWidgets.h"
#include "sdk/account/ui/SDKUILoginController.h"

namespace Quorvel::Sdk::Account {

using namespace PageWidgets;

void SDKUIRegisterAndRetrieveView::Init() {
    Bind(backButton, [this] {
        if (auto* c = Controller())
            c->OpenPage(LoginUIPage::PwdLoginPage(""));
    });
    BindHandler(closeButton, &ILoginUIHandler::CloseUI);
    // Both modes have their own send button but share one action, which tells them apart by
    // isRegister_ and not by the button pressed.
    Bind(smsButton, [this] { OnSendSmsAction(); });
    Bind(retSmsButton, [this] { OnSendSmsAction(); });
    Bind(registerButton, [this] { OnRegisterAction(); });
    Bind(retrieveButton, [this] { OnRetrieveAction(); });
}

void SDKUIRegisterAndRetrieveView::DeInit() {
    // The actions capture this page, so each button bound in Init has to be listed here.
    UnbindAll({&backButton, &closeButton, &smsButton, &retSmsButton, &registerButton, &retrieveButton});
}

void SDKUIRegisterAndRetrieveView::Show(bool isRegister) {
    isRegister_ = isRegister;
    AccountFields{emailInputField, phoneInputField}.ShowForTarget();
    SetShown(newPwdContainer, !isRegister);
    SetShown(newPwdInputField, !isRegister);
    SetShown(retrieveButton, !isRegister);
    SetShown(retrieveVCodeContainer, !isRegister);
    SetShown(pwdContainer, isRegister);
    SetShown(verifyCodeContainer, isRegister);
    SetShown(registerButton, isRegister);
    SDKUILoginBase::Show();
}

// Clears the password and code fields of both modes, since the next Show may choose the other one.
// The account fields keep their text.
void SDKUIRegisterAndRetrieveView::Hide() {
    Clear(pwdInputField);
    Clear(newPwdInputField);
    Clear(smsInputField);
    Clear(retSmsInputField);
    SDKUILoginBase::Hide();
}

void SDKUIRegisterAndRetrieveView::OnSendSmsAction() {
    const auto account = AccountFields{emailInputField, phoneInputField}.ValidAccount(*toast_);
    if (!account)
        return;
    // The countdown of the mode the request is sent in, kept for it.
    const auto& countdown = isRegister_ ? timerHandler : retTimerHandler;
    if (auto* h = Handler())
        h->SendVerificationCode(*account, AccountInput::Category(),
                                isRegister_ ? CodeAction::Signup : CodeAction::ChangePassword,
                                QVSmsCodeButtonTimerHandler::StatusAction(countdown, true));
}

void SDKUIRegisterAndRetrieveView::OnRegisterAction() {
    const auto account = AccountFields{emailInputField, phoneInputField}.ValidAccount(*toast_);
    if (!account)
        return;
    const std::string password = LoginPages::TrimmedText(pwdInputField.Get());
    const std::string code = LoginPages::TrimmedText(smsInputField.Get());
    // The password is checked first, and a failure there skips the code check, so the user is told
    // about one problem at a time.
    if (!AccountInput::CheckPassword(*toast_, password) || !AccountInput::CheckCode(*toast_, code))
        return;
    if (auto* h = Handler())
        h->RegisterAndLogin(*account, password, code);
}

void SDKUIRegisterAndRetrieveView::OnRetrieveAction() {
    const auto account = AccountFields{emailInputField, phoneInputField}.ValidAccount(*toast_);
    if (!account)
        return;
    // Recovery reads its own pair of fields; those used by OnRegisterAction belong to the other
    // mode.
    const std::string password = LoginPages::TrimmedText(newPwdInputField.Get());
    const std::string code = LoginPages::TrimmedText(retSmsInputField.Get());
    if (!AccountInput::CheckPassword(*toast_, password) || !AccountInput::CheckCode(*toast_, code))
        return;
    // The category is passed along here, the same one OnSendSmsAction gives when requesting the
    // code.
    if (auto* h = Handler())
        h->RetrievePassword(*account, password, code, AccountInput::Category());
}

}  // namespace Quorvel::Sdk::Account
