/*
 * Runs the account binding form and the swap between it and the two steps of the newer phone
 * binding. Awake hides what differs between the phone and e-mail forms, and a reload method then
 * shows the widgets of one of them. Sending a code and submitting both check the input first, stop
 * at the first bad value and go through Handler, which may be null. The service target is read
 * again at each action, so it decides the rules at that moment.
 */
#include "sdk/account/ui/SDKUIBindView.h"

#include "sdk/account/ui/AccountInput.h"
#include "sdk/account/ui/LoginPageServices.h"
#include "sdk/account/ui/PageWidgets.h"
#include "sdk/account/ui/SDKUINewBindPhoneView.h"
#include "sdk/account/ui/SDKUINewPhoneView.h"
#include "sdk/core/ModuleRegister.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Account {
namespace {

using namespace PageWidgets;

// A missing profile reads as not a guest: the server answers.
bool ProfileIsGuest() {
    const auto account = Core::ModuleRegister::Service().Get<Core::IRegisterAccountService>(
        Core::ServiceIdentifier::AccountService);
    const auto profile = account ? account->Profile() : nullptr;
    return profile && profile->IsGuest();
}

}  // namespace

void SDKUIBindView::Awake() {
    Bind(closeButton, [this] { Cancel(); });
    Bind(bindButton, [this] { StartBinding(); });
    Bind(sendCodeButton, [this] { SendSmsCode(); });
    // Only what differs between the forms starts hidden; codeInputField is left alone because both
    // forms use it.
    SetShown(phoneBindTitle, false);
    SetShown(emailBindTitle, false);
    SetShown(closeButton, false);
    SetShown(pwdInputField, false);
    SetShown(emailInputField, false);
    SetShown(phoneInputField, false);
}

void SDKUIBindView::OnDestroy() {
    // The click listeners capture this, so they must not outlive the component.
    UnbindAll({&closeButton, &bindButton, &sendCodeButton});
}

void SDKUIBindView::RoloadBindPhoneUI(bool fored) {
    // The swap to the first step does not end the method: the widgets of the older form are still
    // set below.
    if (LoginPages::IsMainland() && fored)
        GotoNewBindPhoneView();
    SetShown(emailBindTitle, false);
    // A forced binding offers no way to close the form.
    SetShown(closeButton, !fored);
    SetShown(pwdInputField, false);
    SetShown(emailInputField, false);
    SetShown(phoneBindTitle, true);
    SetShown(phoneInputField, true);
    SetShown(codeInputField, true);
}

void SDKUIBindView::ReloadBindEmailUI() {
    SetShown(phoneBindTitle, false);
    SetShown(phoneInputField, false);
    SetShown(closeButton, true);
    SetShown(pwdInputField, true);
    SetShown(emailInputField, true);
    SetShown(codeInputField, true);
    SetShown(emailBindTitle, true);
}

void SDKUIBindView::GotoNewBindPhoneView() {
    SetShown(oldBindView, false);
    SetShown(newSendCodeView, false);
    SetShown(newBindPhoneView, true);
}

// Exactly one of the three views is left shown; the number is passed on so that the code step can
// display it.
void SDKUIBindView::GotoNewSendSmsCodeView(const std::string& phone) {
    SetShown(oldBindView, false);
    SetShown(newSendCodeView, true);
    if (auto* step2 = newSendCodeView.Get())
        step2->SetContentPhoneNumber(phone);
    SetShown(newBindPhoneView, false);
}

void SDKUIBindView::Cancel() {
    if (Handler)
        Handler->CloseUI();
}

void SDKUIBindView::SendSmsCode() {
    const auto account = AccountFields{emailInputField, phoneInputField}.ValidAccount(*_toast);
    if (!account || !Handler)
        return;
    const bool mainland = LoginPages::IsMainland();
    // The profile is read only outside Mainland. There a guest gets GuestBindEmail and any other
    // user ConfirmEmail, which is also the result when the profile is missing, since
    // ProfileIsGuest is then false.
    const CodeAction action = mainland         ? CodeAction::LoginBindAccount
                              : ProfileIsGuest() ? CodeAction::GuestBindEmail
                                                 : CodeAction::ConfirmEmail;
    // The false leaves the countdown as it is on statuses other than Sending, Finished and
    // Failure.
    Handler->SendVerificationCode(*account, mainland ? CodeCategory::Phone : CodeCategory::Email, action,
                                  QVSmsCodeButtonTimerHandler::StatusAction(timerHandler, false));
}

void SDKUIBindView::StartBinding() {
    const bool mainland = LoginPages::IsMainland();
    const auto account = AccountFields{emailInputField, phoneInputField}.ValidAccount(*_toast);
    if (!account)
        return;
    // Only the e-mail form has a password. On Mainland its field is hidden, so checking it would
    // block the phone form with an error the user cannot correct.
    if (!mainland && !AccountInput::CheckPassword(*_toast, LoginPages::TrimmedText(pwdInputField.Get())))
        return;
    const std::string code = LoginPages::TrimmedText(codeInputField.Get());
    // Checked last, so the user meets one failure at a time in the order account, password, code.
    if (!AccountInput::CheckCode(*_toast, code))
        return;
    // The handler's own flag decides whether the binding is forced, not the value last passed to
    // RoloadBindPhoneUI.
    if (mainland && Handler && Handler->IsForedBindPhone())
        Handler->ForedBindAccountWithPhone(*account, code);
}

}  // namespace Quorvel::Sdk::Account
