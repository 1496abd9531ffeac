/*
 * Suspends a coroutine by handing the scheduler an entry that describes what it waits for. The
 * free functions only choose a kind and its arguments; await_ready decides whether to suspend at
 * all, await_suspend fills and registers the entry, and await_resume turns its outcome into a
 * return or an exception. The entry is shared by awaiter and scheduler, and having one tells
 * await_resume that the coroutine did suspend.
 */
#include "platform/engine/Awaitables.h"

#include <utility>

#include "platform/engine/Player.h"
#include "platform/engine/Scheduler.h"

namespace platform {

using detail::WaitEntry;

WaitAwaiter::WaitAwaiter(Kind kind, std::int64_t delayMs, std::function<bool()> predicate,
                         CancellationToken token, bool alwaysSuspend)
    : kind_(kind),
      delayMs_(delayMs),
      predicate_(std::move(predicate)),
      token_(std::move(token)),
      alwaysSuspend_(alwaysSuspend) {}

WaitAwaiter::WaitAwaiter(WaitAwaiter&&) noexcept = default;

WaitAwaiter::~WaitAwaiter() {
    // The frame may be going away while suspended: never resume it.
    if (entry_) {
        // The scheduler may still hold the entry, so the token callback is detached and the handle
        // emptied rather than left pointing at a destroyed frame.
        entry_->tokenRegistration.Reset();
        entry_->handle = {};
    }
}

bool WaitAwaiter::await_ready() {
    if (token_.IsCancellationRequested())
        return true;  // await_resume throws
    // No wait is added after shutdown; await_resume throws with the shutdown token instead.
    if (Player::Current().Scheduler().IsShutDown())
        return true;
    switch (kind_) {
        case Kind::Delay:
        case Kind::RealtimeDelay:
            return delayMs_ <= 0;
        case Kind::NextFrame:
        case Kind::EndOfFrame:
            return false;
        case Kind::Until:
            // A missing predicate counts as done, even with alwaysSuspend. Otherwise that flag
            // keeps the predicate from being asked here.
            return !predicate_ || (!alwaysSuspend_ && predicate_());
    }
    return false;
}

void WaitAwaiter::await_suspend(std::coroutine_handle<> h) {
    auto& player = Player::Current();
    auto entry = std::make_shared<WaitEntry>();
    entry->kind = kind_;
    // Each kind is measured on its own clock: a delay of 250 begun at 1000 is due at 1250.
    entry->dueMs = (kind_ == Kind::RealtimeDelay ? static_cast<double>(player.Clock().RealtimeMs())
                                                 : player.TimeMs()) +
                   static_cast<double>(delayMs_);
    entry->frame = player.FrameCount();
    // Moved out, so an awaiter serves a single await.
    entry->predicate = std::move(predicate_);
    entry->handle = h;
    if (token_.CanBeCanceled()) {
        // The entry holds this registration, so a strong reference in the callback could keep the
        // entry alive through itself. The activity check keeps a late cancellation from finishing
        // a wait twice.
        entry->tokenRegistration = token_.Register([weak = std::weak_ptr(entry)] {
            auto e = weak.lock();
            if (e && e->IsActive())
                e->Finish(WaitEntry::Outcome::Canceled);
        });
    }
    entry_ = entry;
    player.Scheduler().AddWait(entry);
}

void WaitAwaiter::await_resume() {
    if (entry_) {
        switch (entry_->outcome) {
            case WaitEntry::Outcome::Canceled:
                throw OperationCanceledException(token_);
            case WaitEntry::Outcome::ShutDown:
                throw OperationCanceledException(entry_->canceledBy);
            case WaitEntry::Outcome::Failed:
                std::rethrow_exception(entry_->error);
            case WaitEntry::Outcome::Pending:
            case WaitEntry::Outcome::Completed:
                return;
        }
        return;
    }
    // Never suspended: the conditions of await_ready are looked at again to tell an error from a
    // wait that was already over. Cancellation comes first, so the caller's token is reported even
    // after a shutdown.
    token_.ThrowIfCancellationRequested();
    auto& scheduler = Player::Current().Scheduler();
    if (scheduler.IsShutDown())
        throw OperationCanceledException(scheduler.ShutdownToken());
}

WaitAwaiter Delay(std::int64_t ms, CancellationToken token) {
    return WaitAwaiter(WaitAwaiter::Kind::Delay, ms, {}, std::move(token));
}

WaitAwaiter DelayRealtime(std::int64_t ms, CancellationToken token) {
    return WaitAwaiter(WaitAwaiter::Kind::RealtimeDelay, ms, {}, std::move(token));
}

WaitAwaiter NextFrame(CancellationToken token) {
    return WaitAwaiter(WaitAwaiter::Kind::NextFrame, 0, {}, std::move(token));
}

WaitAwaiter WaitForEndOfFrame(CancellationToken token) {
    return WaitAwaiter(WaitAwaiter::Kind::EndOfFrame, 0, {}, std::move(token));
}

WaitAwaiter WaitUntil(std::function<bool()> done, CancellationToken token) {
    return WaitAwaiter(WaitAwaiter::Kind::Until, 0, std::move(done), std::move(token));
}

WaitAwaiter WaitForOperation(std::function<bool()> done, CancellationToken token) {
    return WaitAwaiter(WaitAwaiter::Kind::Until, 0, std::move(done), std::move(token), true);
}

}  // namespace platform
