/*
 * Has its owner object refetch the server configuration on a repeating task; Start reads the
 * interval that Awake sets, so Awake must run first.
 */
#include "sdk/core/ZSDKConfigUpdateTimer.h"

#include "platform/engine/Player.h"

namespace Quorvel::Sdk::Core {

void ZSDKConfigUpdateTimer::Awake() {
    GetPlayer().DontDestroyOnLoad(Owner());
    updateInterval = 10 * 60;
}

void ZSDKConfigUpdateTimer::Start() {
    Owner().Repeat([this] { UpdateServerConfig(); }, updateInterval, updateInterval);
}

void ZSDKConfigUpdateTimer::UpdateServerConfig() {
    // The timer does not own the configuration: once that is gone, a tick does nothing.
    if (auto configuration = Configuration.lock())
        configuration->FetchServerConfig({});
}

}  // namespace Quorvel::Sdk::Core
