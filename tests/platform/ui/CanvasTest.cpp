/*
 * Checks how a canvas gets its scale factor from the screen size and a scaler's reference
 * resolution. The first test calls the formula directly with table values. The fixture test sets a
 * 2400x1080 screen through the player options, then changes a scaler and forces an update to see
 * the new factor reach the canvas.
 */
#include <gtest/gtest.h>

#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Screen.h"
#include "tests/support/PlayerFixture.h"

namespace platform::ui {
namespace {

TEST(CanvasScaler, ScaleFactorBlendsWidthAndHeightInLogSpace) {
    CanvasScaler scaler;
    scaler.referenceResolution = {1000, 500};
    // With match 0.5 on 2000x2000 the width ratio is 2 and the height ratio 4. Their base-2 logs
    // are 1 and 2, the blend is 1.5, and 2 to the power 1.5 is 2.828427.
    const struct {
        float match, width, height, factor;
    } cases[] = {
        {0, 2000, 500, 2},              // width only
        {1, 2000, 500, 1},              // height only
        {0.5f, 2000, 2000, 2.828427f},  // sqrt(2 * 4)
        {0, 500, 250, 0.5f},
        {-3, 2000, 500, 2},    // clamped to 0
        {7, 2000, 250, 0.5f},  // clamped to 1
    };
    for (const auto& c : cases) {
        scaler.matchWidthOrHeight = c.match;
        EXPECT_NEAR(scaler.ScaleFactorFor(c.width, c.height), c.factor, 1e-4)
            << c.match << " " << c.width;
    }
    // A screen without width has no usable ratio, as the log of zero is not finite, so the factor
    // falls back to 1.
    EXPECT_EQ(scaler.ScaleFactorFor(0, 500), 1);
}

class CanvasTest : public testsupport::PlayerFixture {
protected:
    PlayerOptions MakeOptions() override {
        auto o = PlayerFixture::MakeOptions();
        o.facts.screenWidth = 2400;
        o.facts.screenHeight = 1080;
        return o;
    }
};

TEST_F(CanvasTest, ScreenComesFromTheFactsAndForcedUpdateRescalesEveryCanvas) {
    EXPECT_EQ(Screen::Width(), 2400);
    EXPECT_EQ(Screen::Height(), 1080);

    auto splash = P().CreateObject("Splash");
    auto& scaler = splash->AddComponent<CanvasScaler>();
    auto& canvas = splash->AddComponent<Canvas>();
    auto bare = P().CreateObject("Bare");
    auto& plain = bare->AddComponent<Canvas>();
    scaler.referenceResolution = {1920, 1080};
    scaler.matchWidthOrHeight = 1;
    EXPECT_FLOAT_EQ(canvas.ScaleFactor(), 2400.0f / 1920);  // as of Awake (match 0)

    // Compared as a difference because the count is static and may already include updates from
    // elsewhere.
    const auto before = Canvas::ForcedUpdateCount();
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(Canvas::ForcedUpdateCount(), before + 1);
    // Match 1 uses height alone, 1080 / 1080, in place of the earlier width ratio of 1.25.
    EXPECT_FLOAT_EQ(canvas.ScaleFactor(), 1);
    EXPECT_FLOAT_EQ(plain.ScaleFactor(), 1);

    P().Destroy(*bare);
    P().RunFrame(16);
    Canvas::ForceUpdateCanvases();  // the destroyed canvas is gone from the list
    EXPECT_FLOAT_EQ(canvas.ScaleFactor(), 1);
}

}  // namespace
}  // namespace platform::ui
