/*
 * Moves a send-code button between its normal, sending and counting looks, while countdown_ does
 * the counting. The normal label lives in smsTextValue_: Awake and SendingStatus store it and
 * ResetTimer writes it back, so SendingStatus has to be called while the button shows its normal
 * text. A count ends in ResetTimer either through a tick or through the catch-up on a focus
 * change.
 */
#include "sdk/account/ui/QVSmsCodeButtonTimerHandler.h"

#include "platform/base/Format.h"
#include "platform/engine/Player.h"
#include "sdk/account/ui/LoginPageServices.h"

namespace Quorvel::Sdk::Account {

void QVSmsCodeButtonTimerHandler::Awake() {
    // Kept from the start, so that a ResetTimer with no SendingStatus before it still has a label
    // to restore.
    smsTextValue_ = Label();
    countdown_.Create(GetPlayer(), timerSeconds, [this] { Tick(); });
}

void QVSmsCodeButtonTimerHandler::OnDestroy() {
    countdown_.Cancel();
}

void QVSmsCodeButtonTimerHandler::SendingStatus() {
    SetInteractable(false);
    // Must be read before the next line overwrites it, or ResetTimer would bring back the sending
    // text.
    smsTextValue_ = Label();
    SetLabel(LoginPages::Localized(kSendingKey));
}

void QVSmsCodeButtonTimerHandler::StartTimer() {
    SetInteractable(false);
    // Written at once, so the sending text does not stay until the first tick.
    SetLabel(platform::Format("{0}s", countdown_.Seconds()));
    countdown_.Resume();
}

void QVSmsCodeButtonTimerHandler::ResetTimer() {
    countdown_.Reset();
    SetInteractable(true);
    SetLabel(smsTextValue_);
}

void QVSmsCodeButtonTimerHandler::Tick() {
    if (countdown_.Step())
        ResetTimer();
    else
        SetLabel(platform::Format("{0}s", countdown_.Seconds()));
}

void QVSmsCodeButtonTimerHandler::OnApplicationFocus(bool hasFocus) {
    // The cast comes before the division to keep the fraction: 2500 ms becomes 2.5, not 2.
    const double now = static_cast<double>(GetPlayer().Clock().RealtimeMs()) / 1000.0;
    if (countdown_.CatchUp(hasFocus, now))
        ResetTimer();
}

std::string QVSmsCodeButtonTimerHandler::Label() const {
    const auto* text = smsText.Get();
    return text ? text->text : std::string();
}

void QVSmsCodeButtonTimerHandler::SetLabel(const std::string& value) {
    if (auto* text = smsText.Get())
        text->text = value;
}

void QVSmsCodeButtonTimerHandler::SetInteractable(bool on) {
    if (auto* button = smsButton.Get())
        button->interactable = on;
}

std::function<void(SendCodeStatus)> QVSmsCodeButtonTimerHandler::StatusAction(
    platform::ComponentRef<QVSmsCodeButtonTimerHandler> countdown, bool resetOnOther) {
    return CountdownStatusAction(std::move(countdown), resetOnOther);
}

}  // namespace Quorvel::Sdk::Account
