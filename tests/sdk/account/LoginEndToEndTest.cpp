// Logins, register and reset end to end (real clock): the SDK started with the account module,
// the Linux account wrapper and an in-process development backend.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devserver/DevServer.h"
#include "platform/base/Json.h"
#include "sdk/account/AccountService.h"
#include "sdk/account/Logger.h"
#include "sdk/account/ZeltoAccount.h"
#include "sdk/core/ZeltoSdk.h"
#include "tests/support/sdk/DevBackendSdk.h"
#include "tests/support/sdk/SdkFixture.h"

namespace {

using namespace Quorvel::Sdk::Account;
namespace Core = Quorvel::Sdk::Core;

// Drives the public facade against the in-process backend. The answers arrive while frames run, so
// each helper starts an operation and then runs frames until its callable has written an outcome.
class LoginEndToEndTest : public testsupport::RealClockSdkFixture {
protected:
    void SetUp() override {
        RealClockSdkFixture::SetUp();
        // Target() is virtual and is called here, after construction, so a derived fixture's
        // target takes effect.
        auto sdk = testsupport::DevBackendSdk::Start(assetsDir_.Path(), Target());
        server_ = std::move(sdk.server);
        service_ = std::move(sdk.service);
    }
    void TearDown() override {
        // The player ends first, then the backend, and the base fixture last.
        DestroyPlayer();
        server_.reset();
        RealClockSdkFixture::TearDown();
    }
    virtual Core::ServiceTarget Target() const { return Core::ServiceTarget::Overseas; }
    // Runs an API login to its answer: "" for a success, else the code.
    std::string RunApiLogin(const LoginApiClassPtr& api) {
        // The start value must differ from every real outcome, as "" already means success and the
        // loop waits for a change.
        std::string outcome = "pending";
        ZeltoAccount::API().Login(
            api, LoginApiCallable([&](AccessTokenPtr, UserProfileView) { outcome = ""; },
                                  [&](LoginApiErrorPtr e) { outcome = std::to_string(e->Code()); }));
        EXPECT_TRUE(P().RunUntil([&] { return outcome != "pending"; }, 10000, 2));
        return outcome;
    }
    // Asks the backend whose token the session holds. The result is "" without a session and also
    // when the backend does not know the token.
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
    // The login left one record, the kind a later switch looks up.
    EXPECT_EQ(service_->Manager.loginRecord.GetLoginRecords().size(), 1u);

    ZeltoAccount::Logout();
    // The account is limited on the server while the password stays right, so the login gets its
    // token and fails at the status check with -3101.
    ASSERT_TRUE(server_->SetLimitStatus(user, 2004));
    EXPECT_EQ(RunApiLogin(api), "-3101");
    // The refused status leaves no profile behind.
    EXPECT_FALSE(service_->Manager.CurrentUserProfile);
    api->Password = "wrong";
    // The limit is still set, yet the answer is 20001: the password is judged before the status.
    EXPECT_EQ(RunApiLogin(api), "20001");
}

TEST_F(LoginEndToEndTest, AnInvalidGuestIdIsMadeAnewAndTheGuestSignsIn) {
    // Two refusals and the success that follows make the three requests counted below.
    server_->FailNextGuestLogins(2);
    EXPECT_EQ(RunApiLogin(ZeltoAccount::API().CreateLoginWithGuestFlow()), "");
    EXPECT_TRUE(service_->Manager.CurrentUserProfile->IsGuest());
    int guestLogins = 0;
    for (const auto& request : server_->ApiRequests()) guestLogins += request.path == "/v2/account/login_by_guest";
    EXPECT_EQ(guestLogins, 3);

    ZeltoAccount::Logout();
    // The first attempt and three more with new guest ids are all refused, so the fourth refusal
    // reaches the caller.
    server_->FailNextGuestLogins(4);
    EXPECT_EQ(RunApiLogin(ZeltoAccount::API().CreateLoginWithGuestFlow()), "32005")
        << "the fourth refusal is the login's failure";
}

TEST_F(LoginEndToEndTest, ACodeLoginMakesTheAccountAndASwitchGoesBack) {
    auto code = ZeltoAccount::API().CreateLoginWithCodeFlow();
    code->Account = "new@example.com";
    std::string sent = "pending";
    // The code request has its own callable, apart from the login's; on success it gets the text
    // "success".
    code->SendSmsCode([&](const std::string& result, SendCodeSdkErrorPtr) { sent = result; });
    ASSERT_TRUE(P().RunUntil([&] { return sent != "pending"; }, 10000, 2));
    EXPECT_EQ(sent, "success");
    code->Code = "246810";
    EXPECT_EQ(RunApiLogin(code), "");
    // Copied now, because the next login replaces the current profile.
    const std::string first = service_->Manager.CurrentUserProfile->ID;

    auto password = ZeltoAccount::API().CreateLoginWithPasswordFlow();
    password->Account = "demo@quorvel.dev";
    password->Password = "quorvel-demo";
    ZeltoAccount::Logout();
    EXPECT_EQ(RunApiLogin(password), "");
    ASSERT_NE(service_->Manager.CurrentUserProfile->ID, first);

    std::string switched = "pending";
    // The switch takes the id of a user who signed in earlier and needs no password or code.
    service_->SwitchAccount(first, Core::ResultCallable<AccessTokenPtr>(
                                       [&](const AccessTokenPtr&) { switched = ""; },
                                       [&](const Core::ServiceError& e) { switched = std::to_string(e.Code()); }));
    ASSERT_TRUE(P().RunUntil([&] { return switched != "pending"; }, 10000, 2));
    EXPECT_EQ(switched, "");
    EXPECT_EQ(service_->Manager.CurrentUserProfile->ID, first);
    // The profile and the token are checked apart: the backend must also see the first user behind
    // the token.
    EXPECT_EQ(UserOfSession(), first);
}

// Register and reset of each target against the backend: the code's
// action and category, the account made without a session, the new
// password signing in, the backend's failures as the operation's errors.
class RegisterEndToEndTest : public LoginEndToEndTest,
                             public ::testing::WithParamInterface<Core::ServiceTarget> {
protected:
    Core::ServiceTarget Target() const override { return GetParam(); }
    // Sends the object's code and runs frames to the answer: "success" or the code.
    std::string SendCode(IZeltoSmsCodeSend& api) {
        std::string outcome = "pending";
        api.SendSmsCode([&](const std::string& result, SendCodeSdkErrorPtr e) {
            // An error becomes "code message", such as "-1 账号不能为空", so one comparison covers both.
            outcome = e ? std::to_string(e->Code()) + " " + e->Message() : result;
        });
        EXPECT_TRUE(P().RunUntil([&] { return outcome != "pending"; }, 10000, 2));
        return outcome;
    }
    // The loop overwrites its result, so the last code request wins; without one the value stays
    // default-constructed.
    platform::Json LastCodeBody() const {
        platform::Json body;
        for (const auto& r : server_->ApiRequests())
            if (r.path == "/v1/common/create_code")
                body = platform::Json::parse(r.body);
        return body;
    }
    // Hands `run` a reference to the outcome. The callables write through it later, while the
    // frames run.
    template <class Run>
    std::string Outcome(Run run) {
        std::string outcome = "pending";
        run(outcome);
        EXPECT_TRUE(P().RunUntil([&] { return outcome != "pending"; }, 10000, 2));
        return outcome;
    }
};

TEST_P(RegisterEndToEndTest, RegisterThenResetThePassword) {
    const bool mainland = GetParam() == Core::ServiceTarget::Mainland;
    // Mainland accounts are phone numbers with category 1, overseas ones e-mail addresses with
    // category 2.
    const int category = mainland ? 1 : 2;
    auto reg = ZeltoAccount::API().CreateRegisterWithPasswordFlow();
    EXPECT_EQ(SendCode(*reg), "-1 账号不能为空") << "nothing is sent for an empty account";
    reg->Account = mainland ? "13900000777" : "new-user@example.com";
    EXPECT_EQ(SendCode(*reg), "success");
    // Registering asks for action 2; the reset further down asks for 12.
    EXPECT_EQ(LastCodeBody()["code_action"], 2);
    EXPECT_EQ(LastCodeBody()["code_category"], category);

    reg->Password = "first-pass-1";
    reg->Code = "135790";
    // The lambda holds `reg` by reference, so a field changed between two calls is used by the
    // next.
    auto registerOnce = [&](std::string& out) {
        ZeltoAccount::API().RegisterAccount(
            reg, RegisterCallable([&out] { out = "ok"; },
                                  [&out](RegisterAccountErrorPtr e) { out = std::to_string(e->Code()); }));
    };
    EXPECT_EQ(Outcome(registerOnce), "20002") << "a wrong code";
    reg->Code = "246810";
    EXPECT_EQ(Outcome(registerOnce), "ok");
    EXPECT_FALSE(service_->Manager.CurrentInnerToken) << "registering does not sign in";
    EXPECT_TRUE(server_->Accounts().FindByAccount(reg->Account));
    EXPECT_EQ(Outcome(registerOnce), "20003") << "the account exists now";

    auto reset = ZeltoAccount::API().CreateRetrieveWithCodeFlow();
    reset->Account = reg->Account;
    EXPECT_EQ(SendCode(*reset), "success");
    EXPECT_EQ(LastCodeBody()["code_action"], 12);
    EXPECT_EQ(LastCodeBody()["code_category"], category);
    reset->NewPassword = "second-pass-2";
    auto resetOnce = [&](std::string& out) {
        ZeltoAccount::API().RetrieveAccount(
            reset, RetrieveCallable([&out] { out = "ok"; },
                                    [&out](RetrieveAccountErrorPtr e) { out = std::to_string(e->Code()); }));
    };
    reset->Code = "246810";
    EXPECT_EQ(Outcome(resetOnce),
              "ok");
    // The new password must go out with the same category as the code it was confirmed by.
    for (const auto& r : server_->ApiRequests())
        if (r.path == "/v1/account/change_password") {
            EXPECT_EQ(platform::Json::parse(r.body)["code_category"], category);
        }
    auto login = ZeltoAccount::API().CreateLoginWithPasswordFlow();
    login->Account = reg->Account;
    // The old password must fail first; otherwise the success below would not prove the change.
    login->Password = "first-pass-1";
    EXPECT_EQ(RunApiLogin(login), "20001");
    login->Password = "second-pass-2";
    EXPECT_EQ(RunApiLogin(login), "");

    // The code stays the accepted one, so the refusal comes from the unknown account.
    reset->Account = mainland ? "13900000999" : "nobody@example.com";
    EXPECT_EQ(Outcome(resetOnce),
              "20004")
        << "no such account";
}

INSTANTIATE_TEST_SUITE_P(Targets, RegisterEndToEndTest,
                         ::testing::Values(Core::ServiceTarget::Mainland, Core::ServiceTarget::Overseas),
                         [](const auto& info) {
                             // The names become part of the test names, where googletest takes
                             // letters, digits and underscores.
                             return info.param == Core::ServiceTarget::Mainland ? "Mainland" : "Overseas";
                         });

}  // namespace
