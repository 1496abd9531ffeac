// The login window end to end (real clock): the SDK started with the
// account module, the Linux account wrapper and an in-process development
// backend; a person's clicks through the real input of the shipped window.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "devserver/DevServer.h"
#include "platform/ui/FontMetrics.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Text.h"
#include "platform/ui/TypeRegistry.h"
#include "platform/ui/UiDriver.h"
#include "sdk/account/AccountService.h"
#include "sdk/account/Logger.h"
#include "sdk/account/ZeltoAccount.h"
#include "sdk/account/ui/AccountUi.h"
#include "sdk/account/ui/LoginUI.h"
#include "sdk/core/ZeltoSdk.h"
#include "tests/support/sdk/DevBackendSdk.h"
#include "tests/support/sdk/SdkFixture.h"

namespace {

using namespace Quorvel::Sdk::Account;
namespace Core = Quorvel::Sdk::Core;
using platform::ui::UiDriver;

// Drives the shipped login window through clicks and typing against a development server in the
// same process, then judges the outcome by the login callbacks, the current profile, the logs and
// the window being gone. SetUp starts the server and the SDK and waits until the server
// configuration has arrived. A test then calls StartLogin, waits for each page before touching it,
// and finishes with WaitAnsweredOnceAndClosed. The callbacks share successes_, failures_ and
// error_ with the test, so these are read only after the player has been run.
constexpr const char* kItems =
    R"({"nppa_enable":false,"provide_user_info_enable":true,"app_auth_item":[)"
    R"({"category":6,"enable":true,"minigame_union_enable":false},)"
    R"({"category":5,"enable":true,"minigame_union_enable":false}],"app_pay_item":[]})";

class LoginWindowEndToEndTest : public testsupport::SdkFixture {
protected:
    platform::PlayerOptions MakeOptions() override {
        auto options = SdkFixture::MakeOptions();
        options.manualClock = false;
        options.facts.screenWidth = 1920;
        options.facts.screenHeight = 1080;
        const auto to = assetsDir_.Path() / "Resources";
        // Copying onto files that already exist would throw with these copy options, so an
        // existing folder is left as it is.
        if (!std::filesystem::exists(to))
            std::filesystem::copy(std::filesystem::path(QUORVEL_ACCOUNT_UI_ASSETS) / "Resources", to,
                                  std::filesystem::copy_options::recursive);
        return options;
    }
    void SetUp() override {
        SdkFixture::SetUp();
        platform::ui::RegisterUiTypes();
        platform::ui::SetDefaultFontMetrics(nullptr);
        platform::ui::Screen::ResetOrientation();
        RegisterAccountUi();
        devserver::DevServerOptions options;
        options.appServerConfig = kItems;
        auto sdk = testsupport::DevBackendSdk::Start(assetsDir_.Path(), Core::ServiceTarget::Overseas, options);
        server_ = std::move(sdk.server);
        service_ = std::move(sdk.service);
        // The window's choices come from the server configuration, so no test starts before it is
        // there. A fatal failure here makes gtest skip the test body.
        ASSERT_TRUE(P().RunUntil([] {
            auto c = Core::ModuleRegister::Service().Get<Core::IRegisterConfiguration>(Core::ServiceIdentifier::Configuration);
            return c && c->ServerConfig();
        }, 10000, 2));
    }
    // The player goes first, while the server it talks to still exists; only then is the server
    // released.
    void TearDown() override {
        DestroyPlayer();
        server_.reset();
        SdkFixture::TearDown();
    }

    static std::string Path(const std::string& below) { return std::string(LoginUI::kObjectName) + "/" + below; }
    // Looks the object up again on every poll and counts a missing one as not visible, so it can
    // be called before the window or page has been created.
    bool WaitVisible(const std::string& below) {
        return P().RunUntil([&] {
            const auto* o = UiDriver::Find(Path(below));
            return o && UiDriver::IsVisible(*o);
        }, 10000, 2);
    }
    // A failed ASSERT leaves only this helper, not the calling test. The frame afterwards lets the
    // window react before the next step.
    void Click(const std::string& below) {
        std::string error;
        ASSERT_TRUE(UiDriver::Click(Path(below), &error)) << error;
        P().RunFrame(2);
    }
    // Goes through focus, typing and blur as a person's input would, instead of setting the
    // field's text directly.
    void TypeInto(const std::string& below, const std::string& text) {
        ASSERT_TRUE(UiDriver::Focus(Path(below)));
        UiDriver::Type(text);
        UiDriver::Blur();
    }
    // Needs the limit page's content object to exist, as neither lookup is checked; call it once
    // the page has been shown.
    std::string LimitText() {
        return UiDriver::Find(Path("LimitView/Content"))->GetComponent<platform::ui::Text>()->text;
    }
    // ZeltoAccount::Login; the answers land in successes_ / failures_.
    void StartLogin() {
        ZeltoAccount::Login(LoginCallable([this](AccessTokenPtr, UserProfileView) { ++successes_; },
                                          [this](AccountSdkErrorPtr e) {
                                              // A null error still counts as a failure and leaves
                                              // code 0.
                                              ++failures_;
                                              error_ = e ? e->Code() : 0;
                                          }));
    }
    // Waits for the first answer, then runs on with a condition that never holds, so a late
    // duplicate is caught: a success followed by a failure would sum to 2. Which of the two came
    // is left to the caller.
    void WaitAnsweredOnceAndClosed() {
        ASSERT_TRUE(P().RunUntil([this] { return successes_ + failures_ > 0; }, 15000, 2));
        P().RunUntil([] { return false; }, 500, 2);  // a second answer would come now
        EXPECT_EQ(successes_ + failures_, 1);
        EXPECT_TRUE(P().FindRoots(LoginUI::kObjectName).empty());
        EXPECT_FALSE(service_->Manager.loginService.UIView->IsLoaded());
    }
    // The user id of a new e-mail account made by an API code login (logged out after).
    std::string MakeCodeAccount(const std::string& email) {
        auto code = ZeltoAccount::API().CreateLoginWithCodeFlow();
        code->Account = email;
        code->Code = "246810";
        // "pending" means no answer yet, an empty string means success, and anything else is the
        // error code as text, which the failed comparison then prints.
        std::string outcome = "pending";
        ZeltoAccount::API().Login(code, LoginApiCallable([&](AccessTokenPtr, UserProfileView) { outcome = ""; },
                                                         [&](LoginApiErrorPtr e) { outcome = std::to_string(e->Code()); }));
        EXPECT_TRUE(P().RunUntil([&] { return outcome != "pending"; }, 10000, 2));
        EXPECT_EQ(outcome, "");
        // The id has to be read before the logout; it is empty when there is no profile.
        const std::string id = service_->Manager.CurrentUserProfile ? service_->Manager.CurrentUserProfile->ID : "";
        ZeltoAccount::Logout();
        return id;
    }
    void ExpectNoSecretInLogs() {
        for (const auto& line : logs_->Texts()) {
            EXPECT_EQ(line.find("quorvel-demo"), std::string::npos) << line;
            EXPECT_EQ(line.find("246810"), std::string::npos) << line;
            EXPECT_EQ(line.find("eyJ"), std::string::npos) << line;  // no JWT
        }
    }

    std::unique_ptr<devserver::DevServer> server_;
    std::shared_ptr<AccountService> service_;
    int successes_ = 0;
    int failures_ = 0;
    // Code of the latest failure; 0 until one arrives.
    int error_ = 0;
};

TEST_F(LoginWindowEndToEndTest, ThePasswordWalkLogsInAndClosesTheWindow) {
    StartLogin();
    ASSERT_TRUE(WaitVisible("SelectView/QuorvelLogin"));
    EXPECT_TRUE(WaitVisible("SelectView/GuestLogin"));
    Click("SelectView/QuorvelLogin");
    ASSERT_TRUE(WaitVisible("PwdView/Email"));
    // The blanks around the address are deliberate: the login has to succeed in spite of them.
    TypeInto("PwdView/Email", " demo@quorvel.dev ");
    TypeInto("PwdView/PwdRow/Password", "quorvel-demo");
    Click("PwdView/Login");
    WaitAnsweredOnceAndClosed();
    EXPECT_EQ(successes_, 1);
    ASSERT_TRUE(service_->Manager.CurrentUserProfile);
    EXPECT_FALSE(service_->Manager.CurrentUserProfile->IsGuest());
    ExpectNoSecretInLogs();
}

TEST_F(LoginWindowEndToEndTest, TheGuestWalkLogsInAndClosesTheWindow) {
    StartLogin();
    ASSERT_TRUE(WaitVisible("SelectView/GuestLogin"));
    Click("SelectView/GuestLogin");
    WaitAnsweredOnceAndClosed();
    EXPECT_EQ(successes_, 1);
    ASSERT_TRUE(service_->Manager.CurrentUserProfile);
    // Tells this walk apart from the password walk, where the same profile check must be false.
    EXPECT_TRUE(service_->Manager.CurrentUserProfile->IsGuest());
    ExpectNoSecretInLogs();
}

// Both accounts are restricted for different reasons and tried within one login, so the limit page
// must replace the first reason when it is shown again.
TEST_F(LoginWindowEndToEndTest, ASecondRestrictedAccountReadsItsOwnReason) {
    const std::string first = MakeCodeAccount("first@example.com");
    const std::string second = MakeCodeAccount("second@example.com");
    // The two statuses must differ in their text, because the test recognises the second answer by
    // the text changing.
    ASSERT_TRUE(server_->SetLimitStatus(first, 1000));
    ASSERT_TRUE(server_->SetLimitStatus(second, 2004));

    StartLogin();
    ASSERT_TRUE(WaitVisible("SelectView/QuorvelLogin"));
    Click("SelectView/QuorvelLogin");
    ASSERT_TRUE(WaitVisible("PwdView/CodeMode"));
    // Switches the page to code login, whose field sits under CodeRow instead of PwdRow.
    Click("PwdView/CodeMode");
    TypeInto("PwdView/Email", "first@example.com");
    TypeInto("PwdView/CodeRow/Code", "246810");
    Click("PwdView/Login");
    ASSERT_TRUE(WaitVisible("LimitView"));
    const std::string firstText = LimitText();
    EXPECT_EQ(firstText, "当前账号已被限制登录，请联系客服处理");

    // Goes back to the selection page inside the same login; StartLogin is not called again, so
    // its callbacks are still waiting for their one answer.
    Click("LimitView/OtherLogin");
    ASSERT_TRUE(WaitVisible("SelectView/QuorvelLogin"));
    Click("SelectView/QuorvelLogin");
    ASSERT_TRUE(WaitVisible("PwdView/CodeMode"));
    Click("PwdView/CodeMode");
    // Empties the field so that the second address is not mixed with text left from the first
    // attempt.
    UiDriver::Find(Path("PwdView/Email"))->GetComponent<platform::ui::InputField>()->SetText("");
    TypeInto("PwdView/Email", "second@example.com");
    TypeInto("PwdView/CodeRow/Code", "246810");
    Click("PwdView/Login");
    // Waits for the text to change, since visibility alone could not tell the second reason from
    // the first one still standing there.
    ASSERT_TRUE(P().RunUntil([&] { return LimitText() != firstText; }, 10000, 2))
        << "the limit page still reads the first account's reason";
    EXPECT_TRUE(WaitVisible("LimitView"));
    EXPECT_EQ(successes_ + failures_, 0) << "the flow waits on the limit page";

    // Closing the limit page is what finally answers the login: one failure with code -101, after
    // two restricted attempts that reported nothing.
    Click("LimitView/Close");
    WaitAnsweredOnceAndClosed();
    EXPECT_EQ(failures_, 1);
    EXPECT_EQ(error_, -101);
    ExpectNoSecretInLogs();
}

}  // namespace
