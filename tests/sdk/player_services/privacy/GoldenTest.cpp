// One golden image: the consent dialog in landscape with its blue links,
// drawn with the real font at 960x540. To rewrite it after a deliberate
// change of the look:
//   QUORVEL_UPDATE_GOLDEN=1 build/ci/test_sdk_privacy --gtest_filter='Golden*'
#include <gtest/gtest.h>

#include <optional>

#include "platform/ui/Screen.h"
#include "sdk/player_services/privacy/ZeltoPrivacy.h"
#include "tests/sdk/player_services/privacy/PrivacyFixture.h"
#include "tests/support/ui/Golden.h"
#include "tests/support/ui/UiFixture.h"

namespace {

using namespace privacytest;

class Golden : public PrivacyFixtureOf<testsupport::UiFixture> {
protected:
    platform::PlayerOptions MakeOptions() override {
        auto options = PrivacyFixtureOf::MakeOptions();
        options.assetsFolder = QUORVEL_PRIVACY_ASSETS;
        options.facts.screenWidth = 960;
        options.facts.screenHeight = 540;
        return options;
    }
    void SetUp() override {
        PrivacyFixtureOf::SetUp();
        RegisterPrivacyUiTypes();
        screen_.emplace();
    }
    void TearDown() override {
        screen_.reset();
        PrivacyFixtureOf::TearDown();
    }
    std::optional<testsupport::GoldenScreen> screen_;
};

TEST_F(Golden, ConsentDialogLandscape) {
    platform::ui::Screen::SetOrientation(platform::ui::ScreenOrientation::LandscapeLeft);
    ZeltoPrivacy::Initialize(PrivacyInit(std::string(kAppId), kChannel));
    ZeltoPrivacy::Agreement().OpenUI({});
    P().RunFrames(3);
    testsupport::CompareWithGolden(screen_->Render(), QUORVEL_GOLDEN_DIR, "consent_landscape");
}

}  // namespace
