#pragma once
// The checks of the account pages (password and code page, register and
// reset page): the account field chosen by target at every use (phone on
// Mainland, e-mail on Overseas), texts trimmed of Unicode white space, and
// one 1 s failure toast of the account string table per bad input.
// Main thread.
#include <optional>
#include <string>

#include "platform/engine/Scene.h"
#include "platform/ui/InputField.h"
#include "sdk/account/SessionRequests.h"

namespace Quorvel::Sdk::Account {

class ToastUI;

struct AccountFields {
    const platform::ComponentRef<platform::ui::InputField>& email;
    const platform::ComponentRef<platform::ui::InputField>& phone;

    // The field of the configured target.
    platform::ui::InputField* Field() const;
    // Shows the target's field, hides the other.
    void ShowForTarget() const;
    // The trimmed account when it is valid; else its toast and nothing.
    std::optional<std::string> ValidAccount(ToastUI& toast) const;
};

namespace AccountInput {

// Password: empty, then shorter than 8; code: empty. False after its toast.
bool CheckPassword(ToastUI& toast, const std::string& password);
bool CheckCode(ToastUI& toast, const std::string& code);
// Phone on Mainland, Email on Overseas.
CodeCategory Category();

}  // namespace AccountInput
}  // namespace Quorvel::Sdk::Account
