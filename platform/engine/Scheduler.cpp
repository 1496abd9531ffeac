/*
 * Resumes suspended coroutines and runs timers for the Player, once a frame and again at the
 * frame's end. AddWait sorts each wait into a list by kind; the frame passes pick the entries that
 * are due and hand them to WaitEntry::Finish, which runs the coroutine on the spot. Resumed code
 * may therefore add or end waits while a pass is running, so the passes work on a snapshot or a
 * fixed count and check IsActive again before they finish an entry. Shutdown drains the same lists
 * with a different outcome.
 */
#include "platform/engine/Scheduler.h"

#include <algorithm>
#include <utility>

#include "platform/engine/Player.h"
#include "platform/engine/Task.h"
#include "platform/engine/Timer.h"

namespace platform::detail {

// The entry is made inactive before the coroutine runs: the outcome is set, the token registration
// dropped and the handle taken out. Code running inside resume() that reaches this entry again
// finds no handle and cannot resume it twice.
void WaitEntry::Finish(Outcome how) {
    outcome = how;
    tokenRegistration.Reset();
    auto h = std::exchange(handle, {});
    if (!h)
        return;
    try {
        h.resume();
    } catch (...) {
        // An exception that leaves resume() stops here, so the pass that called Finish goes on to
        // its other entries.
        ReportUnobservedError(std::current_exception());
    }
}

Scheduler::Scheduler(Player& player) : player_(player) {}

Scheduler::~Scheduler() = default;

void Scheduler::AddWait(const std::shared_ptr<WaitEntry>& entry) {
    switch (entry->kind) {
        case WaitAwaiter::Kind::Delay:
            delays_.push_back(entry);
            return;
        case WaitAwaiter::Kind::RealtimeDelay:
            realtimeDelays_.push_back(entry);
            return;
        case WaitAwaiter::Kind::NextFrame:
        case WaitAwaiter::Kind::Until:
            frameWaits_.push_back(entry);
            return;
        case WaitAwaiter::Kind::EndOfFrame:
            endOfFrameWaits_.push_back(entry);
            return;
    }
}

// Only a weak_ptr is kept, so a source withdraws its deadline by dropping the timer.
void Scheduler::AddTimer(const std::shared_ptr<CancelTimer>& timer) {
    cancelTimers_.push_back(timer);
}

// Held strongly, unlike a CancelTimer: the timer keeps running without a handle elsewhere until
// RunTimers finds it ended or Shutdown clears the list.
void Scheduler::AddTimer(const std::shared_ptr<Timer>& timer) {
    timers_.push_back(timer);
}

void Scheduler::RunFrame() {
    // Deadlines go first, so a wait that one of them ends is already inactive when the passes
    // below look for due entries.
    RunCancelTimers();
    RunDelays(delays_, player_.TimeMs());
    RunDelays(realtimeDelays_, static_cast<double>(player_.Clock().RealtimeMs()));
    RunFrameWaits();
    RunTimers();
}

void Scheduler::RunEndOfFrame() {
    // Waits begun while these resume are for the end of a later frame.
    auto due = std::move(endOfFrameWaits_);
    // A moved-from vector has no guaranteed content; clearing it gives resumed coroutines a known
    // empty list to add to.
    endOfFrameWaits_.clear();
    for (auto& e : due) {
        if (e->IsActive())
            e->Finish(WaitEntry::Outcome::Completed);
    }
}

void Scheduler::RunCancelTimers() {
    const auto now = player_.Clock().RealtimeMs();
    std::vector<std::weak_ptr<CancelTimer>> due;
    // Due timers leave the list before they fire, because a callback may add a timer and the
    // vector must not change during erase_if.
    std::erase_if(cancelTimers_, [&](const std::weak_ptr<CancelTimer>& weak) {
        auto timer = weak.lock();
        if (!timer)
            return true;  // its source dropped it
        if (now < timer->dueRealMs)
            return false;
        due.push_back(weak);
        return true;
    });
    for (auto& weak : due) {
        // Still held by its source: not replaced by a callback of an earlier one.
        if (auto timer = weak.lock()) {
            try {
                timer->fire();
            } catch (...) {
                ReportUnobservedError(std::current_exception());
            }
        }
    }
}

// Due entries are copied out first, since a resumed coroutine may append to `list`. A new delay
// that is already due therefore waits for the next call.
void Scheduler::RunDelays(std::vector<std::shared_ptr<WaitEntry>>& list, double now) {
    std::vector<std::shared_ptr<WaitEntry>> due;
    for (auto& e : list) {
        if (e->IsActive() && now >= e->dueMs)
            due.push_back(e);
    }
    // Equal due times keep the order they were added in. With now = 250 and dues 300, 100 (A), 100
    // (B), A resumes, then B, and 300 stays.
    std::stable_sort(due.begin(), due.end(), [](auto& a, auto& b) { return a->dueMs < b->dueMs; });
    for (auto& e : due) {
        if (e->IsActive())
            e->Finish(WaitEntry::Outcome::Completed);
    }
    std::erase_if(list, [](auto& e) { return !e->IsActive(); });
}

void Scheduler::RunFrameWaits() {
    const auto frame = player_.FrameCount();
    const auto count = frameWaits_.size();  // waits added while resuming wait for a later frame
    for (std::size_t i = 0; i < count; ++i) {
        // The shared_ptr is copied because resuming may grow the vector and move its elements.
        auto e = frameWaits_[i];
        // A wait begun in frame 10 is skipped while the count is 10 and first considered at 11,
        // even if it was added earlier in this same RunFrame.
        if (!e->IsActive() || e->frame >= frame)
            continue;
        if (e->kind == WaitAwaiter::Kind::Until) {
            bool done = false;
            try {
                done = e->predicate();
            } catch (...) {
                // Stored before Finish, which resumes the coroutine at once with outcome Failed.
                e->error = std::current_exception();
                if (e->IsActive())
                    e->Finish(WaitEntry::Outcome::Failed);
                continue;
            }
            // The predicate is outside code and may itself have ended this wait, so its result
            // alone is not enough.
            if (!done || !e->IsActive())
                continue;
        }
        e->Finish(WaitEntry::Outcome::Completed);
    }
    std::erase_if(frameWaits_, [](auto& e) { return !e->IsActive(); });
}

void Scheduler::RunTimers() {
    const auto count = timers_.size();  // timers added while these run start next frame
    for (std::size_t i = 0; i < count; ++i) {
        auto timer = timers_[i];
        if (timer->Ended() || timer->paused_)
            continue;
        const double now = timer->Now();
        const bool due = now >= timer->nextDueMs_;
        // Time into the current period, taken before the period moves on and capped at its length.
        // With start 1000, due 1500 and now 1530, onUpdate gets 0.5, not 0.53. The inner max keeps
        // the upper bound from falling below 0, which std::clamp requires.
        const double elapsedMs =
            std::clamp(now - timer->periodStartMs_, 0.0,
                       std::max(timer->nextDueMs_ - timer->periodStartMs_, 0.0));
        if (due) {
            // At most one fire a frame; a looping timer's next period stays
            // on the interval grid.
            if (!timer->options_.looping) {
                timer->completed_ = true;
            } else if (timer->intervalMs_ > 0) {
                while (timer->nextDueMs_ <= now) timer->nextDueMs_ += timer->intervalMs_;
                // With interval 500, due 1500 and now 2600, the due time steps to 3000 and the
                // period starts at 2500: one fire, and the grid points 2000 and 2500 are skipped.
                timer->periodStartMs_ = timer->nextDueMs_ - timer->intervalMs_;
            } else {
                timer->periodStartMs_ = timer->nextDueMs_ = now;  // every frame
            }
        }
        try {
            if (timer->options_.onUpdate)
                timer->options_.onUpdate(elapsedMs / 1000.0);
            // onUpdate may have cancelled the timer just now; then the completion is not reported.
            if (due && timer->options_.onComplete && !timer->cancelled_)
                timer->options_.onComplete();
        } catch (...) {
            LogCurrentException(player_.Log(), "Repeating task failed");
        }
    }
    std::erase_if(timers_, [](auto& timer) {
        if (!timer->Ended())
            return false;
        // Someone may still hold the Timer, and a capture may even point back to it, so the
        // callbacks are released here rather than with the object.
        timer->options_.onComplete = nullptr;  // free their captures
        timer->options_.onUpdate = nullptr;
        return true;
    });
}

void Scheduler::Shutdown() {
    if (IsShutDown())
        return;
    // Cancelled before the first resume, so that IsShutDown() is already true for the coroutines
    // that run below.
    shutdown_.Cancel();
    const auto token = shutdown_.Token();
    // Resumed coroutines may add further waits, so passes repeat until one finds no active entry.
    for (;;) {
        std::vector<std::shared_ptr<WaitEntry>> pending;
        for (auto* list : {&delays_, &realtimeDelays_, &frameWaits_, &endOfFrameWaits_}) {
            for (auto& e : *list) {
                if (e->IsActive())
                    pending.push_back(e);
            }
            list->clear();
        }
        if (pending.empty())
            break;
        for (auto& e : pending) {
            if (!e->IsActive())
                continue;
            e->canceledBy = token;
            e->Finish(WaitEntry::Outcome::ShutDown);
        }
    }
    // Timers end without a last callback; only their captures are released.
    for (auto& timer : timers_) {
        timer->options_.onComplete = nullptr;
        timer->options_.onUpdate = nullptr;
    }
    timers_.clear();
    cancelTimers_.clear();
}

// Counts active entries rather than list sizes, since a wait that has ended stays in its list
// until the next sweep.
std::size_t Scheduler::PendingWaits() const {
    std::size_t n = 0;
    for (auto* list : {&delays_, &realtimeDelays_, &frameWaits_, &endOfFrameWaits_}) {
        n += std::count_if(list->begin(), list->end(), [](auto& e) { return e->IsActive(); });
    }
    return n;
}

}  // namespace platform::detail
