// The sample game-logic module. The player downloads it from the content
// server and loads it from bytes; it binds to the player's engine and
// launcher libraries, so LaunchTraceClient continues the player's trace.
//
// GameEntry::Start also starts the SDK against the development backend (the
// DevelopLocal environment, whose address the player sets) and logs each
// server configuration the SDK announces. Once the launch is complete the
// game asks to quit, or first runs the scenario its launch arguments name.
//
// Launch arguments (platform::LaunchArguments, the player's --game-arg):
//   target=mainland|overseas  the SDK's service target (default mainland)
//   scenario=NAME             the scenario to run ("list": log the names)
//   environment=invitation    the SDK's Invitation environment (else DevelopLocal)
//
// Exported types (see platform/modules/ModuleDescriptor.h):
//   GameEntryState: static text Channel, int AppVersion, text RemoteMainURL
//   GameEntry:      static Start()
#include <exception>
#include <memory>
#include <string>

#include "apps/sample_game/scenario/ScenarioRun.h"
#include "launcher/LaunchTraceClient.h"
#include "launcher/LaunchTraceStage.h"
#include "platform/base/Format.h"
#include "platform/engine/Awaitables.h"
#include "platform/engine/LaunchArguments.h"
#include "platform/engine/Player.h"
#include "platform/engine/Task.h"
#include "platform/modules/ModuleDescriptor.h"
#include "sdk/account/MiniGameConfig.h"
#include "sdk/core/Configuration.h"
#include "sdk/core/NotificationCenter.h"
#include "sdk/core/ZeltoInitializer.h"

namespace {

using Quorvel::Launcher::LaunchTraceClient;
using Quorvel::Launcher::LaunchTraceStage;
namespace Sdk = Quorvel::Sdk::Core;

constexpr const char* kSdkAppId = "quorvel-sample";

// What the launcher passes before it calls GameEntry.Start. Main thread.
struct GameEntryState {
    static inline std::string Channel;
    static inline int AppVersion = 0;
    static inline std::string RemoteMainURL;
};

platform::EngineLog& Log() {
    return platform::Player::Current().Log();
}

// The SDK's service target named by the launch argument "target".
Sdk::ServiceTarget LaunchTarget() {
    const std::string name = platform::LaunchArguments().GetOr("target", "mainland");
    if (name == "overseas")
        return Sdk::ServiceTarget::Overseas;
    if (name != "mainland")
        Log().Warning("[GameEntry] Unknown target \"" + name + "\", using mainland");
    return Sdk::ServiceTarget::Mainland;
}

// The game's own loading, a few frames per stage, then the end of the launch.
platform::Task<void> ContinueLaunch() {
    try {
        co_await platform::NextFrame();
        LaunchTraceClient::StageOk(LaunchTraceStage::LoadLoadingScene);
        for (const char* stage :
             {LaunchTraceStage::LoadDefaultPackage, LaunchTraceStage::LoadConfigFiles,
              LaunchTraceStage::WaitAllReady}) {
            LaunchTraceClient::StageStart(stage);
            co_await platform::Delay(50);
            LaunchTraceClient::StageOk(stage);
        }
        LaunchTraceClient::Complete();
        Log().Log("[GameEntry] Launch complete, game ready");
        int exitCode = 0;
        if (auto scenario = platform::LaunchArguments().Get("scenario"))
            exitCode = co_await sample::RunScenario(*scenario, LaunchTarget());
        platform::Player::Current().RequestQuit(exitCode);
    } catch (const platform::OperationCanceledException&) {
        // The player shut down first.
    }
}

// Observes "quorvel.sdk.server.config.updated" for the life of the module.
Sdk::NotificationObserver& ServerConfigObserver() {
    static Sdk::NotificationObserver observer;
    return observer;
}

void OnServerConfigUpdated(const Sdk::AppServerConfigPtr& config) {
    if (!config) {
        Log().Log("[GameEntry] SDK server configuration updated: empty");
        return;
    }
    int logins = 0;
    for (const auto& item : config->AuthItems) logins += item.Enable;
    int payments = 0;
    for (const auto& item : config->PayItems) payments += item.Enable;
    Log().Log(platform::Format(
        "[GameEntry] SDK server configuration updated: {0} login option(s), {1} payment "
        "option(s) enabled",
        logins, payments));
}

// The SDK runs beside the game: a failed start is logged and the game goes on.
void StartSdk() {
    try {
        auto configuration = std::make_shared<Sdk::ZeltoConfiguration>(kSdkAppId, LaunchTarget());
        const auto environment = platform::LaunchArguments().Get("environment");
        configuration->Environment = environment && *environment == "invitation"
                                         ? Sdk::ServiceEnvironment::Invitation
                                         : Sdk::ServiceEnvironment::DevelopLocal;
        configuration->Channel = GameEntryState::Channel;
        // The game's WeChat mini-program: the mainland page's WeChat login
        // offers its data sync first when the server asks for it.
        auto miniGame = std::make_shared<Quorvel::Sdk::Account::ZSDKWeChatExtraConfig>();
        miniGame->MiniGameNameText = "Quorvel 小游戏";
        miniGame->MiniGameOriginID = "gh_quorvel_demo";
        miniGame->MiniGamePath = "pages/index/index";
        configuration->AddExtraConfig(miniGame);
        Sdk::NotificationCenter::Default().AddObserver(
            ServerConfigObserver(), Sdk::NotificationSdkKeys::ServerConfigUpdated,
            OnServerConfigUpdated);
        Sdk::ZeltoInitializer::SetDebugLog(true);
        Sdk::ZeltoInitializer::Start(configuration);
        Log().Log("[GameEntry] SDK started");
    } catch (const std::exception& e) {
        Log().Warning(std::string("[GameEntry] SDK start failed: ") + e.what());
    }
}

struct GameEntry {
    static void Start() {
        Log().Log(platform::Format("[GameEntry] Start: channel={0}, app version={1}, content={2}",
                                   GameEntryState::Channel, GameEntryState::AppVersion,
                                   GameEntryState::RemoteMainURL));
        LaunchTraceClient::StageStart(LaunchTraceStage::LoadLoadingScene);
        StartSdk();
        platform::Spawn(ContinueLaunch());
    }
};

void SetText(std::string& field, const char* utf8, size_t size) {
    field.assign(utf8, size);
}

const QuorvelPropertyDescriptor kStateProperties[] = {
    {"Channel", QUORVEL_VALUE_TEXT,
     [](const char* s, size_t n) { SetText(GameEntryState::Channel, s, n); },
     [] { return GameEntryState::Channel.c_str(); }, nullptr, nullptr},
    {"AppVersion", QUORVEL_VALUE_INT, nullptr, nullptr,
     [](int32_t v) { GameEntryState::AppVersion = v; }, [] { return GameEntryState::AppVersion; }},
    {"RemoteMainURL", QUORVEL_VALUE_TEXT,
     [](const char* s, size_t n) { SetText(GameEntryState::RemoteMainURL, s, n); },
     [] { return GameEntryState::RemoteMainURL.c_str(); }, nullptr, nullptr},
};

const QuorvelMethodDescriptor kEntryMethods[] = {{"Start", &GameEntry::Start}};

const QuorvelTypeDescriptor kTypes[] = {
    {"GameEntryState", kStateProperties, 3, nullptr, 0},
    {"GameEntry", nullptr, 0, kEntryMethods, 1},
};

const QuorvelModuleDescriptor kModule = {QUORVEL_MODULE_MAGIC, QUORVEL_MODULE_ABI_VERSION,
                                         "GameLogic, Version=1.0.0", kTypes, 2};

}  // namespace

extern "C" QUORVEL_EXPORT const QuorvelModuleDescriptor* quorvel_module_descriptor() {
    return &kModule;
}
