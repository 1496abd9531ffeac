// The splash scaler: width or height matching by the screen's aspect ratio
// (single precision, exactly 1.77 matches the height) and a background that
// covers the screen keeping its picture's aspect.
#include <gtest/gtest.h>

#include <memory>

#include "launcher/AppCanvasScaler.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "tests/support/PlayerFixture.h"

namespace {

using platform::ui::CanvasScaler;
using platform::ui::RectTransform;
using platform::ui::Vector2;
using Quorvel::Launcher::AppCanvasScaler;

class AppCanvasScalerTest : public testsupport::PlayerFixture {
protected:
    // Plain pointers into components whose objects outlive MakeSplash in the player's scene; a
    // Splash owns nothing.
    struct Splash {
        CanvasScaler* scaler;
        AppCanvasScaler* app;
        RectTransform* bg;
    };

    // The splash as the player's scene builds it, on a screen of this size.
    Splash MakeSplash(int width, int height, std::shared_ptr<platform::ui::Sprite> picture,
                      bool withBackground = true) {
        // The screen size must be set before AppCanvasScaler is added, because the match value is
        // already decided while the component is being added.
        P().Facts().screenWidth = width;
        P().Facts().screenHeight = height;
        auto background = P().CreateObject("bg");
        auto& rect = background->AddComponent<RectTransform>();
        background->AddComponent<platform::ui::Image>().sprite = std::move(picture);
        auto canvas = P().CreateObject("canvas");
        auto& scaler = canvas->AddComponent<CanvasScaler>();
        scaler.referenceResolution = {1920, 1080};
        auto& app = canvas->AddComponent<AppCanvasScaler>();
        // The background is handed over after the component exists, which is early enough because
        // it is first needed in Start, in the next frame.
        if (withBackground)
            app.bg = &rect;
        canvas->AddComponent<platform::ui::Canvas>();
        return {&scaler, &app, &rect};
    }

    static std::shared_ptr<platform::ui::Sprite> Picture(float w, float h) {
        return std::make_shared<platform::ui::Sprite>(platform::ui::Sprite{w, h});
    }
};

TEST_F(AppCanvasScalerTest, MatchesTheWidthBelowRatio177AndTheHeightFromIt) {
    // The ratio decides: 1769 / 1000 = 1.769 matches the width (0), while 1920 / 1080 = 1.778
    // matches the height (1). The 1770 row guards the comparison itself, which must include 1.77
    // in single precision.
    const struct {
        int width, height;
        float match;
    } cases[] = {
        {1770, 1000, 1},  // exactly 1.77
        {1769, 1000, 0}, {1920, 1080, 1}, {2400, 1080, 1}, {1600, 1200, 0}, {1080, 1920, 0},
    };
    for (const auto& c : cases) {
        const Splash splash = MakeSplash(c.width, c.height, Picture(2048, 1152));
        // No frame has run yet, so this value was set when the component was added and not in
        // Start.
        EXPECT_EQ(splash.scaler->matchWidthOrHeight, c.match) << c.width << "x" << c.height;
    }
}

TEST_F(AppCanvasScalerTest, BackgroundCoversTheScreenInCanvasUnitsKeepingItsAspect) {
    // Traced for 1600x1200: s is the larger of 1600 / 2048 = 0.781 and 1200 / 1152 = 1.0417, so
    // the picture covers 2133.3 x 1200 pixels. Times k = 1.2 this gives 2560 x 1440 canvas units.
    const struct {
        int width, height;
        Vector2 size;
    } cases[] = {
        // Height matched: k = 1080 / 1080; s = 0.9375.
        {1920, 1080, {1920, 1080}},
        // Width matched: k = 1920 / 1600 = 1.2; s = 1200 / 1152.
        {1600, 1200, {2560, 1440}},
        // Height matched, wide screen: k = 1080 / 1080; s = 2400 / 2048.
        {2400, 1080, {2400, 1350}},
    };
    for (const auto& c : cases) {
        const Splash splash = MakeSplash(c.width, c.height, Picture(2048, 1152));
        // The counter is shared by all canvases, so only its change during the frame is compared.
        // Splashes of earlier rows are still in the scene, and a rise of 1 shows that they do not
        // force another update.
        const auto forced = platform::ui::Canvas::ForcedUpdateCount();
        P().RunFrame(0);  // Start
        EXPECT_EQ(platform::ui::Canvas::ForcedUpdateCount(), forced + 1);
        EXPECT_NEAR(splash.bg->sizeDelta.x, c.size.x, 0.01) << c.width << "x" << c.height;
        EXPECT_NEAR(splash.bg->sizeDelta.y, c.size.y, 0.01) << c.width << "x" << c.height;
    }
}

TEST_F(AppCanvasScalerTest, WithoutBackgroundOrPictureNothingIsResized) {
    const Splash noBackground = MakeSplash(1920, 1080, Picture(2048, 1152), false);
    const auto forced = platform::ui::Canvas::ForcedUpdateCount();
    P().RunFrame(0);
    EXPECT_EQ(platform::ui::Canvas::ForcedUpdateCount(), forced) << "no forced update without bg";
    EXPECT_EQ(noBackground.bg->sizeDelta, (Vector2{100, 100}));

    // A missing picture and one of width 0 both leave the size at its initial 100 x 100; the zero
    // width would otherwise end up as a divisor.
    for (auto picture : {std::shared_ptr<platform::ui::Sprite>(), Picture(0, 1152)}) {
        const Splash splash = MakeSplash(1920, 1080, picture);
        P().RunFrame(0);
        EXPECT_EQ(splash.bg->sizeDelta, (Vector2{100, 100}));
    }
}

}  // namespace
