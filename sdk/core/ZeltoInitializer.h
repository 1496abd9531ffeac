#pragma once
// The public entry of the SDK.
//
// Start-up: the player calls the registration functions of the SDK modules
// (RegisterCoreModules() for the core, after the Android-side classes are
// registered), then the game calls ZeltoInitializer::Start once.
#include <atomic>
#include <memory>

#include "sdk/core/Configuration.h"

namespace Quorvel::Sdk::Core {

class ZeltoInitializer {
public:
    static constexpr const char* Version = "2.6.0";

    // The core's start-up registration: storage, device information (this
    // first use creates the platform kit and its Android-side objects),
    // localization, network, in that order. Main thread.
    static void PreLoadRuntimeServiceModule();

    // Registers the configuration module (keeping `configuration` itself),
    // guarantees an agreement service, then sets up every module once and
    // posts "quorvel.sdk.initialize". A module's exception reaches the caller;
    // a later Start then runs the set-up again. Main thread.
    static void Start(std::shared_ptr<ZeltoConfiguration> configuration);

    // The core logger's switch; every write raises Logger::OnLogEnableChanged.
    static bool DebugLog();
    static void SetDebugLog(bool enable);
    // The log-everything switch: copied by each module's log manager when it
    // is created, and passed to the Android-side log sink when written.
    static bool DebugLogAll() { return debugLogAll_.load(); }
    static void SetDebugLogAll(bool enable);

private:
    static inline std::atomic<bool> debugLogAll_{false};  // any thread
};

// The core's registration function (ZeltoInitializer::PreLoadRuntimeServiceModule).
void RegisterCoreModules();

}  // namespace Quorvel::Sdk::Core
