#pragma once
// The main-thread dispatcher. Post() from any thread; the Player drains the
// queue at the start of every frame on the main thread. An action that
// throws is logged as an error and the rest still run.
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class EngineLog;

class Dispatcher {
public:
    explicit Dispatcher(EngineLog& log);

    void Post(std::function<void()> action);  // any thread
    bool IsMainThread() const;                // any thread
    // Main thread: runs what was posted before the call (not what those
    // actions post). Returns how many actions ran.
    int Drain();
    // Makes the calling thread the main thread (the Player's constructor does).
    void BindToCurrentThread();
    // After Close(), Post() drops actions (player shut down).
    void Close();
    bool IsClosed() const;

private:
    EngineLog& log_;
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
    std::thread::id mainThread_;
    bool closed_ = false;
};

}  // namespace platform
