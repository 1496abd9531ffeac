#pragma once
// A routine: a coroutine started for a component, which can be stopped and
// ends with the component's object (its DestroyToken). The body gets the
// routine's token; every wait it passes it to ends at once with
// OperationCanceledException when the routine is stopped or the object is
// destroyed, and that ending is silent. Main thread only.
#include <functional>
#include <memory>

#include "platform/engine/Cancellation.h"
#include "platform/engine/Task.h"

namespace platform {

class Component;

class Routine {
public:
    Routine() = default;
    // Starts body(token) at once (it runs to its first wait).
    static Routine Start(const Component& owner,
                         const std::function<Task<void>(CancellationToken)>& body);

    // Cancels the routine's token (nothing when it is not running).
    void Stop();
    bool IsRunning() const;

    struct State;  // shared with the running coroutine

private:
    std::shared_ptr<State> state_;
};

}  // namespace platform
