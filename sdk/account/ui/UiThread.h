#pragma once
// Every UI entry point of the account module runs on the main thread: on
// the main thread at once, from any other thread posted to the main-thread
// dispatcher taken at registration (RegisterAccountUi; a worker never calls
// Player::Current()), so it runs at the start of the next frame, in call
// order. After the Player is gone (or before registration) the call is
// dropped. Any thread.
#include <functional>
#include <memory>

namespace platform {
class Dispatcher;
}

namespace Quorvel::Sdk::Account {

class UiThread {
public:
    // Registration, on the main thread.
    static void Bind(std::weak_ptr<platform::Dispatcher> dispatcher);
    static void Run(std::function<void()> action);
};

}  // namespace Quorvel::Sdk::Account
