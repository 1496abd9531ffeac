/*
 * Picks the account field by target, checks what the user typed and reports a bad value. The
 * target is asked for anew in each call, so no choice is stored that could go stale. A check stops
 * at its first failure, which keeps it to one toast per attempt.
 */
#include "sdk/account/ui/AccountInput.h"

#include "platform/base/Text.h"
#include "sdk/account/ui/LoginPageServices.h"
#include "sdk/account/ui/ToastUI.h"
#include "sdk/core/ZeltoStringUtils.h"

namespace Quorvel::Sdk::Account {

// Null when the chosen reference is empty, so callers have to test it.
platform::ui::InputField* AccountFields::Field() const {
    return LoginPages::IsMainland() ? phone.Get() : email.Get();
}

// A missing field is skipped; the other one is still switched.
void AccountFields::ShowForTarget() const {
    const bool mainland = LoginPages::IsMainland();
    if (auto* e = email.Get())
        e->Owner().SetActive(!mainland);
    if (auto* p = phone.Get())
        p->Owner().SetActive(mainland);
}

std::optional<std::string> AccountFields::ValidAccount(ToastUI& toast) const {
    const bool mainland = LoginPages::IsMainland();
    std::string account = LoginPages::TrimmedText(mainland ? phone.Get() : email.Get());
    // Stays null while the account is good; otherwise it holds a string table key, not display
    // text.
    const char* failure = nullptr;
    if (mainland) {
        if (account.empty())
            failure = "account.login.tips.phone.empty";
        else if (!Core::ZeltoStringUtils::IsMatchPhone(account))
            failure = "account.login.tips.phone.invalid";
    } else {
        if (account.empty())
            failure = "account.login.tips.email.empty";
        else if (!Core::ZeltoStringUtils::IsMatchEmail(account))
            failure = "account.login.tips.email.invalid";
    }
    if (failure) {
        LoginPages::ShowInputFailure(toast, failure);
        return std::nullopt;
    }
    return account;
}

namespace AccountInput {

bool CheckPassword(ToastUI& toast, const std::string& password) {
    // Length counts UTF-16 units: seven letters fail, while four characters outside the basic
    // plane count as eight and pass. Emptiness is tested first to give it its own message.
    const char* failure = password.empty()                    ? "account.login.tips.password.empty"
                          : platform::Utf16Length(password) < 8 ? "account.login.tips.password.length.require"
                                                              : nullptr;
    if (failure)
        LoginPages::ShowInputFailure(toast, failure);
    return failure == nullptr;
}

// Any non-empty code passes; its length and digits are not looked at.
bool CheckCode(ToastUI& toast, const std::string& code) {
    if (!code.empty())
        return true;
    LoginPages::ShowInputFailure(toast, "account.page.login.code.title");
    return false;
}

CodeCategory Category() {
    return LoginPages::IsMainland() ? CodeCategory::Phone : CodeCategory::Email;
}

}  // namespace AccountInput
}  // namespace Quorvel::Sdk::Account
