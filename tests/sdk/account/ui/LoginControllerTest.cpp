// The login window and its page controller: which view a sequence of page
// requests leaves visible, and what the handler hears.
#include <gtest/gtest.h>

#include <thread>

#include "sdk/account/ui/LimitPages.h"
#include "sdk/account/ui/OlderLoginLoaders.h"
#include "sdk/account/ui/SDKUIEmailOrPhonePwdView.h"
#include "sdk/account/ui/SDKUILoginSelectView.h"
#include "tests/sdk/account/ui/LoginWindowFixture.h"

namespace {

using namespace Quorvel::Sdk::Account;
using testing::_;
using State = UILoginPageState;

// Fixture for page changes: VisibleViews gives what the user would see, RecordChanges what the
// handler is told. Comparing both catches a page that is reported but not shown, or left visible
// under the next one.
class LoginControllerTest : public accounttest::LoginWindowFixture {
protected:
    // The page views that are visible now, by object name.
    std::vector<std::string> VisibleViews() {
        std::vector<std::string> out;
        // The result follows the order of this list, not the order in which the views were shown.
        // A page view missing here would go unnoticed, so new ones have to be added.
        for (const char* name : {"SelectView", "RegisterView", "PwdView", "LimitView", "CoolDownView",
                                 "AntiAddictionView", "NewLoginView", "MiniGameSyncView"})
            if (Visible(name))
                out.push_back(name);
        return out;
    }
    // Records every PageChanged as "old->new".
    void RecordChanges() {
        // WillRepeatedly also accepts no call at all, so missing reports show up in the comparison
        // of changes_. When set again for a later case, the newest expectation takes the calls, so
        // a change is still recorded once.
        EXPECT_CALL(handler_, PageChanged(_, _)).WillRepeatedly([this](const LoginUIPage& a, const LoginUIPage& b) {
            changes_.push_back(std::to_string(static_cast<int>(a.PageState)) + "->" +
                               std::to_string(static_cast<int>(b.PageState)));
        });
    }
    std::vector<std::string> changes_;
};

// States and views are not one to one: 201 and 202 share PwdView and 203 and 301 share
// RegisterView, so such a change is reported while the view stays. State 101 shows SelectView on
// Overseas but NewLoginView on Mainland.
TEST_F(LoginControllerTest, RequestSequencesLeaveOneViewAndReportEachChange) {
    const struct Case {
        const char* name;
        Quorvel::Sdk::Core::ServiceTarget target;
        std::vector<LoginUIPage> requests;  // the first one opens the window
        std::vector<std::string> visible;
        // A new window starts from -1, so the first entry reads "-1->" and the page it opened on.
        std::vector<std::string> changes;
    } cases[] = {
        {"selection on Overseas", Quorvel::Sdk::Core::ServiceTarget::Overseas, {LoginUIPage::SelectPage()},
         {"SelectView"}, {"-1->101"}},
        {"selection on Mainland: the mainland page", Quorvel::Sdk::Core::ServiceTarget::Mainland,
         {LoginUIPage::SelectPage()}, {"NewLoginView"}, {"-1->101"}},
        {"leaving the mainland selection hides it", Quorvel::Sdk::Core::ServiceTarget::Mainland,
         {LoginUIPage::SelectPage(), LoginUIPage::PwdLoginPage("")}, {"PwdView"}, {"-1->101", "101->201"}},
        {"the same page again changes nothing", Quorvel::Sdk::Core::ServiceTarget::Overseas,
         {LoginUIPage::SelectPage(), LoginUIPage::SelectPage()}, {"SelectView"}, {"-1->101"}},
        {"password then code: one view", Quorvel::Sdk::Core::ServiceTarget::Overseas,
         {LoginUIPage::PwdLoginPage(""), LoginUIPage::CodeLoginPage()}, {"PwdView"}, {"-1->201", "201->202"}},
        {"code then password", Quorvel::Sdk::Core::ServiceTarget::Overseas,
         {LoginUIPage::CodeLoginPage(), LoginUIPage::PwdLoginPage("")}, {"PwdView"}, {"-1->202", "202->201"}},
        {"register then reset", Quorvel::Sdk::Core::ServiceTarget::Overseas,
         {LoginUIPage::RegisterPage(), LoginUIPage::RetrievePage()}, {"RegisterView"}, {"-1->203", "203->301"}},
        {"leaving the selection hides it", Quorvel::Sdk::Core::ServiceTarget::Overseas,
         {LoginUIPage::SelectPage(), LoginUIPage::LoginLimitPage("x")}, {"LimitView"}, {"-1->101", "101->401"}},
        {"limit twice keeps the first", Quorvel::Sdk::Core::ServiceTarget::Overseas,
         {LoginUIPage::LoginLimitPage("a"), LoginUIPage::LoginLimitPage("b")}, {"LimitView"}, {"-1->401"}},
        {"cooling-off, identity", Quorvel::Sdk::Core::ServiceTarget::Overseas,
         {LoginUIPage::CoolDownTipsPage("c"), LoginUIPage::AntiAddictionPage()}, {"AntiAddictionView"},
         {"-1->406", "406->403"}},
        {"an unknown state shows nothing and is still reported", Quorvel::Sdk::Core::ServiceTarget::Overseas,
         {LoginUIPage::PwdLoginPage(""), LoginUIPage(static_cast<State>(555), "")}, {}, {"-1->201", "201->555"}},
        {"after an unknown state nothing is hidden before showing", Quorvel::Sdk::Core::ServiceTarget::Overseas,
         {LoginUIPage(static_cast<State>(555), ""), LoginUIPage::RegisterPage()}, {"RegisterView"},
         {"-1->555", "555->203"}},
        {"the sync page", Quorvel::Sdk::Core::ServiceTarget::Overseas,
         {LoginUIPage::SelectPage(), LoginUIPage(State::MiniGameSyncPage, "WeChat")}, {"MiniGameSyncView"},
         {"-1->101", "101->999"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must be set before the first request, because the target decides which view the
        // selection page uses.
        configuration_->target = c.target;
        changes_.clear();
        RecordChanges();
        // The first request loads the window and the later ones change its page, as the chained
        // old states in the changes show.
        for (const auto& r : c.requests) OpenOn(r);
        EXPECT_EQ(VisibleViews(), c.visible);
        // A request for the state already shown is not reported, even with other content: limit
        // page "a" followed by "b" gives only "-1->401".
        EXPECT_EQ(changes_, c.changes);
        ui_.Close();
        // Lets the closed window go before the next case, which expects to start again from -1.
        Frames(1);
    }
}

TEST_F(LoginControllerTest, OneWindowPerLoginUiAndAFreshOneAfterClose) {
    RecordChanges();
    OpenOn();
    OpenOn();
    // Opening twice must reuse the window; a second root of the same name would be a duplicate.
    EXPECT_EQ(P().FindRoots(LoginUI::kObjectName).size(), 1u);
    EXPECT_TRUE(ui_.IsLoaded());
    ui_.Close();
    EXPECT_FALSE(ui_.IsLoaded());
    Frames(1);
    EXPECT_TRUE(P().FindRoots(LoginUI::kObjectName).empty());
    OpenOn();
    // Three opens but two reports: the second found the page already shown, and the third began
    // again from -1 in a fresh window.
    EXPECT_EQ(changes_, (std::vector<std::string>{"-1->101", "-1->101"}));
    // An unknown state is logged.
    ui_.JumpTo(LoginUIPage(static_cast<State>(7), ""));
    EXPECT_EQ(Logs().Matching("无法打开未知页面").size(), 1u);
}

TEST_F(LoginControllerTest, CloseInsideAClickThenOpenInTheSameFrameMakesAFreshWindow) {
    RecordChanges();
    OpenOn();
    // The window is closed and reopened while its own button's click is still being handled, so
    // the loader must drop the old window at once and not hand it back to Open.
    EXPECT_CALL(handler_, CloseUI()).WillOnce([this] {
        ui_.Close();
        ui_.Open();
    });
    Click("SelectView/Close");
    EXPECT_EQ(P().FindRoots(LoginUI::kObjectName).size(), 1u);
    EXPECT_TRUE(Visible("SelectView"));
    // The second "-1->101" proves a fresh window; a reused one would still be on 101 and report
    // nothing.
    EXPECT_EQ(changes_, (std::vector<std::string>{"-1->101", "-1->101"}));
}

TEST_F(LoginControllerTest, AWindowDestroyedElsewhereOnlyResetsIsLoaded) {
    OpenOn();
    // Destroys the window object without telling the loader.
    P().Destroy(*P().FindRoots(LoginUI::kObjectName).front());
    Frames(1);
    // The flag is the loader's own record and does not follow the object, so Close has to come
    // before the next open; it must also cope with a window that is already gone.
    EXPECT_TRUE(ui_.IsLoaded());
    ui_.Close();
    EXPECT_FALSE(ui_.IsLoaded());
    OpenOn();
    EXPECT_TRUE(Visible("SelectView"));
}

TEST_F(LoginControllerTest, AJumpFromAWorkerThreadTakesEffectAtTheNextFrame) {
    OpenOn();
    std::thread([this] { ui_.JumpTo(LoginUIPage::LoginLimitPage("blocked")); }).join();
    // The worker has been joined, so the jump is already requested; the old page stays until a
    // frame runs on the main loop.
    EXPECT_TRUE(Visible("SelectView"));
    Frames(1);
    EXPECT_TRUE(Visible("LimitView"));
    EXPECT_FALSE(Visible("SelectView"));
}

TEST_F(LoginControllerTest, HidingTheCurrentPasswordPageClearsItsSecretsAndKeepsTheAccount) {
    OpenOn(LoginUIPage::PwdLoginPage("default@example.com"));
    // Replaces the default account, so the check further down can tell the typed one from the one
    // given at opening.
    Type("PwdView/Email", "ann@example.com");
    Type("PwdView/PwdRow/Password", "secret-secret");
    // Password and code login share one view, but leaving the password page still has to clear
    // what was typed as a password.
    OpenOn(LoginUIPage::CodeLoginPage());
    Type("PwdView/CodeRow/Code", "2468");
    OpenOn(LoginUIPage::PwdLoginPage(""));
    EXPECT_EQ(Field("PwdView/Email").GetText(), "ann@example.com");
    // The password went when the code page opened, and the code when the password page came back,
    // so neither secret survives a change of page; the account does, to spare typing it again.
    EXPECT_EQ(Field("PwdView/PwdRow/Password").GetText(), "");
    EXPECT_EQ(Field("PwdView/CodeRow/Code").GetText(), "");
    // Within the shared view, the row that is shown tells the two pages apart.
    EXPECT_TRUE(Visible("PwdView/PwdRow"));
    EXPECT_FALSE(Visible("PwdView/CodeRow"));
}

TEST_F(LoginControllerTest, EveryPageStartsInactiveAndNoneWakesOnInstantiation) {
    OpenOn(LoginUIPage::LoginLimitPage("x"));
    auto& c = Controller();
    // A view wakes when it is first shown, so code that needs a view to have woken must not rely
    // on the window merely being loaded.
    EXPECT_FALSE(c.loginSelectView->HasWoken());
    EXPECT_FALSE(c.emailOrPhonePwdView->HasWoken());
    EXPECT_TRUE(c.loginLimitView->HasWoken());
    EXPECT_EQ(c.UIHandler, &handler_);
}

TEST_F(LoginControllerTest, TheOlderLoadersLoadWithoutAHandlerAndForget) {
    LoginView::Open();
    ASSERT_NE(LoginView::Controller(), nullptr);
    // These loaders attach no handler, so the page code must work with a null UIHandler.
    EXPECT_EQ(LoginView::Controller()->UIHandler, nullptr);
    EXPECT_EQ(LoginView::Controller()->Owner().Name(), LoginUI::kObjectName);
    LoginView::JumpTo(State::PwdLoginPage, "");
    EXPECT_EQ(P().FindRoots(LoginUI::kObjectName).size(), 1u);
    // The jump creates no second window and leaves the page unknown, so the older loader does not
    // move the controller to the requested page.
    EXPECT_EQ(LoginView::Controller()->CurrentPage().PageState, State::UnknownPage);
    LoginView::Close();
    EXPECT_EQ(LoginView::Controller(), nullptr);
    EXPECT_EQ(P().FindRoots(LoginUI::kObjectName).size(), 1u) << "Close only forgets";

    // Nothing ships the manager's resource: without one it loads nothing.
    auto container = P().CreateObject("Container");
    UILoginManager missing(container.get());
    missing.Open();
    // A missing resource leaves the controller null instead of failing, so callers have to check
    // it.
    EXPECT_EQ(missing.Controller(), nullptr);

    // The test brings one (the window's own layout).
    const auto shipped = assetsDir_.Path() / "Resources" / (std::string(LoginUI::kResource) + ".json");
    const auto brought = assetsDir_.Path() / "Resources" / (std::string(UILoginManager::kResource) + ".json");
    std::filesystem::create_directories(brought.parent_path());
    // Without options copy_file throws if the target exists, which also confirms that the resource
    // really was absent for the check above.
    std::filesystem::copy_file(shipped, brought);
    // Records each state it is told about, so a close that reports can be told from one that does
    // not.
    struct Sink : ILoginViewEvent {
        void OnCloseView(UILoginPageState state) override { closed.push_back(state); }
        std::vector<UILoginPageState> closed;
    };
    auto sink = std::make_shared<Sink>();
    UILoginManager manager(container.get());
    manager.SetupLoginConfig(sink);
    manager.Open();
    manager.JumpTo(State::PwdLoginPage);
    // The timer calls have no result to compare; they only have to be harmless on a window without
    // a handler.
    manager.TimerSending();
    manager.TimerStart();
    manager.TimerReset();
    ASSERT_NE(manager.Controller(), nullptr);
    // This loader places its window under the given container and not among the roots, which is
    // why it is looked for among the children.
    EXPECT_EQ(container->Children().size(), 1u);
    EXPECT_EQ(container->Children().front()->Name(), UILoginManager::kObjectName);
    EXPECT_EQ(manager.Controller()->UIHandler, nullptr);
    EXPECT_EQ(manager.Controller()->CurrentPage().PageState, State::UnknownPage);
    // Reports the closed page to the sink and then forgets both the controller and the sink.
    manager.OnUserCloseView(State::LoginLimitPage);
    EXPECT_EQ(manager.Controller(), nullptr);
    EXPECT_EQ(sink->closed, std::vector<UILoginPageState>{State::LoginLimitPage});
    EXPECT_EQ(manager.Sink(), nullptr);
    // Needed again, because the close above dropped the sink.
    manager.SetupLoginConfig(sink);
    manager.CloseView();
    EXPECT_EQ(manager.Sink(), nullptr);
    // Still the one entry from before: CloseView lets go of the sink without telling it anything.
    EXPECT_EQ(sink->closed.size(), 1u);
}

}  // namespace
