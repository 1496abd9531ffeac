// The overseas selection page: the server's login items decide its buttons;
// each click hands its option to the handler.
#include <gtest/gtest.h>

#include "platform/ui/Selectable.h"
#include "sdk/account/ui/SDKUILoginSelectView.h"
#include "tests/sdk/account/ui/LoginWindowFixture.h"

namespace {

using namespace Quorvel::Sdk::Account;
using testing::_;

// Runs the selection page inside the real login window, with the fixture's configuration and mock
// handler around it. A test sets the server items, opens the window, then reads which buttons show
// or clicks them and checks the handler calls, the toasts or the current page. The items have to
// be set before the window opens, because the buttons are built once per window.
class SelectPageTest : public accounttest::LoginWindowFixture {
protected:
    // Probes a fixed list of names and returns the visible ones without the "SelectView/" prefix.
    // The result follows the order of this list, not that of the server's items, so expected
    // vectors must be written in the same order: items {6, 1} give QuorvelLogin, Providers,
    // Providers/Facebook.
    std::vector<std::string> VisibleButtons() {
        std::vector<std::string> out;
        for (const char* name : {"QuorvelLogin", "GuestLogin", "Providers", "Providers/Facebook",
                                 "Providers/Twitter", "Providers/Google", "Providers/Apple", "Providers/WeChat",
                                 "Providers/QQ", "Providers/TapTap", "Protocol"})
            if (Visible(std::string("SelectView/") + name))
                out.push_back(name);
        return out;
    }
};

TEST_F(SelectPageTest, ServerItemsDecideTheButtonsInTheirOrder) {
    const struct {
        const char* name;
        std::vector<int> enabled, disabled;
        std::vector<std::string> visible;
    } cases[] = {
        {"own account and Facebook; guest disabled", {6, 1}, {5}, {"QuorvelLogin", "Providers", "Providers/Facebook"}},
        {"carrier one-click and Douyin enable nothing", {13, 14}, {}, {}},
        {"e-mail and phone share one button", {6, 9}, {}, {"QuorvelLogin"}},
        {"guest without providers: no provider row", {5}, {}, {"GuestLogin"}},
        {"automatic guest, password and unknown ids show nothing", {11, 15, 99}, {}, {}},
        {"every provider", {2, 3, 4, 7, 8, 10}, {}, {"Providers", "Providers/Twitter", "Providers/Google",
                                                   "Providers/Apple", "Providers/WeChat", "Providers/QQ",
                                                   "Providers/TapTap"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        configuration_->SetItems(c.enabled, c.disabled);
        OpenOn();
        EXPECT_EQ(VisibleButtons(), c.visible);
        // The next case needs a new window, since an open one keeps its buttons. The frame lets
        // the closed window go before the next OpenOn.
        ui_.Close();
        Frames(1);
    }
}

TEST_F(SelectPageTest, TheButtonsAreBuiltOncePerWindow) {
    configuration_->SetItems({5});
    OpenOn();
    // The window is still open, so this change must have no effect. If returning to the page
    // rebuilt the buttons, QuorvelLogin would show in place of GuestLogin.
    configuration_->SetItems({6});
    OpenOn(LoginUIPage::PwdLoginPage(""));
    OpenOn(LoginUIPage::SelectPage());
    EXPECT_EQ(VisibleButtons(), std::vector<std::string>{"GuestLogin"});
}

TEST_F(SelectPageTest, EachClickHandsItsOptionToTheHandler) {
    configuration_->SetItems({6, 5, 1, 2, 3, 4, 7, 8, 10});
    OpenOn();
    std::vector<std::string> options;
    // Only calls with true as second argument match; a call with false would fail the test instead
    // of being recorded.
    EXPECT_CALL(handler_, LoginWithProviderOptions(_, true)).WillRepeatedly([&](LoginOptionsPtr o, bool) {
        options.push_back(o->Name());
    });
    // Item 6 is enabled too, but its button is left out: it opens the password page and hands no
    // option to the handler.
    for (const char* button : {"GuestLogin", "Providers/Facebook", "Providers/Twitter", "Providers/Google",
                               "Providers/Apple", "Providers/WeChat", "Providers/QQ", "Providers/TapTap"})
        Click(std::string("SelectView/") + button);
    EXPECT_EQ(options, (std::vector<std::string>{"Guest", "Facebook", "Twitter", "Google", "Apple", "WeChat",
                                                 "QQ", "TapTap"}));
    EXPECT_CALL(handler_, CloseUI()).Times(1);
    Click("SelectView/Close");
}

TEST_F(SelectPageTest, TheOwnAccountOpensThePasswordPageInPasswordMode) {
    OpenOn();
    Click("SelectView/QuorvelLogin");
    EXPECT_FALSE(Visible("SelectView"));
    EXPECT_TRUE(Visible("PwdView/PwdRow"));
    EXPECT_FALSE(Visible("PwdView/CodeRow"));
    EXPECT_EQ(Controller().CurrentPage().PageState, UILoginPageState::PwdLoginPage);
}

TEST_F(SelectPageTest, WithoutAServerConfigurationTheOwnAccountStillShows) {
    // With no configuration at all the page falls back to the own account alone, and the log must
    // hold exactly one line about it.
    configuration_->serverConfig = nullptr;
    OpenOn();
    EXPECT_EQ(VisibleButtons(), std::vector<std::string>{"QuorvelLogin"});
    EXPECT_EQ(Logs().Matching("No server configuration is stored").size(), 1u);
}

TEST_F(SelectPageTest, OnMainlandTheConsentGatesEveryLoginWay) {
    // The controller never shows this page on Mainland: the test shows it itself.
    configuration_->target = Quorvel::Sdk::Core::ServiceTarget::Mainland;
    configuration_->SetItems({6, 5});
    // A state value that the test can recognise later, so a page change caused by a click would be
    // noticed.
    OpenOn(LoginUIPage(static_cast<UILoginPageState>(555), ""));
    Controller().loginSelectView->Show();
    Frames(1);
    EXPECT_TRUE(Visible("SelectView/Protocol"));
    EXPECT_CALL(handler_, LoginWithProviderOptions).Times(0);
    Click("SelectView/GuestLogin");
    Click("SelectView/QuorvelLogin");
    // One toast for each of the two blocked clicks.
    EXPECT_EQ(FailToasts(), (std::vector<std::string>{"fail 请勾选同意下方协议条款", "fail 请勾选同意下方协议条款"}));
    // Still the state set at opening: without consent the own account button did not move on to
    // the password page.
    EXPECT_EQ(Controller().CurrentPage().PageState, static_cast<UILoginPageState>(555));
    // Checks the zero-call expectation at this point and removes it, before the same method is
    // expected once below.
    testing::Mock::VerifyAndClearExpectations(&handler_);
    // The same guest click that was blocked above now reaches the handler, so the consent box is
    // what made the difference.
    Click("SelectView/Protocol/Consent");
    EXPECT_CALL(handler_, LoginWithProviderOptions(_, true)).Times(1);
    Click("SelectView/GuestLogin");
    EXPECT_CALL(handler_, OpenTermsOfUse()).Times(1);
    EXPECT_CALL(handler_, OpenPrivacyPolicy()).Times(1);
    Click("SelectView/Protocol/Terms");
    Click("SelectView/Protocol/Privacy");
}

}  // namespace
