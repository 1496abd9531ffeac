#pragma once
// Where a continuation runs: captured on the thread that starts the work, it
// runs on the main thread when it was captured there (at once when it is
// given there, otherwise posted through the Player's dispatcher), and at
// once on the giving thread when it was captured elsewhere. Continuations of
// a Player that has shut down since the capture are dropped.
#include <cstdint>
#include <functional>

namespace Quorvel::Sdk::Core {

class CallerThreadContext {
public:
    // The context of the calling thread. Any thread.
    static CallerThreadContext Capture();

    // True when continuations go to the main thread.
    bool IsMainThread() const { return generation_ != 0; }
    // Runs `action` in the context (see above). An action of a Player that
    // has gone is destroyed without running. Any thread.
    void Run(std::function<void()> action) const;

private:
    std::uint64_t generation_ = 0;  // the attached Player's; 0: no main thread
};

}  // namespace Quorvel::Sdk::Core
