#pragma once
// The count of a send-code countdown, shared by the countdown button and the
// binding window's code step: a looping 1 s timer on real time without
// owner (created paused, cancelled with its holder), the seconds left, and
// the catch-up of a focus loss while counting (truncated to whole seconds
// after subtracting). Its holder draws the labels. Main thread.
#include <functional>
#include <memory>

#include "platform/engine/Scene.h"
#include "sdk/account/ui/ILoginUIHandler.h"
#include "sdk/account/ui/UiThread.h"

namespace platform {
class Player;
class Timer;
}  // namespace platform

namespace Quorvel::Sdk::Account {

class SmsCountdown {
public:
    SmsCountdown() = default;
    ~SmsCountdown();
    SmsCountdown(const SmsCountdown&) = delete;
    SmsCountdown& operator=(const SmsCountdown&) = delete;

    // The paused timer; `onTick` runs every second while it counts.
    void Create(platform::Player& player, int fullSeconds, std::function<void()> onTick);
    void Cancel();

    void Resume();
    // Paused, the seconds back to the full count.
    void Reset();
    // One second less; true when the count is over (the holder resets).
    bool Step();
    // A focus change; true when the count ended while away (the holder
    // resets). Nothing unless counting.
    bool CatchUp(bool hasFocus, double nowSeconds);

    bool Running() const;
    int Seconds() const { return seconds_; }
    void SetSeconds(int seconds) { seconds_ = seconds; }

private:
    std::shared_ptr<platform::Timer> timer_;
    int fullSeconds_ = 60;
    int seconds_ = 60;
    double inBackgroundSeconds_ = 0;
};

// The status action of a code request driving a countdown view C (its
// SendingStatus, StartTimer, ResetTimer): Sending -> SendingStatus,
// Finished -> StartTimer, Failure (and any other status with
// `resetOnOther`) -> ResetTimer; on the main thread (UiThread), nothing
// once the view is gone. Any thread.
template <class C>
std::function<void(SendCodeStatus)> CountdownStatusAction(platform::ComponentRef<C> view, bool resetOnOther) {
    return [view = std::move(view), resetOnOther](SendCodeStatus status) {
        UiThread::Run([view, resetOnOther, status] {
            auto* v = view.Get();
            if (!v)
                return;
            if (status == SendCodeStatus::Sending)
                v->SendingStatus();
            else if (status == SendCodeStatus::Finished)
                v->StartTimer();
            else if (status == SendCodeStatus::Failure || resetOnOther)
                v->ResetTimer();
        });
    };
}

}  // namespace Quorvel::Sdk::Account
