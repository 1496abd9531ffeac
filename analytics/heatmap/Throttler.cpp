/*
 * Call and ThrottleReset share isThrottled: Call sets it before starting the wait, ThrottleReset
 * clears it after the action, and calls in between are dropped, not queued.
 */
#include "analytics/heatmap/Throttler.h"

#include <cmath>

#include "analytics/heatmap/ZeltoDBThrottler.h"
#include "platform/engine/Awaitables.h"

namespace Quorvel::Analytics {

std::shared_ptr<Throttler> Throttler::Create(float duration, std::function<void()> callbackAction) {
    return std::make_shared<Throttler>(duration, std::move(callbackAction));
}

Throttler::Throttler(float duration, std::function<void()> callbackAction)
    : throttleDuration(duration), action(std::move(callbackAction)) {}

void Throttler::Call() {
    if (isThrottled)
        return;
    isThrottled = true;
    // The captured pointer keeps the throttler alive for the wait. shared_from_this throws unless
    // a shared_ptr owns the object, so make it with Create.
    ZeltoDBThrottler::Start([self = shared_from_this()](platform::CancellationToken token) {
        return self->ThrottleReset(token);
    });
}

platform::Task<void> Throttler::ThrottleReset(platform::CancellationToken token) {
    auto keep = shared_from_this();
    // Rounded to whole milliseconds: 0.25 s gives 250.
    const auto ms = static_cast<std::int64_t>(std::llround(static_cast<double>(throttleDuration) * 1000));
    try {
        co_await platform::Delay(ms, token);
    } catch (const platform::OperationCanceledException&) {
        // The throttler object went: the wait ends here.
    }
    // Runs while isThrottled is still true, so a Call from inside the action is dropped.
    if (action)
        action();
    isThrottled = false;
}

}  // namespace Quorvel::Analytics
