#pragma once
// A fresh Player on the manual clock with temp data and assets folders and
// a capture of its log (kept across restarts, including the lines written
// while the Player is destroyed).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/engine/Player.h"
#include "tests/support/LogCapture.h"

namespace testsupport {

// A unique temp folder under /tmp, removed with its contents when it goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

class PlayerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Destroys and recreates the Player on the same folders (a restart; the
    // preferences keep only what was saved).
    void RestartPlayer();
    // Manual clock, the temp folders, detected facts but the reachability
    // (a local network) and the platform (platform_, declared).
    virtual platform::PlayerOptions MakeOptions();
    // Destroys the Player (the log capture stays readable).
    void DestroyPlayer();

    platform::Player& P() { return *player_; }
    platform::ManualClock& Clock() { return *player_->Manual(); }
    LogCapture& Logs() { return *logs_; }

    // The platform the Player runs as (declared, never detected); set it
    // before SetUp or a restart, or change P().Facts().platform.
    platform::RuntimePlatform platform_ = platform::RuntimePlatform::Android;
    TempDir dataDir_;
    TempDir assetsDir_;
    std::unique_ptr<platform::Player> player_;
    std::unique_ptr<LogCapture> logs_;
};

}  // namespace testsupport
