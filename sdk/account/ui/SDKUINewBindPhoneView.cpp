/*
 * Takes a phone number, checks its length and hands it to the binding form, which moves on to the
 * code step.
 */
#include "sdk/account/ui/SDKUINewBindPhoneView.h"

#include "platform/base/Text.h"
#include "sdk/account/ui/LoginPageServices.h"
#include "sdk/account/ui/PageWidgets.h"
#include "sdk/account/ui/SDKUIBindView.h"
#include "sdk/account/ui/ToastUI.h"

namespace Quorvel::Sdk::Account {

void SDKUINewBindPhoneView::Awake() {
    if (auto* field = phoneInputField.Get()) {
        field->keyboardType = platform::ui::KeyboardType::PhonePad;
        // The limit counts the raw text and is wider than a number, leaving room for stray spaces:
        // 11 digits with a space at each end make 13 characters, fit in 20, and pass once trimmed.
        field->characterLimit = kCharacterLimit;
    }
}

void SDKUINewBindPhoneView::Start() {
    PageWidgets::Bind(nextButton, [this] { OnNextPageAction(); });
}

void SDKUINewBindPhoneView::OnDestroy() {
    PageWidgets::UnbindAll({&nextButton});
}

void SDKUINewBindPhoneView::OnNextPageAction() {
    const std::string phone = LoginPages::TrimmedText(phoneInputField.Get());
    // Tested before the length so that an empty field gets its own message.
    if (phone.empty()) {
        ZeltoUIToast::ShowWarning("请填写手机号", LoginPages::kToastSeconds);
        return;
    }
    if (platform::Utf16Length(phone) != kPhoneLength) {
        ZeltoUIToast::ShowWarning("请正确填写手机号", LoginPages::kToastSeconds);
        return;
    }
    if (auto* form = mainBindView.Get())
        form->GotoNewSendSmsCodeView(phone);
}

}  // namespace Quorvel::Sdk::Account
