/*
 * Binds the core wrapper to the running Player and then puts the core Android classes into the
 * process-wide class registry, so that later look-ups by class name find them.
 */
#include "host/android/CoreClasses.h"

#include <memory>

#include "host/android/ClassNames.h"
#include "host/android/CoreWrapper.h"
#include "host/android/EnginePlayer.h"
#include "host/android/HttpManager4Engine.h"
#include "host/android/Logger4Engine.h"
#include "host/android/SystemClockClass.h"
#include "host/android/ZeltoSdkWrapper4Engine.h"
#include "platform/android/AndroidClassRegistry.h"
#include "platform/engine/Player.h"

namespace host::android {

void RegisterCoreClasses() {
    CoreWrapper::Instance().Attach(platform::Player::Current());
    auto& registry = platform::android::AndroidClassRegistry::Instance();
    // The factory makes a new wrapper object whenever it runs; what those objects share lives in
    // CoreWrapper::Instance().
    registry.RegisterFactory(kZeltoSdkWrapper4Engine,
                             [] { return std::make_shared<ZeltoSdkWrapper4Engine>(); });
    registry.RegisterFactory(kLogger4Engine, [] { return std::make_shared<Logger4Engine>(); });
    HttpManager4Engine::Register(registry);
    EnginePlayer::Register(registry);
    SystemClockClass::Register(registry);
}

}  // namespace host::android
