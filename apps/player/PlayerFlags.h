#pragma once
// Command-line settings of the player.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Facts.h"
#include "platform/ui/Screen.h"

namespace player {

struct PlayerFlags {
    std::string contentBaseUrl;  // empty: the build's content server
    std::string reportBaseUrl;   // empty: the build's launch-report server
    std::string invitationBaseUrl;  // empty: the build's Invitation gateways
    std::string sdkBaseUrl;      // empty: the build's DevelopLocal SDK gateways (both targets)
    std::string privacyBaseUrl;  // empty: the privacy module's default (mainland Release gateway)
    std::string agreementBaseUrl;  // empty: the build's account agreement pages
    std::string dllName;         // file name of the game-logic module in the package
    std::filesystem::path dataFolder;
    std::filesystem::path assetsFolder;
    int fps = 60;
    double timeScale = 1.0;
    int framesAfterHandoff = 180;  // then the run ends, unless a scenario runs or the game quits
    std::int64_t lingerAfterGiveUpMs = 2000;  // lets the failure report go out
    std::int64_t maxRunMs = 120000;
    // The game's launch arguments (platform::LaunchArguments), in order.
    std::vector<std::pair<std::string, std::string>> gameArgs;
    // The reachability the engine reports (the demo's backend is on loopback).
    platform::InternetReachability network =
        platform::InternetReachability::ReachableViaLocalAreaNetwork;
    // The platform the engine runs as (declared; the analyzer chooses its
    // device layer by it).
    platform::RuntimePlatform platform = platform::RuntimePlatform::Android;
    bool help = false;  // --help: print the usage and exit 0
    // --perf-console: the analyzer's debug console as text lines.
    bool perfConsole = false;
    // The screen the engine reports (--screen WxH).
    int screenWidth = 1920;
    int screenHeight = 1080;
    // --orientation NAME: set at the start (a portrait one on the wider
    // screen swaps its size); unset, it follows the size.
    std::optional<platform::ui::ScreenOrientation> orientation;
    // --frames DIR: PNG frames every `frameEvery` frames and at the walk's shots.
    std::filesystem::path framesFolder;
    int frameEvery = 30;
    // --ui-script FILE: the UI walk.
    std::filesystem::path uiScript;
    // The font the UI lays out and draws with.
    std::filesystem::path fontFile;
    // --open-urls log: addresses the product opens are logged, no browser starts.
    bool openUrlsLogOnly = false;
    // The Linux payment SDK: --pay-outcome (checked by the player) and --pay-delay MS.
    std::string payOutcome;
    std::int64_t payDelayMs = 0;

    // A game argument "scenario" was given: the game runs that scenario and
    // ends the run itself.
    bool RunsScenario() const;
};

// Parses the arguments; nullopt with `error` set on a bad or unknown flag.
// "--help" (or "-h") stops the parsing with `help` set.
std::optional<PlayerFlags> ParsePlayerFlags(int argc, const char* const* argv, std::string& error);

const char* PlayerUsage();

}  // namespace player
