#pragma once
// The 120 s poll on the persistent object "[ZeltoAntAddiction]": a
// repeating game-time call whose first run is Seconds after the start.
// Main thread.
#include <functional>
#include <memory>

#include "platform/engine/Scene.h"
#include "platform/engine/Timer.h"

namespace Quorvel::Sdk::Compliance {

class AntiAddictionHeartbeat final : public platform::Component {
public:
    static constexpr const char* kObjectName = "[ZeltoAntAddiction]";

    bool running = false;
    std::function<void()> OnCheckHeartbeatAction;
    float Seconds = 120.0f;

    // Nothing while running.
    void StartHeartbeat();
    void StopHeartbeat();
    void OnDestroy() override;

private:
    std::shared_ptr<platform::RepeatingTask> task_;
};

}  // namespace Quorvel::Sdk::Compliance
