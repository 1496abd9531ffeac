/*
 * Records the calls inside as thread ids under one mutex, so Close can shut the gate first and
 * then wait until only its own thread's calls remain.
 */
#include "platform/base/CallGate.h"

#include <algorithm>

namespace platform {

bool CallGate::Enter() {
    std::lock_guard lock(mutex_);
    if (closed_)
        return false;
    inside_.push_back(std::this_thread::get_id());
    return true;
}

void CallGate::Leave() {
    {
        std::lock_guard lock(mutex_);
        auto it = std::find(inside_.begin(), inside_.end(), std::this_thread::get_id());
        if (it != inside_.end())
            inside_.erase(it);
    }
    done_.notify_all();
}

void CallGate::Close() {
    std::unique_lock lock(mutex_);
    closed_ = true;
    const auto self = std::this_thread::get_id();
    // A handler closing its own gate finds its own id here; waiting for that one would never end.
    done_.wait(lock, [&] {
        return std::all_of(inside_.begin(), inside_.end(), [&](auto id) { return id == self; });
    });
}

bool CallGate::IsClosed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

}  // namespace platform
