#pragma once
// The Player's coroutine and timer scheduler: waits of the awaitables,
// CancelAfter timers and repeating tasks. Main thread only; run once a frame
// in the phase "coroutines and timers" (see Player.h).
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/Awaitables.h"
#include "platform/engine/Cancellation.h"

namespace platform {

class Player;
class Timer;

namespace detail {

// One suspended awaiter. The awaiter owns it too and marks it inactive when
// its coroutine frame goes away, so the scheduler never resumes a dead frame.
struct WaitEntry {
    enum class Outcome { Pending, Completed, Canceled, ShutDown, Failed };

    WaitAwaiter::Kind kind = WaitAwaiter::Kind::NextFrame;
    double dueMs = 0;        // Delay: game time when due; RealtimeDelay: real time
    std::int64_t frame = 0;  // frame count when suspended
    std::function<bool()> predicate;
    std::coroutine_handle<> handle;
    Outcome outcome = Outcome::Pending;
    std::exception_ptr error;      // Failed: what the predicate threw
    CancellationToken canceledBy;  // ShutDown: the scheduler's shutdown token
    CancellationRegistration tokenRegistration;

    bool IsActive() const { return outcome == Outcome::Pending && handle; }
    // Ends the wait with `how` and resumes the coroutine.
    void Finish(Outcome how);
};

// A CancelAfter deadline on unscaled real time. Owned by its source; the
// scheduler forgets it once the source drops it.
struct CancelTimer {
    std::int64_t dueRealMs = 0;
    std::function<void()> fire;
};

class Scheduler {
public:
    explicit Scheduler(Player& player);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    void AddWait(const std::shared_ptr<WaitEntry>& entry);
    void AddTimer(const std::shared_ptr<CancelTimer>& timer);
    void AddTimer(const std::shared_ptr<Timer>& timer);

    // The frame phase: CancelAfter deadlines due on real time, delays due on
    // game time, then those due on real time, next-frame and until-waits,
    // timers (and repeating tasks) due.
    void RunFrame();
    // The end of the frame (after the canvas update and the render): the
    // end-of-frame waits begun before this call.
    void RunEndOfFrame();

    // Player shutdown: every pending wait resumes with
    // OperationCanceledException(ShutdownToken()); later waits throw at once.
    void Shutdown();
    bool IsShutDown() const { return shutdown_.IsCancellationRequested(); }
    CancellationToken ShutdownToken() const { return shutdown_.Token(); }

    std::size_t PendingWaits() const;

private:
    void RunCancelTimers();
    // Resumes the waits of `list` due by `now`, earliest first.
    static void RunDelays(std::vector<std::shared_ptr<WaitEntry>>& list, double now);
    void RunFrameWaits();
    void RunTimers();

    Player& player_;
    CancellationTokenSource shutdown_;
    std::vector<std::shared_ptr<WaitEntry>> delays_;          // game time
    std::vector<std::shared_ptr<WaitEntry>> realtimeDelays_;  // real time
    std::vector<std::shared_ptr<WaitEntry>> frameWaits_;  // NextFrame and Until
    std::vector<std::shared_ptr<WaitEntry>> endOfFrameWaits_;
    std::vector<std::weak_ptr<CancelTimer>> cancelTimers_;
    std::vector<std::shared_ptr<Timer>> timers_;
};

}  // namespace detail
}  // namespace platform
