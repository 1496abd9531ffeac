// The alert dialog and the loading indicator.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/RectTransform.h"
#include "platform/ui/UIResource.h"
#include "platform/ui/UiDriver.h"
#include "sdk/account/ui/Alert.h"
#include "sdk/account/ui/Loader.h"
#include "tests/sdk/account/ui/AccountUiFixture.h"

namespace {

using namespace Quorvel::Sdk::Account;
using platform::ui::UiDriver;

class AlertTest : public accounttest::AccountUiFixture {
protected:
    // The label doubles as the record of the press, so presses_ tells which item ran and how
    // often. The result is optional to fit the cancel and ok slots, where nullopt means no item.
    std::optional<AlertActionItem> Item(const std::string& label) {
        return AlertActionItem(label, [this, label] { presses_.push_back(label); });
    }
    // Also reads buttons that are hidden. A button without an item is expected to keep a default
    // text, such as "确定" on OK.
    std::string ButtonLabel(const char* button) {
        auto* text = UiDriver::Find(std::string("AlertView/Panel/Buttons/") + button + "/Label")
                         ->GetComponent<platform::ui::Text>();
        return text->text;
    }
    bool Shown(const char* button) {
        auto* o = UiDriver::Find(std::string("AlertView/Panel/Buttons/") + button);
        // A button that does not exist counts as not shown.
        return o && UiDriver::IsVisible(*o);
    }
    std::vector<std::string> presses_;
};

// A button is visible when its item was given. With no items at all, Cancel appears alone with the
// label "好的", so that the dialog can still be closed.
TEST_F(AlertTest, ButtonsShowWithTheirItemsAndAPressRunsItsActionOnceThenCloses) {
    struct Case {
        const char* name;
        std::optional<AlertActionItem> cancel, ok;
        bool cancelShown, okShown;
        std::string cancelLabel, okLabel;
        const char* press;
        std::vector<std::string> presses;
    };
    const std::vector<Case> cases = {
        {"both items", Item("算了"), Item("去绑定"), true, true, "算了", "去绑定", "OK", {"去绑定"}},
        {"both none: one cancel button \"好的\" that only closes", std::nullopt, std::nullopt, true,
         false, "好的", "确定", "Cancel", {}},
        {"only an OK item", std::nullopt, Item("确认"), false, true, "取消", "确认", "OK", {"确认"}},
        {"only a cancel item", Item("关闭"), std::nullopt, true, false, "关闭", "确定", "Cancel",
         {"关闭"}},
        {"an item without an action", AlertActionItem("知道了", nullptr), std::nullopt, true, false,
         "知道了", "确定", "Cancel", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        presses_.clear();
        Alert::Show("提示", "内容", c.cancel, c.ok);
        // Checked before any frame runs: Show creates the dialog during the call. The count of 1
        // also proves that the dialog of the row before is gone.
        ASSERT_EQ(P().FindRoots("AlertView").size(), 1u);
        EXPECT_TRUE(Alert::IsLoaded());
        EXPECT_EQ(UiDriver::Find("AlertView/Panel/Title")->GetComponent<platform::ui::Text>()->text, "提示");
        EXPECT_EQ(Shown("Cancel"), c.cancelShown);
        EXPECT_EQ(Shown("OK"), c.okShown);
        EXPECT_EQ(ButtonLabel("Cancel"), c.cancelLabel);
        EXPECT_EQ(ButtonLabel("OK"), c.okLabel);
        Frames(1);
        std::string error;
        ASSERT_TRUE(UiDriver::Click(std::string("AlertView/Panel/Buttons/") + c.press, &error)) << error;
        // The action has run by the time the click returns, with no frame in between.
        EXPECT_EQ(presses_, c.presses);
        EXPECT_FALSE(P().FindRoots("AlertView").front()->ActiveSelf());  // hidden at once
        // The result is ignored on purpose, since the dialog is already hidden. What matters is
        // that presses_ does not grow.
        UiDriver::Click(std::string("AlertView/Panel/Buttons/") + c.press);  // a second press: nothing
        EXPECT_EQ(presses_, c.presses);
        Frames(1);
        // Hiding comes first and removal follows within the next frame, so the object can still be
        // looked up in between.
        EXPECT_TRUE(P().FindRoots("AlertView").empty());
    }
}

TEST_F(AlertTest, TheDialogIsHiddenUntilShownAndEachShowMakesANewOne) {
    Alert::Show("一", "", Item("a"), std::nullopt);
    Alert::Show("二", "", Item("b"), std::nullopt);
    const auto dialogs = P().FindRoots("AlertView");
    // The second Show neither reuses nor closes the first dialog.
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_TRUE(dialogs[0]->ActiveSelf());
    // Template instantiated without Show: hidden by its own wake.
    auto bare = platform::ui::UIResource::Instantiate(Alert::kResource);
    EXPECT_FALSE(bare->ActiveSelf());
    Frames(1);
    // The dialogs lie one over the other: a click reaches the later one.
    const auto center = UiDriver::CenterOf(*dialogs[0]->Find("Panel/Buttons/Cancel"));
    ASSERT_TRUE(center);
    // Clicks a point on the screen instead of naming a button, so the topmost dialog decides who
    // gets it. The point is taken from the first dialog, yet "b" of the second one is pressed.
    UiDriver::ClickAt(*center);
    Frames(1);
    EXPECT_EQ(presses_, (std::vector<std::string>{"b"}));
    EXPECT_EQ(P().FindRoots("AlertView").size(), 2u);  // the first and the bare one
}

class LoaderTest : public accounttest::AccountUiFixture {
protected:
    // Looks at the objects in the Player, whereas IsLoaded gives the view of the Loader. The cases
    // check that both agree.
    std::size_t Indicators() { return P().FindRoots("Loading").size(); }
};

// Shows are not counted: in "show twice, one hide leaves none" the sequence s, s, f, h, f ends
// with 0 indicators, not 1.
TEST_F(LoaderTest, ShowKeepsOneIndicatorAndOneHideRemovesIt) {
    struct Case {
        const char* name;
        std::vector<char> calls;  // 's' show, 'h' hide, 'f' a frame
        std::size_t indicators;
        bool loaded;
    };
    const std::vector<Case> cases = {
        {"a lone hide does nothing", {'h', 'f'}, 0, false},
        {"show", {'s', 'f'}, 1, true},
        {"show twice keeps one", {'s', 's', 'f', 's', 'f'}, 1, true},
        {"show twice, one hide leaves none", {'s', 's', 'f', 'h', 'f'}, 0, false},
        {"hide twice", {'s', 'f', 'h', 'h', 'f'}, 0, false},
        {"show after hide makes a new one", {'s', 'f', 'h', 'f', 's', 'f'}, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Some rows end with an indicator on screen, which would be counted in the next row. The
        // new Player gets its UI types registered again before a Loader is used.
        RestartPlayer();
        platform::ui::RegisterUiTypes();
        RegisterAccountUi();
        Loader loader;
        for (char call : c.calls) {
            if (call == 's')
                loader.ShowIndicator();
            else if (call == 'h')
                loader.HideIndicator();
            else
                Frames(1);
        }
        EXPECT_EQ(Indicators(), c.indicators);
        EXPECT_EQ(loader.IsLoaded(), c.loaded);
        // front() on an empty result is undefined, so this is asked when an indicator is expected.
        if (c.indicators == 1) {
            EXPECT_TRUE(P().FindRoots("Loading").front()->ActiveSelf());
        }
    }
}

TEST_F(LoaderTest, SpinsClockwiseAt200DegreesPerSecondOfGameTime) {
    Loader loader;
    loader.ShowIndicator();
    // The pointer is kept for the whole test, which works because the indicator is never hidden
    // here.
    auto* circle = platform::ui::RectTransform::Of(*UiDriver::Find("Loading/Circle"));
    Frames(1);
    // One frame of 16 ms turns the circle by 200 * 0.016 = 3.2 degrees. Clockwise is the negative
    // direction.
    EXPECT_FLOAT_EQ(circle->localRotationZ, -200 * 0.016f);
    P().RunFrame(100);
    // The time adds up over the frames: 16 ms and 100 ms make 0.116 s, or -23.2 degrees.
    EXPECT_FLOAT_EQ(circle->localRotationZ, -200 * 0.116f);
    P().SetTimeScale(0.5);
    P().RunFrame(100);  // 50 ms of game time
    // Half speed makes the total 0.166 s, or -33.2 degrees. The tolerance absorbs the rounding of
    // the summed steps.
    EXPECT_NEAR(circle->localRotationZ, -200 * 0.166f, 1e-3);
    P().SetTimeScale(1);
    P().RunFrame(2000);  // stays within one turn
    // Unwrapped, another 2 s would add 400 degrees and take -33.2 to -433.2, so staying above -360
    // needs the angle to be wrapped.
    EXPECT_GT(circle->localRotationZ, -360);
    // A fresh instance hides itself when it wakes.
    auto bare = platform::ui::UIResource::Instantiate(Loader::kResource);
    EXPECT_FALSE(bare->ActiveSelf());
}

}  // namespace
