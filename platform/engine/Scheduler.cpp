#include "platform/engine/Scheduler.h"

#include <algorithm>
#include <utility>

#include "platform/engine/Player.h"
#include "platform/engine/Task.h"

namespace platform::detail {

void WaitEntry::Finish(Outcome how) {
    outcome = how;
    tokenRegistration.Reset();
    auto h = std::exchange(handle, {});
    if (!h)
        return;
    try {
        h.resume();
    } catch (...) {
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
    }
}

void Scheduler::AddTimer(const std::shared_ptr<CancelTimer>& timer) {
    timers_.push_back(timer);
}

void Scheduler::AddRepeating(const std::shared_ptr<RepeatingTask>& task) {
    repeating_.push_back(task);
}

void Scheduler::RunFrame() {
    RunTimers();
    RunDelays(delays_, player_.TimeMs());
    RunDelays(realtimeDelays_, static_cast<double>(player_.Clock().RealtimeMs()));
    RunFrameWaits();
    RunRepeating();
}

void Scheduler::RunTimers() {
    const auto now = player_.Clock().RealtimeMs();
    std::vector<std::weak_ptr<CancelTimer>> due;
    std::erase_if(timers_, [&](const std::weak_ptr<CancelTimer>& weak) {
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

void Scheduler::RunDelays(std::vector<std::shared_ptr<WaitEntry>>& list, double now) {
    std::vector<std::shared_ptr<WaitEntry>> due;
    for (auto& e : list) {
        if (e->IsActive() && now >= e->dueMs)
            due.push_back(e);
    }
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
        auto e = frameWaits_[i];
        if (!e->IsActive() || e->frame >= frame)
            continue;
        if (e->kind == WaitAwaiter::Kind::Until) {
            bool done = false;
            try {
                done = e->predicate();
            } catch (...) {
                e->error = std::current_exception();
                if (e->IsActive())
                    e->Finish(WaitEntry::Outcome::Failed);
                continue;
            }
            if (!done || !e->IsActive())
                continue;
        }
        e->Finish(WaitEntry::Outcome::Completed);
    }
    std::erase_if(frameWaits_, [](auto& e) { return !e->IsActive(); });
}

namespace {
bool Ended(const RepeatingTask& task, const std::weak_ptr<GameObject>& owner) {
    auto object = owner.lock();
    return task.IsCancelled() || !object || object->IsDestroyed();
}
}  // namespace

void Scheduler::RunRepeating() {
    const double now = player_.TimeMs();
    const auto count = repeating_.size();
    for (std::size_t i = 0; i < count; ++i) {
        auto task = repeating_[i];
        if (Ended(*task, task->owner_) || now < task->nextDueMs_)
            continue;
        // At most one run a frame; the next time stays on the interval grid.
        if (task->intervalMs_ > 0) {
            while (task->nextDueMs_ <= now) task->nextDueMs_ += task->intervalMs_;
        } else {
            task->nextDueMs_ = now;  // every frame
        }
        try {
            task->action_();
        } catch (...) {
            LogCurrentException(player_.Log(), "Repeating task failed");
        }
    }
    std::erase_if(repeating_, [](auto& task) {
        if (!Ended(*task, task->owner_))
            return false;
        task->action_ = nullptr;  // free its captures
        return true;
    });
}

void Scheduler::Shutdown() {
    if (IsShutDown())
        return;
    shutdown_.Cancel();
    const auto token = shutdown_.Token();
    for (;;) {
        std::vector<std::shared_ptr<WaitEntry>> pending;
        for (auto* list : {&delays_, &realtimeDelays_, &frameWaits_}) {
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
    for (auto& task : repeating_) task->action_ = nullptr;
    repeating_.clear();
    timers_.clear();
}

std::size_t Scheduler::PendingWaits() const {
    std::size_t n = 0;
    for (auto* list : {&delays_, &realtimeDelays_, &frameWaits_}) {
        n += std::count_if(list->begin(), list->end(), [](auto& e) { return e->IsActive(); });
    }
    return n;
}

}  // namespace platform::detail
