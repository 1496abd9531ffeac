#include "sdk/account/ui/QVSmsCodeButtonTimerHandler.h"

#include "platform/base/Format.h"
#include "platform/engine/Player.h"
#include "sdk/account/ui/LoginPageServices.h"
#include "sdk/account/ui/UiThread.h"

namespace Quorvel::Sdk::Account {

void QVSmsCodeButtonTimerHandler::Awake() {
    seconds_ = timerSeconds;
    smsTextValue_ = Label();
    platform::Timer::Options options;
    options.durationSeconds = 1;
    options.looping = true;
    options.realTime = true;
    options.startPaused = true;
    options.onComplete = [this] { Tick(); };
    timer_ = platform::Timer::Register(GetPlayer(), std::move(options));
}

void QVSmsCodeButtonTimerHandler::OnDestroy() {
    if (timer_)
        timer_->Cancel();
    timer_.reset();
}

void QVSmsCodeButtonTimerHandler::SendingStatus() {
    SetInteractable(false);
    smsTextValue_ = Label();
    SetLabel(LoginPages::Localized(kSendingKey));
}

void QVSmsCodeButtonTimerHandler::StartTimer() {
    SetInteractable(false);
    SetLabel(platform::Format("{0}s", seconds_));
    if (timer_)
        timer_->Resume();
}

void QVSmsCodeButtonTimerHandler::ResetTimer() {
    if (timer_)
        timer_->Pause();
    seconds_ = timerSeconds;
    SetInteractable(true);
    SetLabel(smsTextValue_);
}

void QVSmsCodeButtonTimerHandler::Tick() {
    --seconds_;
    if (seconds_ <= 0)
        ResetTimer();
    else
        SetLabel(platform::Format("{0}s", seconds_));
}

void QVSmsCodeButtonTimerHandler::OnApplicationFocus(bool hasFocus) {
    if (!Running())
        return;
    const double now = static_cast<double>(GetPlayer().Clock().RealtimeMs()) / 1000.0;
    if (!hasFocus) {
        inBackgroundSeconds_ = now;
        return;
    }
    const double elapsed = now - inBackgroundSeconds_;
    if (elapsed >= seconds_)
        ResetTimer();
    else
        seconds_ = static_cast<int>(seconds_ - elapsed);
    inBackgroundSeconds_ = 0;
}

bool QVSmsCodeButtonTimerHandler::Running() const {
    return timer_ && !timer_->IsPaused() && !timer_->IsCancelled();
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
    return [countdown = std::move(countdown), resetOnOther](SendCodeStatus status) {
        UiThread::Run([countdown, resetOnOther, status] {
            auto* c = countdown.Get();
            if (!c)
                return;
            if (status == SendCodeStatus::Sending)
                c->SendingStatus();
            else if (status == SendCodeStatus::Finished)
                c->StartTimer();
            else if (status == SendCodeStatus::Failure || resetOnOther)
                c->ResetTimer();
        });
    };
}

}  // namespace Quorvel::Sdk::Account
