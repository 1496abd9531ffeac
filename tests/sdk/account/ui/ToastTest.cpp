// The toasts on the manual clock, frames of 16 ms.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/Image.h"
#include "platform/engine/Task.h"
#include "sdk/account/ui/SDKUIToast.h"
#include "sdk/account/ui/ToastFade.h"
#include "sdk/account/ui/ToastProbe.h"
#include "sdk/account/ui/ToastUI.h"
#include "tests/sdk/account/ui/AccountUiFixture.h"

namespace {

using namespace Quorvel::Sdk::Account;

class ToastTest : public accounttest::AccountUiFixture {
protected:
    static ToastInfo Only() {
        const auto toasts = LiveToasts();
        EXPECT_EQ(toasts.size(), 1u);
        return toasts.empty() ? ToastInfo{} : toasts.front();
    }
};

// The opacity the fades give at game time `now` for a toast whose fade in
// began at `in` and whose fade out began at `out` (ms), 0.3 s each.
float Expected(double now, double in, double out) {
    if (now >= out)
        return 1 - static_cast<float>(std::min((now - out) / 300.0, 1.0));
    return static_cast<float>(std::clamp((now - in) / 300.0, 0.0, 1.0));
}

TEST_F(ToastTest, AccountToastFadesInWaitsFadesOutAndGoes) {
    ToastUI().ShowFail("登录失败", 1.0f);
    ASSERT_EQ(LiveToasts().size(), 1u);  // made at once on the main thread
    EXPECT_EQ(Only().alpha, 0);          // from its wake
    EXPECT_EQ(Only().icon, "fail");
    EXPECT_EQ(Only().look, "first");
    EXPECT_EQ(Only().text, "登录失败");

    // Frame 1: the layout step; frame 2 (32 ms): the fade in begins, so
    // t = (16 n - 32) / 300 until it reaches 1 at frame 21; the wait of
    // 1 s starts at frame 22 (352 ms) and ends at frame 85 (1360 ms), where
    // the fade out begins; it reaches 0 at frame 104 and the toast goes at
    // the end of frame 105.
    const double in = 32, out = 1360;
    for (int frame = 1; frame <= 104; ++frame) {
        Frames(1);
        SCOPED_TRACE(frame);
        ASSERT_EQ(LiveToasts().size(), 1u);
        EXPECT_NEAR(Only().alpha, Expected(P().TimeMs(), in, out), 1e-5);
    }
    EXPECT_EQ(Only().alpha, 0);
    Frames(1);
    EXPECT_TRUE(LiveToasts().empty());
    EXPECT_TRUE(P().FindRoots("ZSDKToast").empty());
}

TEST_F(ToastTest, TheFirstLookLaysOutBeforeItShowsAndTheSecondLookTouchesNoIcon) {
    ToastUI().ShowSuccess("ok", 1.0f);
    auto toast = P().FindRoots("ZSDKToast").front();
    auto* view = toast->GetComponent<SDKUIToast>();
    EXPECT_EQ(Only().icon, "success");
    EXPECT_FALSE(view->failLogo->Owner().ActiveSelf());
    EXPECT_EQ(view->verticalLayoutGroup->childAlignment, platform::ui::TextAnchor::MiddleCenter);
    Frames(2);  // laid out: the icon above the label
    const float iconY = platform::ui::RectTransform::Of(view->successLogo->Owner())->anchoredPosition.y;
    const float labelY = platform::ui::RectTransform::Of(view->label->Owner())->anchoredPosition.y;
    EXPECT_GT(iconY, labelY);

    ToastUI().ShowWarning("请正确填写手机号", 1.0f);
    const auto toasts = LiveToasts();
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[1].look, "second");
    EXPECT_EQ(toasts[1].text, "请正确填写手机号");
    auto* warning = P().FindRoots("ZSDKToast").back()->GetComponent<SDKUIToast>();
    EXPECT_FALSE(warning->oldToastModule->ActiveSelf());
    // The icons keep the resource's state (both shown there).
    EXPECT_TRUE(warning->failLogo->Owner().ActiveSelf());
    EXPECT_TRUE(warning->successLogo->Owner().ActiveSelf());
}

TEST_F(ToastTest, LongTextsAreCutAt300Utf16UnitsAndThePublicToastNeverCuts) {
    const std::string units300(300, 'a');
    const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
    const struct {
        std::string text, shown;
    } cases[] = {
        {units300, units300},
        {units300 + "b", units300 + "..."},
        // The pair would straddle unit 300: left out whole.
        {std::string(299, 'a') + emoji + "z", std::string(299, 'a') + "..."},
    };
    for (const auto& c : cases) {
        ToastUI().Show(c.text, 1.0f, ToastStyle::Normal);
        EXPECT_EQ(LiveToasts().back().text, c.shown);
        EXPECT_EQ(LiveToasts().back().icon, "none");
        ToastUI().ShowWarning(c.text, 1.0f);
        EXPECT_EQ(LiveToasts().back().text, c.shown);
    }
    const std::string long500(500, 'q');
    ZeltoUIToast::Show(long500, 1.0f);
    EXPECT_EQ(LiveToasts().back().text, long500);
    EXPECT_EQ(LiveToasts().back().look, "public");
    EXPECT_EQ(LiveToasts().back().icon, "none");
    ZeltoUIToast::ShowWarning("实名认证", 1.0f);
    EXPECT_EQ(LiveToasts().back().icon, "warning");
    EXPECT_EQ(P().FindRoots("ZeltoUIToast").size(), 2u);
}

TEST_F(ToastTest, PublicToastFadesFromItsFirstFrameWithoutALayoutStep) {
    ZeltoUIToast::ShowWarning("注意", 0.5f);
    // Frame 1 (16 ms): the fade in begins; it reaches 1 at frame 20 (320 ms);
    // the wait starts at frame 21 (336 ms), ends at frame 53 (848 ms) where
    // the fade out begins; 0 at frame 72, gone at the end of frame 73.
    const double in = 16, out = 848;
    for (int frame = 1; frame <= 72; ++frame) {
        Frames(1);
        SCOPED_TRACE(frame);
        EXPECT_NEAR(Only().alpha, Expected(P().TimeMs(), in, out), 1e-5);
    }
    Frames(1);
    EXPECT_TRUE(LiveToasts().empty());
}

TEST_F(ToastTest, ATimeScaleOfZeroFreezesAToastAndTwoToastsRunApart) {
    ToastUI().ShowFail("一", 1.0f);
    Frames(10);
    ZeltoUIToast::Show("二", 1.0f);
    Frames(30);  // the first is fully shown (frame 40), the second at (30 * 16 - 16) / 300
    auto toasts = LiveToasts();
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[0].alpha, 1);
    EXPECT_EQ(toasts[1].alpha, 1);  // 464 ms of fade: done too
    P().SetTimeScale(0);
    Frames(500);  // eight seconds of frames, no game time
    toasts = LiveToasts();
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[0].alpha, 1);
    P().SetTimeScale(1);
    // The first began its 1 s wait at 352 ms: its fade out at 1360 ms, gone
    // at 1680 ms; the second ends 160 ms later.
    while (P().TimeMs() < 1700) Frames(1);
    toasts = LiveToasts();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].object, "ZeltoUIToast");
    EXPECT_LT(toasts[0].alpha, 1);
    Frames(20);
    EXPECT_TRUE(LiveToasts().empty());
}

TEST_F(ToastTest, AZeroFadeSetsTheEndValueAtOnce) {
    auto object = P().CreateObject("Group");
    auto& group = object->AddComponent<platform::ui::CanvasGroup>();
    group.alpha = 0.25f;
    platform::Spawn(FadeCanvasGroup(&group, 0.25f, 0.75f, 0, {}));
    EXPECT_EQ(group.alpha, 0.75f);  // no frame needed
}

}  // namespace
