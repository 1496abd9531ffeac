// The mini-game sync page: its prompt names the game's mini-program, the
// sync panel's buttons follow whether it was opened, and continue and finish
// go back to the selection page and start one WeChat login there.
#include <gtest/gtest.h>

#include "sdk/account/MiniGameConfig.h"
#include "sdk/account/ui/SDKUIMiniGameSyncView.h"
#include "tests/sdk/account/ui/MainlandFixture.h"

namespace {

using namespace Quorvel::Sdk::Account;
using testing::_;
namespace Core = Quorvel::Sdk::Core;

// An extra configuration that answers to the name "WeChat" but is not a ZSDKWeChatExtraConfig.
// With it the tests show that a matching name alone does not make an entry a mini-game
// configuration.
class PlainExtra final : public Core::IExtraConfig {
public:
    std::string Name() const override { return "WeChat"; }
};

// Builds a usable entry from one word, so a test can tell entries apart by name.
// MiniGame("Second") gets the origin id "gh_Second".
std::shared_ptr<ZSDKWeChatExtraConfig> MiniGame(const std::string& name) {
    auto config = std::make_shared<ZSDKWeChatExtraConfig>();
    config->MiniGameNameText = name;
    config->MiniGameOriginID = "gh_" + name;
    return config;
}

class MiniGameSyncViewTest : public accounttest::MainlandFixture {
protected:
    void SetUp() override {
        MainlandFixture::SetUp();
        auto config = std::make_shared<Core::AppServerConfig>();
        // One enabled WeChat item, id 7. The last flag is what sends the WeChat click to the sync
        // page; without it the same click goes straight to the provider login.
        config->AuthItems = {{7, true, true}};
        configuration_->serverConfig = config;
        // Both recorded calls go into one list as text, so a comparison with calls_ checks kind,
        // arguments, order and count together, and an empty list proves that neither was made.
        ON_CALL(handler_, LoginWithProviderOptions).WillByDefault([this](LoginOptionsPtr o, bool ui) {
            calls_.push_back("Provider(" + std::to_string(o->Id()) + "," + (ui ? "true" : "false") + ")");
        });
        ON_CALL(handler_, TryOpenMiniGame).WillByDefault([this](const IMiniGameConfig& c) {
            calls_.push_back("TryOpenMiniGame(" + c.MiniGameName() + ")");
        });
    }
    // The selection page, consent given, then WeChat: the sync page.
    void OpenSyncPage() {
        // The window has to be open before Page() can be used, and the consent has to be on before
        // the click, or the click would open the consent prompt instead. The ASSERT only leaves
        // this helper on failure; the calling test still goes on.
        OpenOn();
        Page().agreeToggle->SetIsOn(true);
        Click("NewLoginView/Others/WeChat");
        ASSERT_TRUE(Visible("MiniGameSyncView/TipsPanel"));
    }
    SDKUIMiniGameSyncView& Sync() { return *Controller().miniGameSyncView.Get(); }
    // A button's click without a frame after it.
    void Press(const std::string& below) {
        // Invokes the event directly instead of going through a pointer click, so an assertion
        // right after it sees just what the listeners did synchronously. Tests use it where the
        // login has to be posted before the click returns.
        Object("MiniGameSyncView/" + below)->GetComponent<platform::ui::Button>()->onClick.Invoke();
    }
    struct ButtonState {
        bool interactable;
        platform::ui::Color colour;
        // The defaulted comparison covers both members, so one EXPECT_EQ checks that the button's
        // usability and its label colour change together.
        bool operator==(const ButtonState&) const = default;
    };
    ButtonState State(const std::string& below) {
        auto* o = Object("MiniGameSyncView/SyncDataPanel/" + below);
        return {o->GetComponent<platform::ui::Button>()->interactable,
                o->GetComponentInChildren<platform::ui::Text>(true)->color};
    }
    std::vector<std::string> calls_;
};

TEST_F(MiniGameSyncViewTest, ThePromptNamesTheFirstMiniProgramOfTheOption) {
    // The plain entry comes first and is passed over; of the two mini-game entries the earlier one
    // wins, so the prompt must show its name and not "Second".
    configuration_->extraConfigs = {std::make_shared<PlainExtra>(), MiniGame("星海"), MiniGame("Second")};
    OpenSyncPage();
    EXPECT_EQ(Object("MiniGameSyncView/TipsPanel/Content")->GetComponent<platform::ui::Text>()->text,
              "您是否玩过星海的小游戏版本");
    EXPECT_EQ(Sync().CurrentConfig()->MiniGameName(), "星海");
    EXPECT_FALSE(Visible("MiniGameSyncView/SyncDataPanel"));
    EXPECT_FALSE(Visible("NewLoginView"));
}

TEST_F(MiniGameSyncViewTest, TheSyncPanelFollowsWhetherTheMiniProgramWasOpened) {
    configuration_->extraConfigs = {MiniGame("星海")};
    OpenSyncPage();
    // The expected colours are read from the view, so the test holds whatever colours the resource
    // sets. They can be read only once the sync page is open.
    const ButtonState on{true, Sync().enableBtnColor}, off{false, Sync().disableBtnColor};
    Click("MiniGameSyncView/TipsPanel/Bind");
    EXPECT_FALSE(Visible("MiniGameSyncView/TipsPanel"));
    EXPECT_TRUE(Visible("MiniGameSyncView/SyncDataPanel"));
    EXPECT_EQ(State("Confirm"), on);
    EXPECT_EQ(State("Finish"), off);

    // Confirm opens the mini-program and swaps the two buttons: it turns itself off and Finish on.
    Click("MiniGameSyncView/SyncDataPanel/Confirm");
    EXPECT_EQ(calls_, std::vector<std::string>{"TryOpenMiniGame(星海)"});
    EXPECT_TRUE(Sync().IsSyncDataClicked);
    EXPECT_TRUE(Sync().syncToggle->IsOn());
    EXPECT_EQ(State("Confirm"), off);
    EXPECT_EQ(State("Finish"), on);

    // Cancel takes back what Confirm did, flag, toggle and both button states, and returns to the
    // prompt.
    Click("MiniGameSyncView/SyncDataPanel/Cancel");
    EXPECT_FALSE(Sync().IsSyncDataClicked);
    EXPECT_FALSE(Sync().syncToggle->IsOn());
    EXPECT_EQ(State("Confirm"), on);
    EXPECT_EQ(State("Finish"), off);
    EXPECT_TRUE(Visible("MiniGameSyncView/TipsPanel"));

    // Opened, finished: the WeChat login once; back on the page in the same
    // window the finish button is still usable.
    Click("MiniGameSyncView/TipsPanel/Bind");
    Click("MiniGameSyncView/SyncDataPanel/Confirm");
    // Drops the recorded mini-program call, so the list after Finish holds the login alone.
    calls_.clear();
    Press("SyncDataPanel/Finish");
    EXPECT_EQ(calls_, std::vector<std::string>{"Provider(7,true)"}) << "before the click returned";
    EXPECT_EQ(Controller().CurrentPage().PageState, UILoginPageState::LoginSelectPage);
    EXPECT_TRUE(Visible("NewLoginView"));
    Frames(1);
    Click("NewLoginView/Others/WeChat");
    Click("MiniGameSyncView/TipsPanel/Bind");
    // Finish did not reset the opened flag, so a second visit starts with Finish on without
    // another Confirm. Cancelling the sync panel clears it, as the check of IsSyncDataClicked
    // below shows.
    EXPECT_EQ(State("Finish"), on);
    Click("MiniGameSyncView/SyncDataPanel/Cancel");
    Click("MiniGameSyncView/TipsPanel/Cancel");
    EXPECT_FALSE(Sync().IsSyncDataClicked);
    EXPECT_TRUE(Visible("NewLoginView"));
}

TEST_F(MiniGameSyncViewTest, ContinueShowsTheSelectionPageAndStartsOneWeChatLogin) {
    configuration_->extraConfigs = {MiniGame("星海")};
    OpenSyncPage();
    calls_.clear();
    Press("TipsPanel/Create");
    EXPECT_EQ(calls_, std::vector<std::string>{"Provider(7,true)"});
    EXPECT_TRUE(Visible("NewLoginView"));
    EXPECT_FALSE(Visible("MiniGameSyncView"));
    // Two more frames would bring out a second login that was queued rather than posted at once;
    // the count has to stay at one.
    Frames(2);
    EXPECT_EQ(calls_.size(), 1u);
}

TEST_F(MiniGameSyncViewTest, WithoutAConfigurationOnlyTheWarning) {
    // The only entry has the right name but the wrong type, so the page opens with no
    // configuration to use.
    configuration_->extraConfigs = {std::make_shared<PlainExtra>()};
    OpenSyncPage();
    EXPECT_EQ(Logs().Matching("未找到对应的小程序配置，无法打开小程序：WeChat").size(), 1u);
    EXPECT_EQ(Object("MiniGameSyncView/TipsPanel/Content")->GetComponent<platform::ui::Text>()->text, "");
    Click("MiniGameSyncView/TipsPanel/Bind");
    Click("MiniGameSyncView/SyncDataPanel/Confirm");
    // Confirm had nothing to open, so it must not mark the mini-program as opened.
    EXPECT_FALSE(Sync().IsSyncDataClicked);
    EXPECT_FALSE(Sync().syncToggle->IsOn());
    Click("MiniGameSyncView/SyncDataPanel/Finish");
    EXPECT_TRUE(Visible("NewLoginView"));
    Click("NewLoginView/Others/WeChat");
    // Both ways back are tried, Finish above and Create here. Each returns to the selection page,
    // and neither may post a login while the configuration is absent.
    Press("TipsPanel/Create");
    EXPECT_TRUE(calls_.empty()) << "no mini-program opened and no login posted";
    EXPECT_TRUE(Visible("NewLoginView"));
}

}  // namespace
