#pragma once
// Awaitables of the current Player's scheduler. Main thread only; they
// resume in the frame phase "coroutines" (see Player.h). Each takes an
// optional token: when it fires, the coroutine resumes at once with
// OperationCanceledException and the wait is removed. A token already
// cancelled throws without suspending. Waits still pending when the Player
// shuts down end with OperationCanceledException (its scheduler's shutdown
// token); the awaiter unregisters itself if its coroutine frame is destroyed
// while suspended.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/engine/Cancellation.h"

namespace platform {

namespace detail {
struct WaitEntry;  // scheduler entry shared by the awaiters
}

class WaitAwaiter {
public:
    enum class Kind { Delay, RealtimeDelay, NextFrame, Until, EndOfFrame };
    WaitAwaiter(Kind kind, std::int64_t delayMs, std::function<bool()> predicate,
                CancellationToken token, bool alwaysSuspend = false);
    WaitAwaiter(WaitAwaiter&&) noexcept;
    ~WaitAwaiter();

    bool await_ready();
    void await_suspend(std::coroutine_handle<> h);
    void await_resume();

private:
    Kind kind_;
    std::int64_t delayMs_;
    std::function<bool()> predicate_;
    CancellationToken token_;
    bool alwaysSuspend_;
    std::shared_ptr<detail::WaitEntry> entry_;
};

// Waits `ms` of scaled game time (time scale 0 pauses it): due once
// TimeMs() >= start + ms. Does not suspend for ms <= 0.
WaitAwaiter Delay(std::int64_t ms, CancellationToken token = {});
// Waits `ms` of unscaled real time (the time scale does not change it): due
// once IClock::RealtimeMs() >= start + ms, checked in the coroutine phase of
// each frame. Does not suspend for ms <= 0.
WaitAwaiter DelayRealtime(std::int64_t ms, CancellationToken token = {});
// Waits for the next frame (resumes in a later frame than the one it began in).
WaitAwaiter NextFrame(CancellationToken token = {});
// Waits for the end of the frame: after the canvas update and the render
// (see Player.h); begun between frames or at the end of one, the end of the
// next frame.
WaitAwaiter WaitForEndOfFrame(CancellationToken token = {});
// Waits until `done()` is true, checked once per frame (not suspended when
// already true). An exception from `done()` ends the wait with it.
WaitAwaiter WaitUntil(std::function<bool()> done, CancellationToken token = {});
// Waits for an asynchronous operation to be done, as an engine's operation
// handle is awaited: like WaitUntil, but it always suspends, so the
// coroutine resumes in a later frame even when the operation is done
// already. Whatever the coroutine does after it never runs inside the call
// that started it, however fast the operation was.
WaitAwaiter WaitForOperation(std::function<bool()> done, CancellationToken token = {});

}  // namespace platform
