/*
 * Drives a canvas group's opacity over time for toast sequences. FadeCanvasGroup derives each
 * value from the time since its start, not from a per-frame step, so slow frames do not lengthen
 * the fade by adding up.
 */
#include "sdk/account/ui/ToastFade.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Awaitables.h"
#include "platform/engine/Player.h"

namespace Quorvel::Sdk::Account {

void SetAlpha(const platform::ComponentRef<platform::ui::CanvasGroup>& group, float alpha) {
    if (auto* g = group.Get())
        g->alpha = alpha;
}

platform::Task<void> FadeCanvasGroup(platform::ComponentRef<platform::ui::CanvasGroup> group, float from,
                                     float to, float durationSeconds, platform::CancellationToken token) {
    auto& player = platform::Player::Current();
    const double start = player.TimeMs();
    if (durationSeconds <= 0) {
        SetAlpha(group, to);
        co_return;
    }
    for (;;) {
        // The group is looked up again after each wait, because it may have been destroyed in
        // between; the fade then just ends.
        auto* g = group.Get();
        if (!g)
            co_return;
        // The clamp brings t to exactly 1, so a fade between 0 and 1 lands on its end value and
        // this test ends the loop a frame later. A group already at the end value returns without
        // waiting.
        if (g->alpha == to) {
            g->alpha = to;
            co_return;
        }
        const double t =
            std::clamp((player.TimeMs() - start) / (static_cast<double>(durationSeconds) * 1000.0), 0.0, 1.0);
        g->alpha = from + (to - from) * static_cast<float>(t);
        co_await platform::NextFrame(token);
    }
}

platform::Task<void> WaitGameSeconds(float seconds, platform::CancellationToken token) {
    // Rounded to whole milliseconds: 1.5 seconds wait 1500.
    co_await platform::Delay(std::llround(static_cast<double>(seconds) * 1000.0), std::move(token));
}

}  // namespace Quorvel::Sdk::Account
