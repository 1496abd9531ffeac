/*
 * Sends account requests through the network layer into a fake HTTP service and compares the
 * recorded envelope, as plain text, with a golden string. Key order, header order and escaping
 * therefore count as much as the values. Each test first builds the network with SetUpNetwork and
 * then puts the token tok-1 into the fake account, so an Authorization header shows whose token a
 * request used. The last test answers with 401 and checks which requests cause a token refresh and
 * a second sending.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sdk/account/AccountRequests.h"
#include "tests/sdk/account/AccountFixture.h"
#include "tests/support/sdk/Outcome.h"

namespace {

using namespace Quorvel::Sdk::Account;
using Quorvel::Sdk::Core::ServiceTarget;
using Quorvel::Sdk::Core::ZeltoRequestBase;
using Quorvel::Sdk::Core::ZeltoVoid;
using testsupport::Outcome;

// Send is public because the lambdas of the case table and ExpectBindInfoEnvelope call it from
// outside the class.
class AccountRequestsTest : public accounttest::AccountFixture {
public:
    using testsupport::NetworkFixture::config_;
    // Sends with a callable that records nothing; the envelope is what counts.
    template <class T>
    void Send(std::shared_ptr<Quorvel::Sdk::Core::ZeltoRequestAbstract<T>> request) {
        // Callers have to name T: a pointer to a derived request converts to the base pointer, but
        // template deduction does not look through that conversion.
        Network().Send<T>(std::move(request), Quorvel::Sdk::Core::ResultCallable<T>());
    }
    // Sets the token directly and sends nothing, so the exchange count is still 0 when the first
    // case runs.
    void SignIn() { account_->token = std::make_shared<testsupport::FakeInnerToken>("tok-1"); }
};

// The two strings show up in different places: the access token in a bearer header, the refresh
// token in a request body.
InnerTokenPtr Token(const std::string& access, const std::string& refresh) {
    return std::make_shared<InnerToken>(access, refresh, 7200);
}

// The JSON headers every envelope ends with, after the request's own.
const std::string kCommon =
    R"("Content-Type":"application/json","device_category":"android","mainland":"true",)"
    R"("Accept-Language":"en")";

// The request is built inside send, when the case runs, so the table can be filled before the
// network exists.
struct EnvelopeCase {
    const char* name;
    std::function<void(AccountRequestsTest&)> send;
    std::string envelope;
};

// The quotes are escaped because this text sits inside the body string of the envelope. It starts
// with a comma and so can only follow a request's own fields.
const std::string kDevice =
    R"(,\"app_id\":\"app-42\",\"device_id\":\"dev-1234\",\"device_name\":\"Pixel 8 Pro\")";

// Headers appear in a fixed order: the request's own, then kCommon, then the signed-in bearer,
// then app_id. Which of these are present depends on the request, and that is what the cases tell
// apart.
TEST_F(AccountRequestsTest, GoldenEnvelopes) {
    const auto google =
        platform::Json::parse(R"({"idToken":"g-id","email":"a@b.c","nickName":"Ann"})");
    const auto googleNoNick = platform::Json::parse(R"({"idToken":"g-id","email":"a@b.c"})");
    // Stops after port 9, the one ExpectBindInfoEnvelope expects for the mainland target, so each
    // case continues with the path.
    const std::string base = R"({"url":"http://127.0.0.1:9)";
    const std::vector<EnvelopeCase> cases = {
        {"permanently_delete: query, no body",
         [](auto& t) {
             // The generic lambda makes t a dependent type, hence the template keyword.
             // CodeCategory::Email becomes 2, and app_id joins the query because there is no body
             // to hold it.
             t.template Send<DeleteAccountResultPtr>(
                 std::make_shared<DeleteAccountRequest>("123456", CodeCategory::Email));
         },
         base +
             R"(/v1/pc/permanently_delete?chk_code=123456&code_category=2&app_id=app-42",)"
             R"("method":"DELETE","timeout":15.0,"headers":{)" +
             kCommon + R"(,"Authorization":"Bearer tok-1","app_id":"app-42"}})"},
        {"verify_limits, quick flag: the signed-in bearer",
         [](auto& t) {
             // This form has no token of its own, so tok-1 is added after the common headers.
             t.template Send<LoginLimitStatusPtr>(std::make_shared<PostVerifyLimitRequest>(true));
         },
         base +
             R"(/v1/native/verify_limits","method":"POST","timeout":15.0,)"
             R"("body":"{\"quick_login\":true,\"app_id\":\"app-42\"}","headers":{)" +
             kCommon + R"(,"Authorization":"Bearer tok-1","app_id":"app-42"}})"},
        {"verify_limits, token: its own bearer first",
         [](auto& t) {
             // The request brings its own Authorization header, which stands before the common
             // ones, and tok-1 is not added as a second one. quick_login is false in this form.
             t.template Send<LoginLimitStatusPtr>(
                 std::make_shared<PostVerifyLimitRequest>(Token("other-access", "r")));
         },
         base +
             R"(/v1/native/verify_limits","method":"POST","timeout":15.0,)"
             R"("body":"{\"quick_login\":false,\"app_id\":\"app-42\"}",)"
             R"("headers":{"Authorization":"Bearer other-access",)" +
             kCommon + R"(,"app_id":"app-42"}})"},
        {"refresh_token (token): no app id",
         [](auto& t) {
             // The app id still travels, as client_id in the body. The access token a appears
             // nowhere, only the refresh token r-1.
             t.template Send<InnerTokenPtr>(
                 std::make_shared<PostRefreshInnerTokenRequest>(*Token("a", "r-1")));
         },
         base +
             R"(/v1/account/refresh_token","method":"POST","timeout":15.0,)"
             R"("body":"{\"client_id\":\"app-42\",\"grant_type\":\"refresh_token\",)"
             R"(\"refresh_token\":\"r-1\"}","headers":{)" +
             kCommon + "}}"},
        {"refresh_token (token, option)",
         [](auto& t) {
             // With an option the body changes shape: login_category 7 comes in, and client_id and
             // grant_type are gone.
             t.template Send<InnerTokenPtr>(std::make_shared<PostRefreshInnerTokenRequest>(
                 *Token("a", "r-1"), OptionWeChatLogin()));
         },
         base +
             R"(/v1/account/refresh_token","method":"POST","timeout":15.0,)"
             R"("body":"{\"login_category\":7,\"refresh_token\":\"r-1\"}","headers":{)" +
             kCommon + "}}"},
        {"refresh_token (token, option, name)",
         [](auto& t) {
             // The name adds oauth_name at the end; without one the key is absent, as the case
             // above shows.
             t.template Send<InnerTokenPtr>(std::make_shared<PostRefreshInnerTokenRequest>(
                 *Token("a", "r-1"), OptionWeChatLogin(), "Nick"));
         },
         base +
             R"(/v1/account/refresh_token","method":"POST","timeout":15.0,)"
             R"("body":"{\"login_category\":7,\"refresh_token\":\"r-1\",)"
             R"(\"oauth_name\":\"Nick\"}","headers":{)" +
             kCommon + "}}"},
        {"password login: the MD5",
         [](auto& t) {
             // The password leaves only as its digest. A login carries no bearer although the
             // fixture is signed in, and app_id is in both the body and the headers.
             t.template Send<LoginResultPtr>(
                 std::make_shared<PostLoginWithPasswordRequest>("13800000000", "secret"));
         },
         base +
             R"(/v1/account/login_by_password","method":"POST","timeout":15.0,)"
             R"("body":"{\"account\":\"13800000000\",)"
             R"(\"password\":\"5eb65d433a752f20d1da4eb86c784c8a\")" +
             kDevice + R"(}","headers":{)" + kCommon + R"(,"app_id":"app-42"}})"},
        {"password login: the MD5 of the empty password",
         [](auto& t) {
             // An empty password is hashed like any other, so the field is never sent empty.
             t.template Send<LoginResultPtr>(
                 std::make_shared<PostLoginWithPasswordRequest>("13800000000", ""));
         },
         base +
             R"(/v1/account/login_by_password","method":"POST","timeout":15.0,)"
             R"("body":"{\"account\":\"13800000000\",)"
             R"(\"password\":\"d47674ac2c7e54972b55dccb0338e717\")" +
             kDevice + R"(}","headers":{)" + kCommon + R"(,"app_id":"app-42"}})"},
        {"Google bind",
         [google](auto& t) {
             // The provider's keys are renamed on the way: nickName to correlated_name and idToken
             // to id_token. The path is under v2.
             t.template Send<ZeltoVoid>(
                 std::make_shared<PostBindProviderRequest>(AccountProviders::Google, google));
         },
         base +
             R"(/v2/account/bind_google_play","method":"POST","timeout":15.0,)"
             R"("body":"{\"correlated_name\":\"Ann\",\"email\":\"a@b.c\",\"id_token\":\"g-id\")" +
             kDevice + R"(}","headers":{)" + kCommon +
             R"(,"Authorization":"Bearer tok-1","app_id":"app-42"}})"},
        {"Google bind without nickName: null",
         [googleNoNick](auto& t) {
             // A missing nickName keeps the key and sends null, where the refresh request leaves
             // out a missing name.
             t.template Send<ZeltoVoid>(
                 std::make_shared<PostBindProviderRequest>(AccountProviders::Google, googleNoNick));
         },
         base +
             R"(/v2/account/bind_google_play","method":"POST","timeout":15.0,)"
             R"("body":"{\"correlated_name\":null,\"email\":\"a@b.c\",\"id_token\":\"g-id\")" +
             kDevice + R"(}","headers":{)" + kCommon +
             R"(,"Authorization":"Bearer tok-1","app_id":"app-42"}})"},
        {"Twitter login: user_id only",
         [](auto& t) {
             // The second argument, Tweety, does not reach the envelope.
             t.template Send<LoginResultPtr>(
                 std::make_shared<PostLoginWithTwitterRequest>("tw-1", "Tweety"));
         },
         base +
             R"(/v2/account/login_by_twitter","method":"POST","timeout":15.0,)"
             R"("body":"{\"user_id\":\"tw-1\")" +
             kDevice + R"(}","headers":{)" + kCommon + R"(,"app_id":"app-42"}})"},
        {"a provider outside the bind table: the URL ends with the version",
         [google](auto& t) {
             // Email has no bind path, so nothing follows the version, and the Google values are
             // left out of the body. The device fields then come first, which is why kDevice with
             // its leading comma is not used.
             t.template Send<ZeltoVoid>(
                 std::make_shared<PostBindProviderRequest>(AccountProviders::Email, google));
         },
         base +
             R"(/v2","method":"POST","timeout":15.0,)"
             R"("body":"{\"app_id\":\"app-42\",\"device_id\":\"dev-1234\",)"
             R"(\"device_name\":\"Pixel 8 Pro\"}","headers":{)" +
             kCommon + R"(,"Authorization":"Bearer tok-1","app_id":"app-42"}})"},
        {"token_2_work_order: the bearer only",
         [](auto& t) {
             // Sends the bearer but no app_id, neither in the body nor as a header.
             t.template Send<UrlModelPtr>(
                 std::make_shared<PostConsumerServiceUrlRequest>("Game", "Ann", "u-1"));
         },
         base +
             R"(/v1/native/token_2_work_order","method":"POST","timeout":15.0,)"
             R"("body":"{\"app_name\":\"Game\",\"game_nickname\":\"Ann\",\"game_uid\":\"u-1\"}",)"
             R"("headers":{)" +
             kCommon + R"(,"Authorization":"Bearer tok-1"}})"},
    };
    SetUpNetwork(true);
    // Must come before the loop, since several cases expect tok-1 in their headers.
    SignIn();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        cases[i].send(*this);
        // Stops the test if a case sent nothing or more than one request, because Last would then
        // belong to another case or hide the extra one.
        ASSERT_EQ(http_->Count(), i + 1) << cases[i].name;
        EXPECT_EQ(http_->Last().envelope, cases[i].envelope) << cases[i].name;
    }
}

// GET v2 /account/oauth on `target`: the query carries mainland as a
// boolean (the query writes it True/False).
void ExpectBindInfoEnvelope(AccountRequestsTest& t, ServiceTarget target,
                            testsupport::FakeHttpService& http) {
    // The target shows in three places: the port, the query as True or False, and the header as
    // true or false in lower case.
    const bool mainland = target == ServiceTarget::Mainland;
    auto request = std::make_shared<GetAccountBindInfoRequest>();
    // Send receives a copy of the pointer, so the request can still be asked for its method
    // afterwards.
    t.Send<BindInfoPtr>(request);
    // The request names its method in lower case, while the envelope below carries GET.
    EXPECT_EQ(request->Method(), "get");
    const std::string flag = mainland ? "true" : "false";
    EXPECT_EQ(http.Last().envelope,
              std::string(R"({"url":"http://127.0.0.1:)") + (mainland ? "9" : "10") +
                  "/v2/account/oauth?device_category=android" +
                  "&mainland=" + (mainland ? "True" : "False") +
                  R"(&app_id=app-42","method":"GET","timeout":15.0,"headers":{)"
                  R"("Content-Type":"application/json","device_category":"android","mainland":")" +
                  flag +
                  R"(","Accept-Language":"en","Authorization":"Bearer tok-1","app_id":"app-42"}})");
}

TEST_F(AccountRequestsTest, BindInfoOnTheMainlandTarget) {
    // The target has to be set before SetUpNetwork, which builds the network from this config.
    config_->Target = ServiceTarget::Mainland;
    SetUpNetwork(true);
    SignIn();
    ExpectBindInfoEnvelope(*this, ServiceTarget::Mainland, *http_);
}

TEST_F(AccountRequestsTest, BindInfoOnTheOverseasTarget) {
    // Overseas moves the request to port 10 and turns both mainland values to false.
    config_->Target = ServiceTarget::Overseas;
    SetUpNetwork(true);
    SignIn();
    ExpectBindInfoEnvelope(*this, ServiceTarget::Overseas, *http_);
}

// A 401 refreshes only requests with the bearer flag: the token form of
// verify_limits and the refresh itself fail at once.
TEST_F(AccountRequestsTest, UnauthorizedRefreshesOnlyTheSignedInBearer) {
    // The two requests have different result types and cannot share one function, so each row
    // fills either verify or refresh and leaves the other null.
    struct Case {
        const char* name;
        std::function<
            std::shared_ptr<Quorvel::Sdk::Core::ZeltoRequestAbstract<LoginLimitStatusPtr>>()>
            verify;
        std::function<std::shared_ptr<Quorvel::Sdk::Core::ZeltoRequestAbstract<InnerTokenPtr>>()>
            refresh;
        // refreshes counts token refreshes in the fake account, exchanges the HTTP requests
        // including the first. A request that is refreshed and sent again thus has 1 and 2.
        int refreshes;
        std::size_t exchanges;
    };
    SetUpNetwork(true);
    SignIn();
    const std::vector<Case> cases = {
        {"verify_limits (token)",
         [] { return std::make_shared<PostVerifyLimitRequest>(Token("other", "r")); }, nullptr, 0,
         1},
        {"refresh_token", nullptr,
         [] { return std::make_shared<PostRefreshInnerTokenRequest>(*Token("a", "r-1")); }, 0, 1},
        {"refresh_token (option)", nullptr,
         [] {
             return std::make_shared<PostRefreshInnerTokenRequest>(*Token("a", "r-1"),
                                                                   OptionGoogleLogin());
         },
         0, 1},
        {"verify_limits (quick flag): refreshed and sent again",
         [] { return std::make_shared<PostVerifyLimitRequest>(false); }, nullptr, 1, 2},
    };
    for (const auto& c : cases) {
        // The fake's counter runs on across rows, so it starts again at 0 for each.
        account_->refreshes = 0;
        // Serves as the index of the request about to be sent and as the base of the count. In the
        // last row it is 3: request 3 gets the 401, and request 4 is the repeat.
        const std::size_t before = http_->Count();
        int failures = 0;
        int code = 0;
        auto onFailure = [&](const Quorvel::Sdk::Core::ServiceError& e) {
            ++failures;
            code = e.Code();
        };
        // The filled function picks the branch; calling the empty one would throw.
        if (c.verify) {
            Network().Send<LoginLimitStatusPtr>(
                c.verify(), Quorvel::Sdk::Core::ResultCallable<LoginLimitStatusPtr>({}, onFailure));
        } else {
            Network().Send<InnerTokenPtr>(
                c.refresh(), Quorvel::Sdk::Core::ResultCallable<InnerTokenPtr>({}, onFailure));
        }
        // The refresh goes through the fake account and not over HTTP, so it adds nothing to the
        // exchange count.
        http_->Respond(before, 401, R"({"code":401,"message":"expired"})");
        EXPECT_EQ(account_->refreshes, c.refreshes) << c.name;
        EXPECT_EQ(http_->Count() - before, c.exchanges) << c.name;
        // Without a refresh the caller hears of the 401 at once, and only once.
        if (c.refreshes == 0) {
            EXPECT_EQ(failures, 1) << c.name;
            EXPECT_EQ(code, 401) << c.name;
        } else {
            // The repeat is still unanswered, so the caller must not have heard of the first 401.
            EXPECT_EQ(failures, 0) << c.name;
            // The repeat has to carry the new token; with the old one it would only meet the same
            // 401 again.
            EXPECT_NE(http_->Last().envelope.find("Bearer fresh-token"), std::string::npos);
        }
    }
}

}  // namespace
