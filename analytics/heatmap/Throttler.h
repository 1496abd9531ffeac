#pragma once
// At most one call per throttle duration: Call starts a wait of
// `throttleDuration` seconds of scaled game time (read when the wait
// starts; a time scale of 0 holds it) on ZeltoDBThrottler, unless one is
// running; when it ends, `action` runs and the throttler is free again.
// A wait whose throttler object is destroyed ends at once the same way, so
// the throttler is never left blocked. Main thread.
#include <functional>
#include <memory>

#include "platform/engine/Cancellation.h"
#include "platform/engine/Task.h"

namespace Quorvel::Analytics {

class Throttler : public std::enable_shared_from_this<Throttler> {
public:
    static std::shared_ptr<Throttler> Create(float duration, std::function<void()> callbackAction);
    Throttler(float duration, std::function<void()> callbackAction);

    void Call();
    // The wait itself.
    platform::Task<void> ThrottleReset(platform::CancellationToken token);

    float throttleDuration;
    std::function<void()> action;
    bool isThrottled = false;
};

}  // namespace Quorvel::Analytics
