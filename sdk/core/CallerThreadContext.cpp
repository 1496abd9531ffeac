#include "sdk/core/CallerThreadContext.h"

#include <mutex>
#include <thread>
#include <utility>

#include "platform/engine/Cancellation.h"
#include "platform/engine/Player.h"
#include "platform/engine/Scheduler.h"

namespace Quorvel::Sdk::Core {
namespace {

// The dispatcher of the Player whose main thread first captured a context.
// It detaches when that Player shuts down (inside ~Player, before its
// dispatcher closes), so nothing is posted to a dispatcher that is gone.
// Once attached, other threads are told apart by their id alone and never
// touch the Player.
class MainThreadGate {
public:
    static MainThreadGate& Instance() {
        static auto* gate = new MainThreadGate();  // lives until the process ends
        return *gate;
    }

    // The generation of the calling thread's context; 0 off the main thread.
    std::uint64_t Capture() {
        {
            std::lock_guard lock(mutex_);
            if (dispatcher_)
                return mainThread_ == std::this_thread::get_id() ? generation_ : 0;
        }
        if (!platform::Player::HasCurrent())
            return 0;
        platform::Player& player = platform::Player::Current();
        if (!player.MainThread().IsMainThread())
            return 0;
        return Attach(player);
    }

    // Any thread: runs `action` on the main thread of `generation` (at once
    // when called there), unless that Player has gone.
    void Run(std::uint64_t generation, std::function<void()> action) {
        {
            std::lock_guard lock(mutex_);
            if (!dispatcher_ || generation != generation_)
                return;
            if (mainThread_ != std::this_thread::get_id()) {
                dispatcher_->Post(std::move(action));
                return;
            }
        }
        action();
    }

private:
    // Main thread of `player`.
    std::uint64_t Attach(platform::Player& player) {
        shutdownHook_ = player.Scheduler().ShutdownToken().Register([this] { Detach(); });
        std::lock_guard lock(mutex_);
        dispatcher_ = &player.MainThread();
        mainThread_ = std::this_thread::get_id();
        return ++generation_;
    }

    void Detach() {
        std::lock_guard lock(mutex_);
        dispatcher_ = nullptr;
        mainThread_ = {};
    }

    std::mutex mutex_;  // guards the three fields below; any thread
    platform::Dispatcher* dispatcher_ = nullptr;
    std::thread::id mainThread_;
    std::uint64_t generation_ = 0;
    platform::CancellationRegistration shutdownHook_;  // main thread
};

}  // namespace

CallerThreadContext CallerThreadContext::Capture() {
    CallerThreadContext context;
    context.generation_ = MainThreadGate::Instance().Capture();
    return context;
}

void CallerThreadContext::Run(std::function<void()> action) const {
    if (generation_ == 0) {
        action();
        return;
    }
    MainThreadGate::Instance().Run(generation_, std::move(action));
}

}  // namespace Quorvel::Sdk::Core
