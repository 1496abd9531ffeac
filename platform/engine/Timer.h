#pragma once
// The timer utility: a one-shot or looping timer on scaled game time or on
// unscaled real time, run by the Player's scheduler in the frame phase
// "coroutines and timers". Main thread only.
//
// A timer is due once its clock reached the end of its period: a one-shot
// timer then completes (onComplete) and is done; a looping one completes
// once and starts its next period on the interval grid (at most one fire a
// frame; after a long frame the next stays on the grid, no burst). The
// optional onUpdate runs every frame while the timer runs, with the seconds
// elapsed in the current period. Pause stops it; Resume starts a fresh
// period. An owner ends the timer when it is destroyed.
#include <functional>
#include <memory>

namespace platform {

class GameObject;
class Player;

namespace detail {
class Scheduler;
}

class Timer {
public:
    struct Options {
        double durationSeconds = 0;  // 0: every frame
        bool looping = false;
        bool realTime = false;  // unscaled real time instead of game time
        bool startPaused = false;
        std::function<void()> onComplete;
        std::function<void(double elapsedSeconds)> onUpdate;
        GameObject* owner = nullptr;   // optional: ends the timer when destroyed
        double firstDelaySeconds = -1;  // the first period, when 0 or more
    };

    // Registers a timer with the current Player (Player::Current()).
    static std::shared_ptr<Timer> Register(Options options);
    static std::shared_ptr<Timer> Register(Player& player, Options options);

    void Pause();
    void Resume();   // a fresh period from now
    void Cancel();   // ends it for good
    bool IsPaused() const { return paused_; }
    bool IsCancelled() const { return cancelled_; }
    // Completed (one-shot), cancelled, or its owner was destroyed.
    bool IsDone() const;
    // Seconds elapsed in the current period (0 while paused or done).
    double ElapsedSeconds() const;

private:
    friend class detail::Scheduler;
    double Now() const;
    bool Ended() const;

    Player* player_ = nullptr;
    Options options_;
    double periodStartMs_ = 0;
    double nextDueMs_ = 0;
    double intervalMs_ = 0;
    bool paused_ = false;
    bool cancelled_ = false;
    bool completed_ = false;
    bool hasOwner_ = false;
    std::weak_ptr<GameObject> owner_;
};

// GameObject::Repeat's task: a looping game-time timer owned by the object.
using RepeatingTask = Timer;

}  // namespace platform
