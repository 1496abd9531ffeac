#include "sdk/account/ui/UiThread.h"

#include <mutex>

#include "platform/engine/Dispatcher.h"

namespace Quorvel::Sdk::Account {
namespace {

// The dispatcher of the registration; written on the main thread, read
// from any thread, under the mutex.
std::mutex gMutex;
std::weak_ptr<platform::Dispatcher> gDispatcher;

}  // namespace

void UiThread::Bind(std::weak_ptr<platform::Dispatcher> dispatcher) {
    std::lock_guard lock(gMutex);
    gDispatcher = std::move(dispatcher);
}

void UiThread::Run(std::function<void()> action) {
    std::shared_ptr<platform::Dispatcher> dispatcher;
    {
        std::lock_guard lock(gMutex);
        dispatcher = gDispatcher.lock();
    }
    if (!dispatcher || !action)
        return;
    if (dispatcher->IsMainThread()) {
        action();
    } else {
        dispatcher->Post(std::move(action));
    }
}

}  // namespace Quorvel::Sdk::Account
