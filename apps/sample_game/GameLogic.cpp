// The sample game-logic module. The player downloads it from the content
// server and loads it from bytes; it binds to the player's engine and
// launcher libraries, so LaunchTraceClient continues the player's trace.
//
// Exported types (see platform/modules/ModuleDescriptor.h):
//   GameEntryState: static text Channel, int AppVersion, text RemoteMainURL
//   GameEntry:      static Start()
#include <exception>
#include <string>

#include "launcher/LaunchTraceClient.h"
#include "launcher/LaunchTraceStage.h"
#include "platform/base/Format.h"
#include "platform/engine/Awaitables.h"
#include "platform/engine/Player.h"
#include "platform/engine/Task.h"
#include "platform/modules/ModuleDescriptor.h"

namespace {

using Quorvel::Launcher::LaunchTraceClient;
using Quorvel::Launcher::LaunchTraceStage;

// What the launcher passes before it calls GameEntry.Start. Main thread.
struct GameEntryState {
    static inline std::string Channel;
    static inline int AppVersion = 0;
    static inline std::string RemoteMainURL;
};

platform::EngineLog& Log() {
    return platform::Player::Current().Log();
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
        platform::Player::Current().RequestQuit();
    } catch (const platform::OperationCanceledException&) {
        // The player shut down first.
    }
}

struct GameEntry {
    static void Start() {
        Log().Log(platform::Format("[GameEntry] Start: channel={0}, app version={1}, content={2}",
                                   GameEntryState::Channel, GameEntryState::AppVersion,
                                   GameEntryState::RemoteMainURL));
        LaunchTraceClient::StageStart(LaunchTraceStage::LoadLoadingScene);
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
