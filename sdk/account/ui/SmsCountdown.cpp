/*
 * Keeps the seconds left next to a one-second timer, and leaves every decision about the end of
 * the count to the holder. The holder calls Create once, then Resume to count; its tick callback
 * calls Step, and its focus handler calls CatchUp. Either returning true means the count is over,
 * and the holder must then call Reset, since neither stops the timer itself.
 */
#include "sdk/account/ui/SmsCountdown.h"

#include "platform/engine/Timer.h"

namespace Quorvel::Sdk::Account {

SmsCountdown::~SmsCountdown() {
    Cancel();
}

void SmsCountdown::Create(platform::Player& player, int fullSeconds, std::function<void()> onTick) {
    // An earlier timer is cancelled first; otherwise two would tick and the count would drop twice
    // a second.
    Cancel();
    fullSeconds_ = fullSeconds;
    seconds_ = fullSeconds;
    platform::Timer::Options options;
    options.durationSeconds = 1;
    options.looping = true;
    options.realTime = true;
    options.startPaused = true;
    options.onComplete = std::move(onTick);
    timer_ = platform::Timer::Register(player, std::move(options));
}

void SmsCountdown::Cancel() {
    if (timer_)
        timer_->Cancel();
    timer_.reset();
}

void SmsCountdown::Resume() {
    if (timer_)
        timer_->Resume();
}

void SmsCountdown::Reset() {
    if (timer_)
        timer_->Pause();
    // The refill happens even without a timer.
    seconds_ = fullSeconds_;
}

bool SmsCountdown::Step() {
    --seconds_;
    return seconds_ <= 0;
}

bool SmsCountdown::CatchUp(bool hasFocus, double nowSeconds) {
    if (!Running())
        return false;
    if (!hasFocus) {
        inBackgroundSeconds_ = nowSeconds;
        return false;
    }
    const double elapsed = nowSeconds - inBackgroundSeconds_;
    inBackgroundSeconds_ = 0;
    // With 45 seconds left, 10.4 away gives 34.6, stored as 34; 45 or more away ends the count and
    // leaves the seconds as they were.
    if (elapsed >= seconds_)
        return true;
    seconds_ = static_cast<int>(seconds_ - elapsed);
    return false;
}

bool SmsCountdown::Running() const {
    return timer_ && !timer_->IsPaused() && !timer_->IsCancelled();
}

}  // namespace Quorvel::Sdk::Account
