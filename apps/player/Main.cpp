// quorvel_player: the runnable player. Creates the engine player, shows the
// splash scene whose AppEntry boots the game against the content server,
// prints the boot's log lines and stage records, and ends on a quit
// requested by the game, after the hand-over plus some frames (unless the
// game runs a scenario), after a give-up (once its report had time to go
// out) or after the longest run. Before it exits it waits, at most 2000 ms,
// for the requests still on their way (launch reports, SDK requests).
//
// Exit code: 0 handed over (or the game's own code when it asked to quit
// with one), 1 the boot gave up or failed, 2 bad flags, 3 the longest run
// passed first.
#include <chrono>
#include <cstdint>
#include <iostream>
#include <mutex>

#include "apps/player/PlayerFlags.h"
#include "apps/player/SplashScene.h"
#include "apps/player/StageProgress.h"
#include "host/android/AccountWrapper.h"
#include "host/android/CoreClasses.h"
#include "host/android/perf_analyzer/DeviceInfoClass.h"
#include "launcher/AppConfig.h"
#include "launcher/LaunchTraceClient.h"
#include "platform/engine/LaunchArguments.h"
#include "platform/engine/Player.h"
#include "platform/net/InFlightRequests.h"
#include "sdk/account/AccountAgreementManager.h"
#include "sdk/core/ServiceApiAddresses.h"
#include "sdk/core/ZeltoInitializer.h"

#ifndef QUORVEL_SAMPLE_DLL_NAME
#define QUORVEL_SAMPLE_DLL_NAME "GameLogic.dll"
#endif
#ifndef QUORVEL_SAMPLE_ASSETS_DIR
#define QUORVEL_SAMPLE_ASSETS_DIR "assets"
#endif

namespace {

using Quorvel::Launcher::AppConfig;
using Quorvel::Launcher::AppEntry;

// How long the player waits at exit for the requests still on their way.
constexpr std::int64_t kFinishRequestsMs = 2000;

std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Engine log lines to stdout, warnings and errors marked. Any thread.
void PrintLogLine(platform::LogLevel level, const std::string& line) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    if (level == platform::LogLevel::Info) {
        std::cout << line << std::endl;
    } else {
        std::cout << platform::ToString(level) << ": " << line << std::endl;
    }
}

// Decides, once per frame, whether the run goes on.
class RunEnd {
public:
    RunEnd(const player::PlayerFlags& flags, const AppEntry& entry, platform::Player& p)
        : flags_(flags), entry_(entry), player_(p), startMs_(SteadyMs()) {}

    bool KeepRunning() {
        const std::int64_t now = SteadyMs();
        if (now - startMs_ >= flags_.maxRunMs) {
            std::cout << "[player] longest run time passed, stopping" << std::endl;
            timedOut_ = true;
            return false;
        }
        switch (entry_.State()) {
            case AppEntry::BootState::HandedOver:
                if (handoffFrame_ < 0) {
                    handoffFrame_ = player_.FrameCount();
                    std::cout << "[player] handed over to the game" << std::endl;
                }
                // A scenario ends the run itself (RequestQuit).
                return flags_.RunsScenario() ||
                       player_.FrameCount() - handoffFrame_ < flags_.framesAfterHandoff;
            case AppEntry::BootState::GaveUp:
            case AppEntry::BootState::Failed:
            case AppEntry::BootState::Canceled:
                if (endMs_ < 0) {
                    endMs_ = now;
                    std::cout << "[player] the boot stopped on the splash screen" << std::endl;
                }
                return now - endMs_ < flags_.lingerAfterGiveUpMs;
            default:
                return true;
        }
    }

    int ExitCode() const {
        if (entry_.State() == AppEntry::BootState::HandedOver)
            return player_.QuitRequested() ? player_.QuitExitCode() : 0;
        return timedOut_ ? 3 : 1;
    }

private:
    const player::PlayerFlags& flags_;
    const AppEntry& entry_;
    platform::Player& player_;
    std::int64_t startMs_;
    std::int64_t handoffFrame_ = -1;
    std::int64_t endMs_ = -1;
    bool timedOut_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto parsed = player::ParsePlayerFlags(argc, argv, error);
    if (!parsed) {
        std::cerr << "quorvel_player: " << error << "\n" << player::PlayerUsage();
        return 2;
    }
    if (parsed->help) {
        std::cout << player::PlayerUsage();
        return 0;
    }
    player::PlayerFlags flags = *parsed;
    if (flags.assetsFolder.empty())
        flags.assetsFolder = QUORVEL_SAMPLE_ASSETS_DIR;
    if (flags.dllName.empty())
        flags.dllName = QUORVEL_SAMPLE_DLL_NAME;

    if (!flags.contentBaseUrl.empty())
        AppConfig::SetContentServerBaseUrl(flags.contentBaseUrl);
    if (!flags.reportBaseUrl.empty())
        AppConfig::SetLaunchTraceReportBaseUrl(flags.reportBaseUrl);
    AppConfig::SetHotUpdateDllName(flags.dllName);
    if (!flags.sdkBaseUrl.empty())
        Quorvel::Sdk::Core::ServiceApiSettings::SetDevelopLocal(flags.sdkBaseUrl, flags.sdkBaseUrl);
    if (!flags.agreementBaseUrl.empty()) {
        Quorvel::Sdk::Account::AgreementPageSettings::Set(
            Quorvel::Sdk::Account::AgreementPageAddresses::Under(flags.agreementBaseUrl));
    }
    platform::SetLaunchArguments(platform::LaunchArgumentList(flags.gameArgs));

    platform::PlayerOptions options;
    options.dataFolder = flags.dataFolder;
    options.assetsFolder = flags.assetsFolder;
    options.facts.reachability = flags.network;
    options.facts.platform = flags.platform;
    platform::Player player(options);
    player.Log().SetSink(PrintLogLine);
    player.SetTimeScale(flags.timeScale);
    const auto gateways = Quorvel::Sdk::Core::ServiceApiSettings::Get();
    std::cout << "[player] content " << AppConfig::GetContentServerUrl() << "\n"
              << "[player] reports " << AppConfig::LaunchTraceReportBaseUrl() << "\n"
              << "[player] SDK gateways (DevelopLocal) mainland "
              << gateways.MainlandDevelopLocalServiceApiBaseURL << ", overseas "
              << gateways.OverseasDevelopLocalServiceApiBaseURL << "\n"
              << "[player] network " << platform::ToString(flags.network) << "\n"
              << "[player] platform " << platform::ToString(flags.platform) << "\n"
              << "[player] data " << flags.dataFolder.string() << ", assets "
              << flags.assetsFolder.string() << std::endl;
    for (const auto& [key, value] : flags.gameArgs)
        std::cout << "[player] game argument " << key << "=" << value << std::endl;

    // Start-up registration of the Android side and the SDK core.
    host::android::RegisterCoreClasses();
    host::android::RegisterAccountClasses();
    host::android::DeviceInfoClass::Register();
    Quorvel::Sdk::Core::RegisterCoreModules();

    AppEntry& entry = player::BuildSplashScene(player);
    player::StageProgress progress(std::cout);
    RunEnd end(flags, entry, player);
    player.Run(flags.fps, [&] {
        progress.Poll(entry.LaunchTrace(), Quorvel::Launcher::LaunchTraceClient::Recorder());
        return end.KeepRunning();
    });
    progress.Poll(entry.LaunchTrace(), Quorvel::Launcher::LaunchTraceClient::Recorder());
    if (player.QuitRequested()) {
        std::cout << "[player] the game asked to quit";
        if (player.QuitExitCode() != 0)
            std::cout << " (exit code " << player.QuitExitCode() << ")";
        std::cout << std::endl;
    }
    // No module starts new requests from here on; the ones on their way
    // may still end (a launch report leaves the offline queue, an SDK
    // answer is handled).
    player.BeginShutdown();
    if (const std::size_t pending = platform::InFlightRequests::Count(); pending > 0) {
        std::cout << "[player] waiting for " << pending << " request(s) on their way" << std::endl;
    }
    if (!player.FinishRequestsInFlight(kFinishRequestsMs, 1000 / flags.fps)) {
        std::cout << "[player] " << platform::InFlightRequests::Count()
                  << " request(s) still on their way after " << kFinishRequestsMs
                  << " ms, exiting" << std::endl;
    }
    progress.Poll(entry.LaunchTrace(), Quorvel::Launcher::LaunchTraceClient::Recorder());
    player.SendQuit();
    const int code = end.ExitCode();
    player.Log().SetSink({});
    return code;
}
