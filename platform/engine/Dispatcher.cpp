#include "platform/engine/Dispatcher.h"

#include "platform/engine/Log.h"

namespace platform {

Dispatcher::Dispatcher(EngineLog& log) : log_(log), mainThread_(std::this_thread::get_id()) {}

void Dispatcher::Post(std::function<void()> action) {
    if (!action)
        return;
    std::lock_guard lock(mutex_);
    if (closed_)
        return;  // `action` is freed after the lock is released
    queue_.push_back(std::move(action));
}

bool Dispatcher::IsMainThread() const {
    std::lock_guard lock(mutex_);
    return std::this_thread::get_id() == mainThread_;
}

int Dispatcher::Drain() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(queue_);
    }
    int ran = 0;
    for (auto& action : batch) {
        ++ran;
        try {
            action();
        } catch (...) {
            LogCurrentException(log_, "Dispatcher action failed");
        }
        action = nullptr;  // free its captures before the next one runs
    }
    return ran;
}

void Dispatcher::BindToCurrentThread() {
    std::lock_guard lock(mutex_);
    mainThread_ = std::this_thread::get_id();
}

void Dispatcher::Close() {
    std::deque<std::function<void()>> dropped;
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(queue_);
    // `dropped` is destroyed after `lock`: captures are freed unlocked.
}

bool Dispatcher::IsClosed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

}  // namespace platform
