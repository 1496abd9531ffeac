/*
 * Collects an SMS code for a phone number and binds the account with it. Text typed into the
 * single input field is spread over the boxes by OnInputFieldValueChangedAction, which submits
 * through OnAutoBindPhoneAction at full length. A resend goes to the handler with a status action
 * made from this view; StartTimer, Tick and ResetTimer then run the wait and give the button back.
 * Both requests use phoneNumber, so SetContentPhoneNumber has to be called before either.
 */
#include "sdk/account/ui/SDKUINewPhoneView.h"

#include "platform/base/Format.h"
#include "platform/base/Text.h"
#include "platform/engine/Player.h"
#include "sdk/account/ui/LoginPageServices.h"
#include "sdk/account/ui/PageWidgets.h"
#include "sdk/account/ui/SDKUIBindView.h"
#include "sdk/account/ui/UiThread.h"

namespace Quorvel::Sdk::Account {
namespace {

constexpr const char* kCountdownFormat = "{0} 秒后可重新发送验证码";

// The text's characters (whole UTF-8 sequences), at most `limit`.
std::vector<std::string> Characters(const std::string& text, std::size_t limit) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size() && out.size() < limit) {
        std::size_t end = i + 1;
        // Bytes of the form 10xxxxxx continue a character and stay with its first byte: "1é" is
        // the bytes 31 C3 A9 and gives two entries, not three.
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
        out.push_back(text.substr(i, end - i));
        i = end;
    }
    return out;
}

// Counts the bytes that start a character, by the same rule as Characters but without a limit.
std::size_t CharacterCount(const std::string& text) {
    std::size_t count = 0;
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

platform::ui::Text* BoxLabel(const platform::ComponentRef<platform::ui::Button>& box) {
    auto* b = box.Get();
    return b ? b->Owner().GetComponentInChildren<platform::ui::Text>(true) : nullptr;
}

}  // namespace

void SDKUINewPhoneView::Awake() {
    WarnTips(false);
    if (auto* b = sendCodeBtn.Get())
        b->interactable = false;
    // The results are dereferenced directly, so both constants must remain valid color strings.
    // They are set before Start, whose SetSendButton call already uses them.
    enableTextColor = *platform::ui::ParseHtmlColor(kEnableColor);
    disableTextColor = *platform::ui::ParseHtmlColor(kDisableColor);
    if (auto* field = mainInputField.Get())
        field->characterLimit = static_cast<int>(numberBtn.size());
    timer.Create(GetPlayer(), timeSeconds, [this] { Tick(); });
}

void SDKUINewPhoneView::Start() {
    timer.SetSeconds(timeSeconds);
    SetSendButton(true);
    if (auto* field = mainInputField.Get())
        valueListener_ =
            field->onValueChanged.AddListener([this](const std::string& value) { OnInputFieldValueChangedAction(value); });
    if (auto* b = sendCodeBtn.Get())
        clickListener_ = b->onClick.AddListener([this] { OnSendCodeAction(); });
}

// Both listeners and the timer action capture this view, so they must be gone before it is.
void SDKUINewPhoneView::OnDestroy() {
    if (auto* field = mainInputField.Get())
        field->onValueChanged.RemoveListener(valueListener_);
    if (auto* b = sendCodeBtn.Get())
        b->onClick.RemoveListener(clickListener_);
    timer.Cancel();
}

void SDKUINewPhoneView::SetContentPhoneNumber(const std::string& phone) {
    phoneNumber = phone;
    const auto units = platform::Utf8ToUtf16(phone);
    const auto first = units.substr(0, 3);
    // Keeps three leading and two trailing characters: 12345678901 is shown as 123******01. The
    // size test matters because size minus two would wrap around for a shorter text, and substr
    // would throw.
    const auto last = units.size() >= 2 ? units.substr(units.size() - 2) : units;
    if (auto* text = contentText.Get())
        text->text = "请输入短信验证码验证身份" + platform::Utf16ToUtf8(first) + "******" + platform::Utf16ToUtf8(last);
}

void SDKUINewPhoneView::SetSendButton(bool enabled) {
    if (auto* b = sendCodeBtn.Get()) {
        b->interactable = enabled;
        if (auto* label = b->Owner().GetComponentInChildren<platform::ui::Text>(true))
            label->color = enabled ? enableTextColor : disableTextColor;
    }
}

void SDKUINewPhoneView::SetSendLabel(const std::string& text) {
    if (auto* b = sendCodeBtn.Get())
        if (auto* label = b->Owner().GetComponentInChildren<platform::ui::Text>(true))
            label->text = text;
}

void SDKUINewPhoneView::OnSendCodeAction() {
    auto* form = mainBindView.Get();
    auto* handler = form ? form->GetHandler() : nullptr;
    if (!handler)
        return;
    handler->SendVerificationCode(phoneNumber, CodeCategory::Phone, CodeAction::LoginBindAccount,
                                  CountdownStatusAction(platform::ComponentRef<SDKUINewPhoneView>(this), false));
}

void SDKUINewPhoneView::SendingStatus() {
    SetSendButton(false);
    SetSendLabel("发送中...");
}

void SDKUINewPhoneView::StartTimer() {
    SetSendButton(false);
    // Written here so the wait shows at once instead of only after the first tick.
    SetSendLabel(platform::Format(kCountdownFormat, timer.Seconds()));
    timer.Resume();
}

void SDKUINewPhoneView::Tick() {
    if (timer.Step())
        ResetTimer();
    else
        SetSendLabel(platform::Format(kCountdownFormat, timer.Seconds()));
}

// The common end of a countdown, whether Tick reaches it or the catch-up after a focus change
// does.
void SDKUINewPhoneView::ResetTimer() {
    timer.Reset();
    SetSendButton(true);
    SetSendLabel("获取验证码");
}

void SDKUINewPhoneView::OnApplicationFocus(bool hasFocus) {
    // Milliseconds become seconds, 61500 giving 61.5. A true result from CatchUp is handled like
    // the last tick.
    const double now = static_cast<double>(GetPlayer().Clock().RealtimeMs()) / 1000.0;
    if (timer.CatchUp(hasFocus, now))
        ResetTimer();
}

void SDKUINewPhoneView::WarnTips(bool show) {
    PageWidgets::SetShown(warnText, show);
}

void SDKUINewPhoneView::OnInputFieldValueChangedAction(const std::string& value) {
    // All boxes are blanked first, so deleting a character empties its box: going from "123" to
    // "12" clears the third.
    for (const auto& box : numberBtn)
        if (auto* label = BoxLabel(box))
            label->text.clear();
    // Capped at the number of boxes, which keeps numberBtn[i] in range below.
    const auto characters = Characters(value, numberBtn.size());
    for (std::size_t i = 0; i < characters.size(); ++i)
        if (auto* label = BoxLabel(numberBtn[i]))
            label->text = characters[i];
    // The sixth character submits by itself; with five or fewer the wrong-code notice is taken
    // down, so it disappears once the user starts correcting.
    if (CharacterCount(value) >= static_cast<std::size_t>(kCodeLength))
        OnAutoBindPhoneAction();
    else
        WarnTips(false);
}

void SDKUINewPhoneView::OnAutoBindPhoneAction() {
    SetSendButton(false);
    auto* form = mainBindView.Get();
    auto* handler = form ? form->GetHandler() : nullptr;
    if (!handler)
        return;
    const std::string code = LoginPages::TrimmedText(mainInputField.Get());
    // The error's content is not looked at, so each failure that arrives shows the same notice and
    // enables the send button again.
    handler->NewForedBindAccountWithPhone(
        phoneNumber, code, [view = platform::ComponentRef<SDKUINewPhoneView>(this)](const Core::ServiceError&) {
            UiThread::Run([view] {
                if (auto* v = view.Get()) {
                    v->WarnTips(true);
                    v->SetSendButton(true);
                }
            });
        });
}

// The boxes only display text; tapping one moves the focus to the field that takes the typing.
void SDKUINewPhoneView::OnFocusNumberAction() {
    if (auto* field = mainInputField.Get())
        field->ActivateInputField();
}

void SDKUINewPhoneView::OnBackInputPhoneNumberAction() {
    WarnTips(false);
    if (auto* form = mainBindView.Get())
        form->GotoNewBindPhoneView();
}

}  // namespace Quorvel::Sdk::Account
