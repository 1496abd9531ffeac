/*
 * Finds or makes the component that hosts the throttle waits and starts each wait as a routine on
 * it. The cached reference is shared by all callers.
 */
#include "analytics/heatmap/ZeltoDBThrottler.h"

#include "platform/engine/Player.h"

namespace Quorvel::Analytics {

namespace {

// Main thread.
platform::ComponentRef<ZeltoDBThrottler>& Current() {
    static platform::ComponentRef<ZeltoDBThrottler> instance;
    return instance;
}

}  // namespace

ZeltoDBThrottler& ZeltoDBThrottler::Instance() {
    auto& current = Current();
    // A live component of another Player is not reused, so waits run under the current one.
    if (auto* alive = current.Get(); alive && &alive->GetPlayer() == &platform::Player::Current())
        return *alive;
    auto& player = platform::Player::Current();
    auto object = player.CreateObject(kObjectName);
    // Keeps the host, and the waits on it, across scene loads.
    player.DontDestroyOnLoad(*object);
    auto& component = object->AddComponent<ZeltoDBThrottler>();
    current = &component;
    return component;
}

platform::Routine ZeltoDBThrottler::Start(
    const std::function<platform::Task<void>(platform::CancellationToken)>& task) {
    return platform::Routine::Start(Instance(), task);
}

}  // namespace Quorvel::Analytics
