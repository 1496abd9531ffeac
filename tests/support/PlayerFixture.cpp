#include "tests/support/PlayerFixture.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace testsupport {

TempDir::TempDir() {
    std::string pattern = "/tmp/quorvel-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temp folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void PlayerFixture::SetUp() {
    player_ = std::make_unique<platform::Player>(MakeOptions());
    logs_ = std::make_unique<LogCapture>(player_->Log());
}

void PlayerFixture::TearDown() {
    DestroyPlayer();
    logs_.reset();
}

void PlayerFixture::DestroyPlayer() {
    player_.reset();  // its last lines still reach the capture
    if (logs_)
        logs_->Release();
}

void PlayerFixture::RestartPlayer() {
    DestroyPlayer();
    player_ = std::make_unique<platform::Player>(MakeOptions());
    if (logs_) {
        logs_->Rebind(player_->Log());
    } else {
        logs_ = std::make_unique<LogCapture>(player_->Log());
    }
}

platform::PlayerOptions PlayerFixture::MakeOptions() {
    platform::PlayerOptions options;
    options.dataFolder = dataDir_.Path();
    options.assetsFolder = assetsDir_.Path();
    options.manualClock = true;
    // Set, not detected: the tests' servers are on loopback, whatever
    // network the machine has.
    options.facts.reachability = platform::InternetReachability::ReachableViaLocalAreaNetwork;
    options.facts.platform = platform_;
    // No battery of the machine's: the level is the option's unless a test
    // makes sys/class/power_supply there.
    options.systemRoot = assetsDir_.Path();
    return options;
}

}  // namespace testsupport
