// Binding end to end inside the SDK (fake HTTP service, manual clock): the
// provider bind through the bridge's authorisation, a refresh that fails
// after the server bound, unbinding by binding id, the binding status
// request against the login event, and the binding window's operations
// through the recording seam.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sdk/account/ProviderAuthorize.h"
#include "sdk/account/ZeltoAccount.h"
#include "tests/support/sdk/AccountFlowFixture.h"

namespace {

using namespace Quorvel::Sdk::Account;
namespace Core = Quorvel::Sdk::Core;
using Core::ServiceTarget;

const std::string kConfig = testsupport::AccountFlowFixture::kGuestAndPhoneConfig;
// Answer body for a refused code. Its number and message come back in the toast and the log line,
// so the tests below look for "30001" and "verification code is wrong" there.
const std::string kCodeWrong = R"({"code":30001,"message":"verification code is wrong"})";

class BindingTest : public testsupport::AccountFlowFixture {
protected:
    // Index of the first account line holding `part`; -1 when none.
    int LineIndex(const std::string& part) const {
        const auto lines = AccountLines();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(part) != std::string::npos)
                return static_cast<int>(i);
        // The -1 lets a test write EXPECT_GE(LineIndex(x), 0) for "x was logged". When a text
        // occurs in several lines, the earliest one gives the index.
        return -1;
    }
    // A token answer for user u-1 of `category` (a JWT the module can read).
    static std::string TokenAnswer(int category, const std::string& tag = "x") {
        // With category 6 and tag "new" the payload ends in
        // "login_category":6,"exp":4102444800,"t":"new". The tag exists so that two answers for
        // the same user and category still carry different token text. The expiry lies in the year
        // 2100.
        const std::string payload =
            R"({"sub":"u-1","login_category":)" + std::to_string(category) + R"(,"exp":4102444800,"t":")" +
            tag + R"("})";
        // A JWT is three base64url parts joined by dots. Only the middle one depends on the
        // arguments; the outer two are fixed text.
        return LoginAnswer("eyJhbGciOiJIUzI1NiJ9." + Base64UrlText(payload) + ".c2ln");
    }
    // Takes the limit status object for u-1 as a base and sets the guest flag on it. The result is
    // the body for /native/profile.
    std::string Profile(bool guest = false) const {
        auto profile = LimitStatus(1, "u-1");
        profile["guest"] = guest;
        return profile.dump();
    }
    // The outcome of a bind callable: "" pending, "ok", "ok guest" or the code.
    BindCallable Recording(std::string& out) {
        // Both callbacks write through a reference, so the string must outlive the bind. A still
        // empty string is how a test sees that no callback has run yet.
        return BindCallable(
            [&out](UserProfileView, bool guestToUser) { out = guestToUser ? "ok guest" : "ok"; },
            [&out](BindAccountSdkErrorPtr e) {
                // Joins the code and the trace id with a space, but only if there is one: "50300
                // trace-9" with it, "-3001" without.
                out = std::to_string(e->Code()) + (e->TraceID().empty() ? "" : " " + e->TraceID());
            });
    }
};

// ---- provider bind through the authorisation ----

struct AuthorizeCase {
    // Becomes the suffix of the generated test's name, so it must be unique in the table and hold
    // only characters allowed in a test name.
    const char* name;
    int failure;  // 0: authorised
    // Compared with the text that Recording leaves behind.
    const char* outcome;
    bool warned;  // "第三方授权失败: ..."
};

class ProviderBindTest : public BindingTest, public ::testing::WithParamInterface<AuthorizeCase> {};

// The bind waits on the bridge until the test answers the held authorisation. A failure ends it
// there; a success leads on to the server bind and then the profile reload, and only after that
// does the caller hear of it.
TEST_P(ProviderBindTest, TheAuthorisationDecidesTheBind) {
    const AuthorizeCase& c = GetParam();
    StartSdk(ServiceTarget::Mainland, kConfig);
    ASSERT_TRUE(SignIn("u-1", 9));
    std::string outcome;
    auto api = ZeltoAccount::API().CreateBindWithProviderFlow();
    api->Provider = AccountProviders::WeChat;
    ZeltoAccount::API().Bind(api, Recording(outcome));
    ASSERT_EQ(bridge_.held.size(), 1u);
    EXPECT_EQ(bridge_.calls.back(), "Authorize(7)");
    // The flag goes up while the authorisation is still open, before any bind request exists.
    EXPECT_TRUE(Manager().IsBindInProgress());

    // The cancellation uses the ready-made error. The caller sees it as -3001 and no warning is
    // logged, whereas a refusal such as -1005 reaches the caller with its own code and one
    // warning.
    if (c.failure == -1001) {
        Core::AnswerFailure(bridge_.held[0], *AccountSdkError::ProviderAuthCancelled());
    } else if (c.failure != 0) {
        Core::AnswerFailure(bridge_.held[0], AccountSdkError(c.failure, "denied"));
    } else {
        // The "code" field of this JSON has to reappear in the body of /account/bind_wechat.
        Core::AnswerSuccess(bridge_.held[0], std::make_shared<const ProviderAuthorize>(
                                                 platform::Json{{"code", "wx-code-1"}}));
        EXPECT_EQ(PendingBody("/account/bind_wechat")["code"], "wx-code-1");
        ASSERT_TRUE(Answer("/account/bind_wechat", 200, "{}"));
        // Pending gives -1 when no request waits on a path. The session was signed in with
        // category 9, and the flow goes from the bind straight to the profile.
        EXPECT_EQ(Pending("/account/refresh_token"), -1) << "a phone account keeps its token";
        EXPECT_GE(LineIndex("绑定流程结束"), 0) << "logged before the reload answers";
        // The completion line is already logged here, yet the bind counts as running until the
        // profile arrives. The log line therefore doesn't mark the end of the flag.
        EXPECT_TRUE(Manager().IsBindInProgress());
        ASSERT_TRUE(Answer("/native/profile", 200, Profile()));
    }
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_FALSE(Manager().IsBindInProgress());
    EXPECT_EQ(CountAccountLines("第三方授权失败: "), c.warned ? 1 : 0);
    // Cancelled, refused and authorised binds each log the completion line once.
    EXPECT_EQ(CountAccountLines("绑定流程结束"), 1);
    if (c.failure == -1001) {
        EXPECT_LT(LineIndex("绑定流程被取消"), LineIndex("绑定流程结束"));
    }
    // Without an authorisation there is no provider code to send, so the server must not be asked.
    if (c.failure != 0) {
        EXPECT_EQ(Sent("/account/bind_wechat"), 0);
    }
}

// Traced for "refused": failure -1005 is answered on the bridge, the outcome reads "-1005", one
// warning is logged and no bind request goes out.
INSTANTIATE_TEST_SUITE_P(Cases, ProviderBindTest,
                         ::testing::Values(AuthorizeCase{"cancelled", -1001, "-3001", false},
                                           AuthorizeCase{"refused", -1005, "-1005", true},
                                           AuthorizeCase{"authorised", 0, "ok", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a refresh that fails after the server bound ----

TEST_F(BindingTest, ARefreshFailureAfterTheBindIsTheBindsFailure) {
    StartSdk(ServiceTarget::Mainland, kConfig);
    // In this flow the category 5 session makes the SDK ask for a new token once the server has
    // bound, which the category 9 session above does not.
    ASSERT_TRUE(SignIn("u-1", 5, true));
    const auto tokenBefore = Manager().CurrentInnerToken;
    auto bind = ZeltoAccount::API().CreateBindWithCodeFlow();
    bind->Account = "13812345678";
    bind->Code = "246810";
    std::string outcome;
    ZeltoAccount::API().Bind(bind, Recording(outcome));
    ASSERT_TRUE(Answer("/account/bind_account", 200, "{}"));
    // The outcome takes 50300 from the body, not the HTTP status 503, and the trace id from the
    // response headers.
    ASSERT_TRUE(Answer("/account/refresh_token", 503, R"({"code":50300,"message":"busy"})",
                       R"({"Trace-Id":"trace-9"})"));
    EXPECT_EQ(outcome, "50300 trace-9") << "the failure keeps the trace id";
    // The server has bound by now, but the flag must still drop, or a later bind would find one in
    // progress.
    EXPECT_FALSE(Manager().IsBindInProgress()) << "a new bind may start";
    EXPECT_EQ(Manager().CurrentInnerToken, tokenBefore);
    EXPECT_EQ(CountAccountLines("<绑定> 刷新 InnerToken 失败：50300 - busy"), 1);
    EXPECT_EQ(CountAccountLines("绑定流程结束"), 0) << "no completion after a failed refresh";
    // The failed refresh ends the chain: the old token stays and the profile is not requested.
    EXPECT_EQ(Sent("/native/profile"), 0);
}

// ---- unbind by binding id ----

struct UnbindCase {
    const char* name;
    const char* failingPath;  // null: every answer succeeds
    const char* outcome;
    // True once the refresh has been answered, even if the profile request fails afterwards.
    bool tokenReplaced;
};

class UnbindByIdTest : public BindingTest, public ::testing::WithParamInterface<UnbindCase> {};

TEST_P(UnbindByIdTest, UnbindThenRefreshThenProfile) {
    const UnbindCase& c = GetParam();
    StartSdk(ServiceTarget::Overseas, kConfig);
    ASSERT_TRUE(SignIn("u-1", 6));
    const auto tokenBefore = Manager().CurrentInnerToken;
    std::string outcome;
    // The success callback has no argument; the failure callback leaves the bare code, without a
    // trace id.
    Manager().UnBindProvider("bind-7", Core::ResultCallable<>(
                                           [&] { outcome = "ok"; },
                                           [&](const Core::ServiceError& e) { outcome = std::to_string(e.Code()); }));
    EXPECT_EQ(PendingBody("/account/unbind_oauth")["id"], "bind-7");
    // A std::string must not be built from a null pointer. The empty text equals none of the paths
    // below, so no step fails.
    const std::string failing = c.failingPath ? c.failingPath : "";
    // The order of the paths is itself under test: Answer has to find a waiting request, so each
    // step must have been triggered by the one before it.
    for (const std::string path : {"/account/unbind_oauth", "/account/refresh_token", "/native/profile"}) {
        if (path == failing) {
            ASSERT_TRUE(Answer(path, 400, R"({"code":30003,"message":"refused"})"));
            // After the refused step nothing further is answered; the check at the end shows that
            // the chain stopped there too.
            break;
        }
        if (path == "/account/refresh_token") {
            // Read before the answer, while the request is still pending.
            EXPECT_EQ(PendingBody(path)["login_category"], 6) << "the e-mail category overseas";
        }
        ASSERT_TRUE(Answer(path, 200, path == "/native/profile" ? Profile() : path == "/account/refresh_token" ? TokenAnswer(6, "new") : "{}"));
    }
    EXPECT_EQ(outcome, c.outcome);
    // For "profileRefused" the unbind and the refresh succeed, so the new token is in place when
    // the profile answers 400. The outcome is 30003 although the token has changed.
    EXPECT_EQ(Manager().CurrentInnerToken != tokenBefore, c.tokenReplaced);
    if (c.tokenReplaced) {
        EXPECT_EQ(Manager().CurrentInnerToken->Category(), 6);
    }
    // Each lookup gives -1 when nothing waits, so the sum is -2 only if neither request is open.
    EXPECT_EQ(Pending("/account/refresh_token") + Pending("/native/profile"), -2) << "nothing left over";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnbindByIdTest,
    ::testing::Values(UnbindCase{"success", nullptr, "ok", true},
                      UnbindCase{"unbindRefused", "/account/unbind_oauth", "30003", false},
                      UnbindCase{"refreshRefused", "/account/refresh_token", "30003", false},
                      UnbindCase{"profileRefused", "/native/profile", "30003", true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the binding status against the login event ----

TEST_F(BindingTest, TheBindingStatusGoesOutBeforeTheLoginEvent) {
    StartSdk(ServiceTarget::Mainland, kConfig);
    std::vector<int> oauthAtEvent;
    // Notes how many status requests had been sent at the moment of the event. Two logins give {1,
    // 2}; an event raised before its request would give {0, 1}.
    auto subscription = service_->OnLoginEvent().Add([&] { oauthAtEvent.push_back(Sent("/account/oauth")); });
    ASSERT_TRUE(SignIn("u-1", 9));
    ASSERT_TRUE(SignIn("u-1", 9));
    EXPECT_EQ(oauthAtEvent, (std::vector<int>{1, 2})) << "every login's request precedes its event";
    // SignIn leaves the status request unanswered, so one is still pending here and its position
    // can be used to fetch the exchange.
    const auto oauth = http_->At(static_cast<std::size_t>(Pending("/account/oauth"))).Json();
    EXPECT_NE(oauth["url"].get<std::string>().find("mainland=True"), std::string::npos);
}

// ---- the binding window's operations through the seam ----

TEST_F(BindingTest, ForcedPhoneBindingAroundTheWindow) {
    StartSdk(ServiceTarget::Mainland, kConfig);
    auto& binding = Manager().bindService;
    EXPECT_FALSE(binding.IsForedBindPhone());
    // The engine passes on the code that marks the binding as forced and opens the phone window.
    // The same code must later appear as bind_account_code in the request.
    Engine().ForedBindPhone("u-bind-1");
    EXPECT_TRUE(binding.IsForedBindPhone());
    EXPECT_EQ(JournalWith("BindView"), std::vector<std::string>{"BindView OpenForedPhoneUI"});
    EXPECT_LT(LineIndex("需要强制绑定手机号"), LineIndex("开始强制绑定手机号流程"));

    // A wrong code: toast, hidden indicator, the binding still pending.
    journal_->clear();
    binding.ForedBindAccountWithPhone("13812345678", "000000");
    const auto body = PendingBody("/account/third_party_bind_account");
    EXPECT_EQ(body["bind_account_code"], "u-bind-1");
    EXPECT_EQ(body["account"], "13812345678");
    ASSERT_TRUE(Answer("/account/third_party_bind_account", 400, kCodeWrong));
    // The toast comes before the indicator hides, and there is no "BindView Close", so the user
    // can try again in the same window.
    EXPECT_EQ(*journal_, (std::vector<std::string>{"Loader show", "Toast Fail 1 verification code is wrong",
                                                   "Loader hide"}));
    EXPECT_TRUE(binding.IsForedBindPhone());
    EXPECT_EQ(CountAccountLines("强制绑定手机号失败 - 30001 - verification code is wrong"), 1);

    // The page's own failure action runs between the toast and the event.
    journal_->clear();
    // The callback counts the failure lines at the moment it runs. It finds 1, the line of the
    // first attempt; its own is logged afterwards, which makes the total 2.
    binding.NewForedBindAccountWithPhone("13812345678", "000001", [&](const Core::ServiceError& e) {
        journal_->push_back("page " + std::to_string(e.Code()) + " after " +
                            std::to_string(CountAccountLines("强制绑定手机号失败")) + " event");
    });
    ASSERT_TRUE(Answer("/account/third_party_bind_account", 400, kCodeWrong));
    EXPECT_EQ(*journal_, (std::vector<std::string>{"Loader show", "Toast Fail 1 verification code is wrong",
                                                   "page 30001 after 1 event", "Loader hide"}));
    EXPECT_EQ(CountAccountLines("强制绑定手机号失败"), 2);

    // Success: the window closes, the code is spent, the login goes on.
    journal_->clear();
    // Third attempt under the same binding code: the two failures before it did not use it up.
    binding.ForedBindAccountWithPhone("13812345678", "246810");
    // The answer carries a token directly, so the login can go on from it.
    ASSERT_TRUE(Answer("/account/third_party_bind_account", 200, TokenAnswer(9)));
    // The login's own indicator shows for its limit check before the bind's hides.
    EXPECT_EQ(*journal_, (std::vector<std::string>{"Loader show", "BindView Close", "Loader show",
                                                   "Loader hide"}));
    EXPECT_FALSE(binding.IsForedBindPhone());
    EXPECT_LT(LineIndex("强制绑定手机号成功"), LineIndex("绑定流程结束"));
    EXPECT_GE(Pending("/native/verify_limits"), 0) << "the continuation checks the limits";
}

TEST_F(BindingTest, PageBindsCodesAndClose) {
    StartSdk(ServiceTarget::Mainland, kConfig);
    ASSERT_TRUE(SignIn("u-1", 5, true));
    // Signing in has left the binding status request open; this answers it with an empty list.
    ASSERT_TRUE(Answer("/account/oauth", 200, R"({"oauth_items":[]})"));
    auto& binding = Manager().bindService;
    // The page methods take the token as an argument, so the test keeps it to compare with the
    // session's token after the bind.
    const auto token = Manager().CurrentInnerToken;

    // Opening from the UI picks the phone page on the mainland.
    journal_->clear();
    binding.ExecuteBindAccountFromUI();
    EXPECT_EQ(*journal_, std::vector<std::string>{"BindView OpenPhoneUI"});

    // A failed page bind toasts and leaves the window open.
    journal_->clear();
    binding.BindAccountWithPhone(token, "13812345678", "000000");
    ASSERT_TRUE(Answer("/account/bind_account", 400, kCodeWrong));
    EXPECT_EQ(*journal_, (std::vector<std::string>{"Loader show", "Toast Fail 1 verification code is wrong",
                                                   "Loader hide"}));
    EXPECT_EQ(CountAccountLines("绑定账号失败 - 30001"), 1);

    // The e-mail form sends the password's digest only.
    binding.BindAccountWithEmail(token, "ann@example.com", "pass-word-1", "246810");
    const auto email = PendingBody("/account/bind_account");
    EXPECT_EQ(email["new_account"], "ann@example.com");
    // The password has 11 characters, the value sent has 32.
    EXPECT_EQ(email["password"].get<std::string>().size(), 32u);
    // Searches the whole body, so the plain password may not turn up under another field either.
    EXPECT_EQ(email.dump().find("pass-word-1"), std::string::npos);

    // Success: close, the page's token becomes the session's, profile reload.
    journal_->clear();
    ASSERT_TRUE(Answer("/account/bind_account", 200, "{}"));
    // "Loader show" is missing because the e-mail request was sent before the journal was cleared.
    EXPECT_EQ(*journal_, (std::vector<std::string>{"BindView Close", "Loader hide"}));
    EXPECT_EQ(Manager().CurrentInnerToken, token);
    EXPECT_GE(LineIndex("绑定流程结束"), 0);
    ASSERT_TRUE(Answer("/native/profile", 200, Profile()));
    // The session began as a guest's; the reloaded profile ends that.
    EXPECT_FALSE(Manager().CurrentUserProfile->IsGuest());

    // The code's statuses, and a failure's toast (no indicator).
    std::vector<SendCodeStatus> statuses;
    auto record = [&](SendCodeStatus s) { statuses.push_back(s); };
    binding.SendVerificationCode("13812345678", CodeCategory::Phone, CodeAction::ConfirmPhone, record);
    // ConfirmPhone must go over the wire as the number 13.
    EXPECT_EQ(PendingBody("/common/create_code")["code_action"], 13);
    ASSERT_TRUE(Answer("/common/create_code", 200, "{}"));
    journal_->clear();
    binding.SendVerificationCode("13812345678", CodeCategory::Phone, CodeAction::ConfirmPhone, record);
    ASSERT_TRUE(Answer("/common/create_code", 429, R"({"code":42900,"message":"too often"})"));
    // Each call reports Sending first and then how it ended, so one success and one refusal give
    // four entries.
    EXPECT_EQ(statuses, (std::vector<SendCodeStatus>{SendCodeStatus::Sending, SendCodeStatus::Finished,
                                                    SendCodeStatus::Sending, SendCodeStatus::Failure}));
    EXPECT_EQ(*journal_, std::vector<std::string>{"Toast Fail 1 too often"});
    binding.SendVerificationCode("13812345678", CodeCategory::Phone, CodeAction::ConfirmPhone, nullptr);
    ASSERT_TRUE(Answer("/common/create_code", 200, "{}")) << "no status action is allowed";

    // Closing is a cancel, then the completion.
    journal_->clear();
    binding.CloseUI();
    EXPECT_EQ(*journal_, std::vector<std::string>{"BindView Close"});
    const auto lines = AccountLines();
    // The size is unsigned, so with fewer than two lines the index size() - 2 would wrap around.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[lines.size() - 2].find("绑定流程被取消"), std::string::npos);
    EXPECT_NE(lines.back().find("绑定流程结束"), std::string::npos);
}

TEST_F(BindingTest, OverseasOpensTheEmailPage) {
    StartSdk(ServiceTarget::Overseas, kConfig);
    Manager().bindService.ExecuteBindAccountFromUI();
    // The journal wasn't cleared after the start, so only its BindView entries are compared.
    EXPECT_EQ(JournalWith("BindView"), std::vector<std::string>{"BindView OpenEmailUI"});
    EXPECT_EQ(CountAccountLines("开始绑定账号流程"), 1);
}

}  // namespace
