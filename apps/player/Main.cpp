// quorvel_player: the runnable player. Creates the engine player, shows the
// splash scene whose AppEntry boots the game against the content server,
// prints the boot's log lines and stage records, and ends on a quit
// requested by the game, after the hand-over plus some frames (unless the
// game runs a scenario), after a give-up (once its report had time to go
// out) or after the longest run. Before it exits it waits, at most 2000 ms,
// for the requests still on their way (launch reports, SDK requests).
//
// The UI: the widget and account UI types are registered at start-up; the
// font's metrics lay out every text. With --frames the software renderer
// writes the screen as PNG files (every --frame-every frames and at the
// walk's shots); --ui-script runs a UI walk between frames.
//
// Exit code: 0 handed over (or the game's own code when it asked to quit
// with one), 1 the boot gave up or failed, 2 bad flags, 3 the longest run
// passed first, 5 the UI walk failed or had not finished when the game quit.
#include <chrono>
#include <cstdint>
#include <iostream>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

#include "apps/player/PlayerFlags.h"
#include "apps/player/SplashScene.h"
#include "apps/player/StageProgress.h"
#include "apps/player/StartUpRegistration.h"
#include "apps/player/UiWalk.h"
#include "analytics/AnalyticsModules.h"
#include "host/android/AccountWrapper.h"
#include "host/android/CoreClasses.h"
#include "host/android/ComplianceWrapper4Engine.h"
#include "host/android/CustomerWrapper4Engine.h"
#include "host/android/PayWrapper4Engine.h"
#include "host/android/event_analyzer/EventAnalyzer.h"
#include "apps/player/PerfConsole.h"
#include "host/android/perf_analyzer/DeviceInfoClass.h"
#include "perf/PerfAnalyzerFeatures.h"
#include "launcher/AppConfig.h"
#include "launcher/LaunchTraceClient.h"
#include "platform/engine/LaunchArguments.h"
#include "platform/engine/OpenUrl.h"
#include "platform/engine/Player.h"
#include "platform/net/InFlightRequests.h"
#include "platform/ui/FontMetrics.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TypeRegistry.h"
#include "platform/ui/render/Font.h"
#include "platform/ui/render/FrameFiles.h"
#include "platform/ui/render/SoftwareRenderer.h"
#include "sdk/account/AccountAgreementManager.h"
#include "sdk/account/RegisterModuleImpl.h"
#include "sdk/account/ui/AccountUi.h"
#include "sdk/account/usercenter/UserCenterSettings.h"
#include "sdk/core/ServiceApiAddresses.h"
#include "sdk/core/ZeltoInitializer.h"
#include "sdk/payments/ZeltoIAP.h"
#include "sdk/payments/ui/PaymentSelectUI.h"
#include "sdk/player_services/compliance/AntiAddictionService.h"
#include "sdk/player_services/customer_service/CustomerService.h"
#include "sdk/player_services/privacy/PrivacySettings.h"
#include "sdk/player_services/privacy/ZeltoPrivacy.h"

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
constexpr int kWalkFailedExitCode = 5;

// The screen as PNG files: every N frames and the walk's shots. Main thread.
class FrameOutput {
public:
    FrameOutput(platform::Player& player, platform::ui::SoftwareRenderer& renderer,
                std::filesystem::path folder, int every)
        : player_(player), renderer_(renderer), folder_(std::move(folder)), every_(every) {
        renderer_.onFrame = [this](const platform::ui::RenderedFrame& frame) { Write(frame); };
    }
    // Before a frame: asks for it when it is due or a shot waits.
    void BeforeFrame() {
        if (!shots_.empty() || (player_.FrameCount() + 1) % every_ == 0)
            renderer_.RequestFrame();
    }
    void Shot(const std::string& name) { shots_.push_back(name); }
    int Written() const { return written_; }

private:
    void Write(const platform::ui::RenderedFrame& frame) {
        try {
            if ((frame.frameId % every_) == 0) {
                platform::ui::WriteFrameFile(folder_, frame);
                ++written_;
            }
            for (const auto& name : shots_) {
                const auto file = platform::ui::WriteFrameFile(folder_, frame, name);
                std::cout << "[player] shot " << file.string() << std::endl;
                ++written_;
            }
        } catch (const std::exception& e) {
            std::cout << "Error: [player] writing a frame failed: " << e.what() << std::endl;
        }
        shots_.clear();
    }

    platform::Player& player_;
    platform::ui::SoftwareRenderer& renderer_;
    std::filesystem::path folder_;
    int every_;
    std::vector<std::string> shots_;
    int written_ = 0;
};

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
    std::optional<std::vector<player::WalkStep>> walkSteps;
    if (!flags.uiScript.empty()) {
        std::ifstream in(flags.uiScript, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        walkSteps = in ? player::ParseWalk(text, error) : std::nullopt;
        if (!in)
            error = "cannot read " + flags.uiScript.string();
        if (!walkSteps) {
            std::cerr << "quorvel_player: --ui-script: " << error << "\n";
            return 2;
        }
    }
    if (flags.assetsFolder.empty())
        flags.assetsFolder = QUORVEL_SAMPLE_ASSETS_DIR;
    if (flags.dllName.empty())
        flags.dllName = QUORVEL_SAMPLE_DLL_NAME;

    if (!flags.contentBaseUrl.empty())
        AppConfig::SetContentServerBaseUrl(flags.contentBaseUrl);
    if (!flags.reportBaseUrl.empty())
        AppConfig::SetLaunchTraceReportBaseUrl(flags.reportBaseUrl);
    AppConfig::SetHotUpdateDllName(flags.dllName);
    if (!flags.sdkBaseUrl.empty()) {
        Quorvel::Sdk::Core::ServiceApiSettings::SetDevelopLocal(flags.sdkBaseUrl, flags.sdkBaseUrl);
        Quorvel::Sdk::UserCenter::UserCenterSettings::SetDevelopLocal(flags.sdkBaseUrl);
    }
    if (!flags.invitationBaseUrl.empty()) {
        auto addresses = Quorvel::Sdk::Core::ServiceApiSettings::Get();
        addresses.MainlandInvitationServiceApiBaseURL = flags.invitationBaseUrl;
        addresses.OverseasInvitationServiceApiBaseURL = flags.invitationBaseUrl;
        Quorvel::Sdk::Core::ServiceApiSettings::Set(addresses);
    }
    if (!flags.agreementBaseUrl.empty()) {
        Quorvel::Sdk::Account::AgreementPageSettings::Set(
            Quorvel::Sdk::Account::AgreementPageAddresses::Under(flags.agreementBaseUrl));
    }
    platform::SetLaunchArguments(platform::LaunchArgumentList(flags.gameArgs));
    if (!flags.privacyBaseUrl.empty())
        Quorvel::Sdk::Privacy::PrivacySettings::SetBaseURL(flags.privacyBaseUrl);
    if (flags.openUrlsLogOnly)
        platform::SetUrlOpenerLogOnly();

    platform::PlayerOptions options;
    options.dataFolder = flags.dataFolder;
    options.assetsFolder = flags.assetsFolder;
    options.facts.reachability = flags.network;
    options.facts.screenWidth = flags.screenWidth;
    options.facts.screenHeight = flags.screenHeight;
    options.facts.platform = flags.platform;
    platform::Player player(options);
    if (flags.orientation)
        platform::ui::Screen::SetOrientation(*flags.orientation);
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

    // Start-up registration of the Android side, the SDK modules and the UI.
    player::RegisterStartUp();
    host::android::PayWrapper::Instance().SetDelayMs(flags.payDelayMs);
    if (!flags.payOutcome.empty()) {
        const auto outcome = host::android::PayOutcome::Parse(flags.payOutcome);
        if (!outcome) {
            std::cerr << "quorvel_player: bad --pay-outcome " << flags.payOutcome
                      << " (success|cancel|fail:<code>[:<message>]|hang)\n";
            return 2;
        }
        host::android::PayWrapper::Instance().SetOutcome(*outcome);
    }
    if (flags.perfConsole)
        player::InstallPerfConsole();

    // The font lays out every text, so hit boxes match what is drawn.
    std::shared_ptr<platform::ui::Font> font;
    try {
        font = std::make_shared<platform::ui::Font>(flags.fontFile);
        platform::ui::SetDefaultFontMetrics(font);
    } catch (const platform::ui::FontError& e) {
        if (!flags.framesFolder.empty()) {
            std::cerr << "quorvel_player: " << e.what() << "\n";
            return 2;
        }
        player.Log().Warning(std::string("[player] ") + e.what() + "; texts use fixed metrics");
    }
    // The renderer draws only the frames asked for (the frame files, a
    // screen capture); without one the screen cannot be read back.
    std::unique_ptr<platform::ui::SoftwareRenderer> renderer;
    if (font) {
        renderer = std::make_unique<platform::ui::SoftwareRenderer>(font);
        renderer->Install(player);
    }
    player.Facts().supportsAsyncGPUReadback = renderer != nullptr;
    std::unique_ptr<FrameOutput> frames;
    if (!flags.framesFolder.empty()) {
        frames = std::make_unique<FrameOutput>(player, *renderer, flags.framesFolder, flags.frameEvery);
        std::cout << "[player] frames to " << flags.framesFolder.string() << " every "
                  << flags.frameEvery << " frames, screen " << platform::ui::Screen::Width() << "x"
                  << platform::ui::Screen::Height() << std::endl;
    }
    std::optional<player::UiWalk> walk;
    if (walkSteps) {
        // Shots go to the frame output (none without --frames).
        walk.emplace(
            std::move(*walkSteps),
            [&](const std::string& name) {
                if (frames)
                    frames->Shot(name);
            },
            [](const std::string& line) { std::cout << line << std::endl; });
    }

    AppEntry& entry = player::BuildSplashScene(player);
    player::StageProgress progress(std::cout);
    RunEnd end(flags, entry, player);
    player.Run(flags.fps, [&] {
        progress.Poll(entry.LaunchTrace(), Quorvel::Launcher::LaunchTraceClient::Recorder());
        if (walk) {
            walk->Tick();
            if (walk->Failed())
                return false;
        }
        if (frames)
            frames->BeforeFrame();
        return end.KeepRunning();
    });
    if (walk) {
        if (walk->Finished()) {
            std::cout << "[walk] " << walk->Status() << std::endl;
        } else {
            std::cout << "Error: [walk] FAILED: " << walk->Status() << std::endl;
        }
    }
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
    int code = end.ExitCode();
    if (walk && !walk->Finished() && code != 1)
        code = kWalkFailedExitCode;
    if (frames)
        std::cout << "[player] " << frames->Written() << " frame file(s) written" << std::endl;
    player.Log().SetSink({});
    return code;
}
