#pragma once
// A fixed set of worker threads running queued jobs in order of arrival.
// The destructor (or Shutdown) wakes every Sleep, lets running jobs finish,
// drops the jobs not started and joins the workers. Submit and Sleep from
// any thread; the owner's thread destroys it (never a job of its own).
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class ThreadPool {
public:
    explicit ThreadPool(std::size_t workers);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Queues the job; false (the job dropped) once the pool shuts down. An
    // exception a job throws is dropped.
    bool Submit(std::function<void()> job);
    // For jobs: waits `duration`, or less when the pool shuts down; false then.
    bool Sleep(std::chrono::nanoseconds duration);
    void Shutdown();
    bool IsShuttingDown() const;

private:
    void Work();

    mutable std::mutex mutex_;  // guards the fields below; any thread
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;  // made in the constructor, joined by Shutdown (owner)
};

}  // namespace platform
