// One golden image: the consent dialog in landscape with its blue links,
// drawn with the real font at 960x540. To rewrite it after a deliberate
// change of the look:
//   QUORVEL_UPDATE_GOLDEN=1 build/ci/test_sdk_privacy --gtest_filter='Golden*'
#include <gtest/gtest.h>

#include "platform/ui/Screen.h"
#include "platform/ui/render/Font.h"
#include "platform/ui/render/SoftwareRenderer.h"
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
        font_ = std::make_shared<platform::ui::Font>(platform::ui::kDefaultFontPath);
        platform::ui::SetDefaultFontMetrics(font_);
    }
    void TearDown() override {
        platform::ui::SetDefaultFontMetrics(nullptr);
        PrivacyFixtureOf::TearDown();
    }
    std::shared_ptr<platform::ui::Font> font_;
};

TEST_F(Golden, ConsentDialogLandscape) {
    platform::ui::Screen::SetOrientation(platform::ui::ScreenOrientation::LandscapeLeft);
    ZeltoPrivacy::Initialize(PrivacyInit(std::string(kAppId), kChannel));
    ZeltoPrivacy::Agreement().OpenUI({});
    P().RunFrames(3);
    platform::ui::SoftwareRenderer renderer(font_);
    testsupport::CompareWithGolden(renderer.Render(960, 540), QUORVEL_GOLDEN_DIR, "consent_landscape");
}

}  // namespace
