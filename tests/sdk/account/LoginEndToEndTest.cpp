// Logins end to end (real clock): the SDK started with the account module,
// the Linux account wrapper and an in-process development backend.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devserver/DevServer.h"
#include "sdk/account/AccountService.h"
#include "sdk/account/Logger.h"
#include "sdk/account/ZeltoAccount.h"
#include "sdk/core/ZeltoSdk.h"
#include "tests/support/sdk/DevBackendSdk.h"
#include "tests/support/sdk/SdkFixture.h"

namespace {

using namespace Quorvel::Sdk::Account;
namespace Core = Quorvel::Sdk::Core;

class LoginEndToEndTest : public testsupport::SdkFixture {
protected:
    platform::PlayerOptions MakeOptions() override {
        auto options = SdkFixture::MakeOptions();
        options.manualClock = false;
        return options;
    }
    void SetUp() override {
        SdkFixture::SetUp();
        auto sdk = testsupport::DevBackendSdk::Start(assetsDir_.Path(), Core::ServiceTarget::Overseas);
        server_ = std::move(sdk.server);
        service_ = std::move(sdk.service);
    }
    void TearDown() override {
        DestroyPlayer();
        server_.reset();
        SdkFixture::TearDown();
    }
    // Runs an API login to its answer: "" for a success, else the code.
    std::string RunApiLogin(const LoginApiClassPtr& api) {
        std::string outcome = "pending";
        ZeltoAccount::API().Login(
            api, LoginApiCallable([&](AccessTokenPtr, UserProfileView) { outcome = ""; },
                                  [&](LoginApiErrorPtr e) { outcome = std::to_string(e->Code()); }));
        EXPECT_TRUE(P().RunUntil([&] { return outcome != "pending"; }, 10000, 2));
        return outcome;
    }
    std::string UserOfSession() const {
        const auto token = service_->Manager.CurrentInnerToken;
        return token ? server_->Accounts().UserOfAccessToken(token->Value()).value_or("") : "";
    }

    std::unique_ptr<devserver::DevServer> server_;
    std::shared_ptr<AccountService> service_;
};

TEST_F(LoginEndToEndTest, TheDemoAccountByPasswordThenItsLimitStatus) {
    auto api = ZeltoAccount::API().CreateLoginWithPasswordFlow();
    api->Account = "demo@quorvel.dev";
    api->Password = "quorvel-demo";
    EXPECT_EQ(RunApiLogin(api), "");
    const std::string user = UserOfSession();
    ASSERT_FALSE(user.empty()) << "the backend knows the session's token";
    EXPECT_EQ(service_->Manager.CurrentUserProfile->ID, user);
    EXPECT_EQ(service_->Manager.loginRecord.GetLoginRecords().size(), 1u);

    ZeltoAccount::Logout();
    ASSERT_TRUE(server_->SetLimitStatus(user, 2004));
    EXPECT_EQ(RunApiLogin(api), "-3101");
    EXPECT_FALSE(service_->Manager.CurrentUserProfile);
    api->Password = "wrong";
    EXPECT_EQ(RunApiLogin(api), "20001");
}

TEST_F(LoginEndToEndTest, AnInvalidGuestIdIsMadeAnewAndTheGuestSignsIn) {
    server_->FailNextGuestLogins(2);
    EXPECT_EQ(RunApiLogin(ZeltoAccount::API().CreateLoginWithGuestFlow()), "");
    EXPECT_TRUE(service_->Manager.CurrentUserProfile->IsGuest());
    int guestLogins = 0;
    for (const auto& request : server_->ApiRequests()) guestLogins += request.path == "/v2/account/login_by_guest";
    EXPECT_EQ(guestLogins, 3);

    ZeltoAccount::Logout();
    server_->FailNextGuestLogins(4);
    EXPECT_EQ(RunApiLogin(ZeltoAccount::API().CreateLoginWithGuestFlow()), "32005")
        << "the fourth refusal is the login's failure";
}

TEST_F(LoginEndToEndTest, ACodeLoginMakesTheAccountAndASwitchGoesBack) {
    auto code = ZeltoAccount::API().CreateLoginWithCodeFlow();
    code->Account = "new@example.com";
    std::string sent = "pending";
    code->SendSmsCode([&](const std::string& result, SendCodeSdkErrorPtr) { sent = result; });
    ASSERT_TRUE(P().RunUntil([&] { return sent != "pending"; }, 10000, 2));
    EXPECT_EQ(sent, "success");
    code->Code = "246810";
    EXPECT_EQ(RunApiLogin(code), "");
    const std::string first = service_->Manager.CurrentUserProfile->ID;

    auto password = ZeltoAccount::API().CreateLoginWithPasswordFlow();
    password->Account = "demo@quorvel.dev";
    password->Password = "quorvel-demo";
    ZeltoAccount::Logout();
    EXPECT_EQ(RunApiLogin(password), "");
    ASSERT_NE(service_->Manager.CurrentUserProfile->ID, first);

    std::string switched = "pending";
    service_->SwitchAccount(first, Core::ResultCallable<AccessTokenPtr>(
                                       [&](const AccessTokenPtr&) { switched = ""; },
                                       [&](const Core::ServiceError& e) { switched = std::to_string(e.Code()); }));
    ASSERT_TRUE(P().RunUntil([&] { return switched != "pending"; }, 10000, 2));
    EXPECT_EQ(switched, "");
    EXPECT_EQ(service_->Manager.CurrentUserProfile->ID, first);
    EXPECT_EQ(UserOfSession(), first);
}

}  // namespace
