#pragma once
// Command-line settings of the player.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace player {

struct PlayerFlags {
    std::string contentBaseUrl;  // empty: the build's content server
    std::string reportBaseUrl;   // empty: the build's launch-report server
    std::string sdkBaseUrl;      // empty: the build's DevelopLocal SDK gateway (mainland)
    std::string dllName;         // file name of the game-logic module in the package
    std::filesystem::path dataFolder;
    std::filesystem::path assetsFolder;
    int fps = 60;
    double timeScale = 1.0;
    int framesAfterHandoff = 180;             // then the run ends (unless the game quits first)
    std::int64_t lingerAfterGiveUpMs = 2000;  // lets the failure report go out
    std::int64_t maxRunMs = 120000;
};

// Parses the arguments; nullopt with `error` set on a bad or unknown flag.
std::optional<PlayerFlags> ParsePlayerFlags(int argc, const char* const* argv, std::string& error);

const char* PlayerUsage();

}  // namespace player
