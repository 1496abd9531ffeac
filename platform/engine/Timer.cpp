/*
 * Sets up timers, hands those with work to do to the Player's scheduler, and answers questions
 * about their state. Options come in seconds, while the fields hold milliseconds on whichever
 * clock Now selects.
 */
#include "platform/engine/Timer.h"

#include <algorithm>
#include <stdexcept>

#include "platform/engine/Player.h"
#include "platform/engine/Scheduler.h"

namespace platform {

std::shared_ptr<Timer> Timer::Register(Options options) {
    return Register(Player::Current(), std::move(options));
}

std::shared_ptr<Timer> Timer::Register(Player& player, Options options) {
    auto timer = std::make_shared<Timer>();
    timer->player_ = &player;
    timer->intervalMs_ = std::max(options.durationSeconds, 0.0) * 1000.0;
    // An expired weak_ptr looks like one that was never set, so Ended needs hasOwner_ to tell the
    // two apart.
    if (options.owner) {
        timer->hasOwner_ = true;
        timer->owner_ = options.owner->weak_from_this();
    }
    // Must come before Now, which reads options_.realTime.
    timer->options_ = std::move(options);
    const double now = timer->Now();
    // With a duration of 2, a first delay of 0.5 makes the timer due at now + 500, and -1 at now +
    // 2000.
    const double first = timer->options_.firstDelaySeconds >= 0
                             ? timer->options_.firstDelaySeconds * 1000.0
                             : timer->intervalMs_;
    timer->periodStartMs_ = now;
    timer->nextDueMs_ = now + first;
    timer->paused_ = timer->options_.startPaused;
    // Such a timer is returned already cancelled, not as null, and is not scheduled.
    if (timer->Ended() || (!timer->options_.onComplete && !timer->options_.onUpdate)) {
        timer->cancelled_ = true;
    } else {
        player.Scheduler().AddTimer(timer);
    }
    return timer;
}

double Timer::Now() const {
    return options_.realTime ? static_cast<double>(player_->Clock().RealtimeMs())
                             : player_->TimeMs();
}

bool Timer::Ended() const {
    if (cancelled_ || completed_)
        return true;
    if (!hasOwner_)
        return false;
    auto owner = owner_.lock();
    return !owner || owner->IsDestroyed();
}

bool Timer::IsDone() const {
    return Ended();
}

void Timer::Pause() {
    paused_ = true;
}

void Timer::Resume() {
    if (!paused_ || Ended())
        return;
    paused_ = false;
    periodStartMs_ = Now();
    nextDueMs_ = periodStartMs_ + intervalMs_;
}

void Timer::Cancel() {
    cancelled_ = true;
}

double Timer::ElapsedSeconds() const {
    if (paused_ || Ended())
        return 0;
    // The inner max keeps the upper bound from falling below 0, which std::clamp forbids. A period
    // from 1000 to 3000 read at 3500 gives 2.0.
    return std::clamp(Now() - periodStartMs_, 0.0, std::max(nextDueMs_ - periodStartMs_, 0.0)) /
           1000.0;
}

}  // namespace platform
