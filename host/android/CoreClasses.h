#pragma once
// Start-up registration of the Linux Android side's core classes.
namespace host::android {

// Registers com.quorvel.sdk.bridge.base.engine.ZeltoSdkWrapper4Engine,
// com.quorvel.sdk.bridge.base.engine.Logger4Engine,
// com.quorvel.sdk.bridge.base.engine.HttpManager4Engine, the engine's
// player class (EnginePlayer.h) and android.os.SystemClock in the
// AndroidClassRegistry and attaches the core wrapper (its data folder and
// facts) and the HTTP service to the current Player. The player calls it
// at start-up, after the Player exists and before the SDK's start-up hook;
// tests call it after each (re)start of their Player. Main thread; throws
// std::logic_error when no Player runs.
void RegisterCoreClasses();

}  // namespace host::android
