#pragma once
// A fresh Player on the manual clock with a temp data folder and log capture.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/engine/Player.h"
#include "tests/support/LogCapture.h"

namespace testsupport {

// A temp folder removed when it goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

class PlayerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Destroys and recreates the Player on the same data folder (a restart).
    void RestartPlayer();
    virtual platform::PlayerOptions MakeOptions();

    platform::Player& P() { return *player_; }
    platform::ManualClock& Clock() { return *player_->Manual(); }
    LogCapture& Logs() { return *logs_; }

    TempDir dataDir_;
    TempDir assetsDir_;
    std::unique_ptr<platform::Player> player_;
    std::unique_ptr<LogCapture> logs_;
};

}  // namespace testsupport
