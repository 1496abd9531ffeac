#pragma once
// The scene object the app starts with. Its Start runs the whole boot as one
// coroutine on the main thread: asset system and package, version, manifest,
// supplementary metadata, download and load of the game-logic module, then
// the hand-over to the module's GameEntry.Start. Every wait is tied to the
// object's destroy token; a destroy ends the boot silently.
#include <memory>
#include <optional>
#include <string>

#include "launcher/LaunchTraceRecorder.h"
#include "platform/assets/AssetPackage.h"
#include "platform/engine/Cancellation.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Task.h"
#include "platform/modules/Assembly.h"

namespace Quorvel::Launcher {

class AppEntry : public platform::Component {
public:
    // How the boot ended, for the player and tests.
    enum class BootState { NotStarted, Running, HandedOver, GaveUp, Failed, Canceled };

    void Start() override;

    BootState State() const { return bootState; }
    const LaunchTraceRecorder& LaunchTrace() const { return launchTrace; }
    const std::string& PackageVersion() const { return _packageVersion; }
    // The game-logic module once loaded; null before.
    std::shared_ptr<const platform::modules::Assembly> GameAssembly() const { return gameAssembly; }

private:
    // Error text of a failed attempt; nullopt on success.
    using AttemptError = std::optional<std::string>;
    // A stage retried with the common pattern: texts, give-up record and the
    // attempt (which logs its own success line).
    struct RetriedStep {
        const char* stage;
        const char* start;
        const char* failed;   // + the attempt's error
        const char* tooMany;  // after the last attempt
        const char* retry;    // {0} delay ms, {1} failed attempt, {2} attempts
        const char* failCode;
        const char* failMessage;
        platform::Task<AttemptError> (AppEntry::*attempt)();
    };
    struct LoadResult {
        std::shared_ptr<platform::modules::Assembly> assembly;
        std::string error;
    };

    platform::Task<void> Run();
    platform::Task<void> Boot();
    void InitializeAssetSystem();
    platform::Task<bool> RunRetriedStage(const RetriedStep& step);
    platform::Task<void> WaitBeforeRetry(const char* pattern, int attempt);
    platform::Task<AttemptError> InitPackageAttempt();
    platform::Task<AttemptError> RequestPackageVersionAttempt();
    platform::Task<AttemptError> UpdateManifestAttempt();
    std::string ResolveHotUpdateLocation() const;
    platform::Task<std::shared_ptr<platform::modules::Assembly>> LoadHotUpdateAssembly();
    platform::Task<bool> DownloadHotUpdateBundles(std::string location);
    platform::Task<LoadResult> LoadAssemblyAttempt(std::string location);
    // False when the entry type or its Start is missing (recorded).
    bool StartGame(const platform::modules::Assembly& assembly);
    void PassChannelInfo(const platform::modules::Assembly& assembly);

    platform::assets::AssetPackage* _package = nullptr;
    std::string _packageVersion;
    LaunchTraceRecorder launchTrace;
    platform::CancellationToken destroyToken;
    BootState bootState = BootState::NotStarted;
    std::shared_ptr<platform::modules::Assembly> gameAssembly;
};

}  // namespace Quorvel::Launcher
