#pragma once
// A temp folder with "data" and "assets" inside, removed when it goes away.
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "platform/engine/Player.h"

class BenchFolder {
public:
    BenchFolder() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("quorvel-bench-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(path_ / "data");
        std::filesystem::create_directories(path_ / "assets");
    }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }
    // A Player's options on this folder and the manual clock.
    platform::PlayerOptions ManualPlayerOptions() const {
        platform::PlayerOptions options;
        options.dataFolder = path_ / "data";
        options.assetsFolder = path_ / "assets";
        options.manualClock = true;
        return options;
    }

private:
    std::filesystem::path path_;
};
