#pragma once
// The countdown on a send-code button: SendingStatus (button off, the
// sending text, the label before it kept), StartTimer ("60s", a looping
// 1 s timer on real time without owner, so it counts while its page is
// hidden), a tick a second ("59s" ... "1s", then ResetTimer), ResetTimer
// (button on, the kept label). A focus loss while counting is caught up
// when the app comes back (truncated to whole seconds; the label changes
// at the next tick). The timer ends with the component. Main thread (the
// pages reach it from other threads through StatusAction).
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/Scene.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "sdk/account/ui/ILoginUIHandler.h"
#include "sdk/account/ui/SmsCountdown.h"

namespace Quorvel::Sdk::Account {

class QVSmsCodeButtonTimerHandler : public platform::Component {
public:
    platform::ComponentRef<platform::ui::Button> smsButton;
    platform::ComponentRef<platform::ui::Text> smsText;
    int timerSeconds = 60;

    void SendingStatus();
    void StartTimer();
    void ResetTimer();
    int Seconds() const { return countdown_.Seconds(); }

    // The status action of a code request driving this countdown: Sending
    // -> SendingStatus, Finished -> StartTimer, anything else (with
    // `resetOnOther`) or Failure -> ResetTimer; on the main thread
    // (UiThread), nothing once the countdown is gone. Any thread.
    static std::function<void(SendCodeStatus)> StatusAction(
        platform::ComponentRef<QVSmsCodeButtonTimerHandler> countdown, bool resetOnOther);

    static constexpr const char* kSendingKey = "account.login.sending.code.title";

    void Awake() override;
    void OnApplicationFocus(bool hasFocus) override;
    void OnDestroy() override;

private:
    void Tick();
    void SetLabel(const std::string& text);
    void SetInteractable(bool on);
    std::string Label() const;

    SmsCountdown countdown_;
    std::string smsTextValue_;
};

}  // namespace Quorvel::Sdk::Account
