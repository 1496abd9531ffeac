/*
 * Runs submitted jobs on worker threads, which wait in Work until the queue has a job or stopping_
 * is set. Jobs run with the mutex released, so a job may itself call Submit or Sleep. Shutdown
 * sets the flag before it joins the workers, and nothing clears it again, so a stopped pool stays
 * stopped.
 */
#include "platform/engine/ThreadPool.h"

namespace platform {

ThreadPool::ThreadPool(std::size_t workers) {
    workers_.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

ThreadPool::~ThreadPool() {
    Shutdown();
}

bool ThreadPool::Submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return false;
        jobs_.push_back(std::move(job));
    }
    changed_.notify_one();
    return true;
}

bool ThreadPool::Sleep(std::chrono::nanoseconds duration) {
    std::unique_lock lock(mutex_);
    // wait_for returns the predicate's value: a wait that runs its full time gives true, a stop
    // gives false.
    return !changed_.wait_for(lock, duration, [this] { return stopping_; });
}

void ThreadPool::Shutdown() {
    std::vector<std::thread> workers;
    std::deque<std::function<void()>> dropped;  // freed outside the lock
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(jobs_);
        // Taking the threads out lets the joins run unlocked, as workers need the mutex to see
        // stopping_; a second call finds none.
        workers.swap(workers_);
    }
    changed_.notify_all();
    for (auto& w : workers) {
        if (w.joinable())
            w.join();
    }
}

bool ThreadPool::IsShuttingDown() const {
    std::lock_guard lock(mutex_);
    return stopping_;
}

void ThreadPool::Work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        try {
            job();
        } catch (...) {
        }
    }
}

}  // namespace platform
