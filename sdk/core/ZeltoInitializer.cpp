/*
 * Fills the module registry in two stages and then sets it up. The core modules are registered
 * first, during start-up; Start adds the configuration module and runs the set-up over the
 * registry. The log switches work apart from this and can be written before or after Start.
 */
#include "sdk/core/ZeltoInitializer.h"

#include <stdexcept>

#include "sdk/core/InternalConfiguration.h"
#include "sdk/core/InternalLocalization.h"
#include "sdk/core/ModuleRegister.h"
#include "sdk/core/NetworkService.h"
#include "sdk/core/PlatformKit.h"
#include "sdk/core/ZeltoDataStorage.h"

namespace Quorvel::Sdk::Core {

void ZeltoInitializer::PreLoadRuntimeServiceModule() {
    auto& registry = ModuleRegister::Service();
    registry.Register(ZeltoDataStorage::Service());
    registry.Register(NativePlatformKit::Service().GetNativeInfo());
    registry.Register(InternalLocalization::Service());
    registry.Register(NetworkService::Main());
}

void ZeltoInitializer::Start(std::shared_ptr<ZeltoConfiguration> configuration) {
    // Checked before the registry is touched, so a null configuration leaves it unchanged.
    if (!configuration)
        throw std::invalid_argument("ZeltoInitializer::Start needs a configuration");
    auto& registry = ModuleRegister::Service();
    registry.Register(std::make_shared<InternalConfiguration>(configuration));
    // Runs before Setup so that the agreement service it guarantees is registered when the modules
    // are set up.
    registry.CheckAggreementSetup(configuration->TempTermsOfUseURL,
                                  configuration->TempPrivacyProtocolURL,
                                  configuration->TempChildProtocolURL);
    registry.Setup();
}

bool ZeltoInitializer::DebugLog() {
    return Logger::Enable();
}

void ZeltoInitializer::SetDebugLog(bool enable) {
    Logger::SetEnable(enable);
}

void ZeltoInitializer::SetDebugLogAll(bool enable) {
    // Log managers copy this flag when they are created, so a write reaches later ones only; the
    // kit is told at once.
    debugLogAll_.store(enable);
    NativePlatformKit::Service().EnableLog(enable);
}

void RegisterCoreModules() {
    ZeltoInitializer::PreLoadRuntimeServiceModule();
}

}  // namespace Quorvel::Sdk::Core
