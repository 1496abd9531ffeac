#pragma once
// The fade of both toasts, on game time (Delay, frames): it stands still
// while the time scale is 0. A duration of 0 or less sets the end opacity
// at once; otherwise every frame opacity = from + (to - from) * t with t the
// elapsed part of the duration (0..1), ending on the frame after t reached
// 1. Main thread.
#include "platform/engine/Cancellation.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Task.h"
#include "platform/ui/CanvasGroup.h"

namespace Quorvel::Sdk::Account {

platform::Task<void> FadeCanvasGroup(platform::ComponentRef<platform::ui::CanvasGroup> group, float from,
                                     float to, float durationSeconds, platform::CancellationToken token);

// Waits `seconds` of game time.
platform::Task<void> WaitGameSeconds(float seconds, platform::CancellationToken token);

// Sets the group's opacity when it still exists.
void SetAlpha(const platform::ComponentRef<platform::ui::CanvasGroup>& group, float alpha);

}  // namespace Quorvel::Sdk::Account
