#pragma once
// The component of the persistent object "[ZeltoSdkTimer]": refetches the
// server configuration every 600 s of game time, the first time 600 s
// after it starts. Main thread.
#include <memory>

#include "platform/engine/Scene.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Core {

class ZSDKConfigUpdateTimer final : public platform::Component {
public:
    static constexpr const char* kObjectName = "[ZeltoSdkTimer]";

    // Keeps its object across scene changes; the interval becomes 600 s.
    void Awake() override;
    // Schedules UpdateServerConfig on the object's repeating tasks.
    void Start() override;
    // FetchServerConfig of the configuration, without a callable.
    void UpdateServerConfig();

    float updateInterval = 0;  // seconds
    std::weak_ptr<IRegisterConfiguration> Configuration;
};

}  // namespace Quorvel::Sdk::Core
