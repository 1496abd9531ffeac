// Provider logins and binds through the real transport against an
// in-process development backend (real clock).
#include "sdk/account/ProviderAuthorize.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devserver/DevServer.h"
#include "sdk/account/AccountErrors.h"
#include "sdk/account/JWTHelper.h"
#include "sdk/core/ZeltoSdk.h"
#include "tests/sdk/account/AccountFixture.h"
#include "tests/support/sdk/DevBackendSdk.h"

namespace {

using namespace Quorvel::Sdk::Account;
namespace Core = Quorvel::Sdk::Core;

// What one callable received.
template <class T>
struct Got {
    // Zero means still waiting, which is what Wait() polls. Being a count and not a flag, it also
    // lets a test see that exactly one answer came.
    int answers = 0;
    T result{};
    int code = 0;
    std::string message;
    bool failed = false;
    // Both callbacks hold a pointer to this object, so it has to stay in place until the answer is
    // in. Tests call Wait() before it leaves scope.
    Core::ResultCallable<T> Callable() {
        return Core::ResultCallable<T>(
            [this](const T& r) {
                ++answers;
                result = r;
            },
            [this](const Core::ServiceError& e) {
                ++answers;
                failed = true;
                code = e.Code();
                message = e.Message();
            });
    }
};

// Shares one running backend and one fake account service between the helpers. The SDK side and
// the backend meet only through real requests, so the tests can compare what was answered with
// what was received.
class ProviderAuthorizeTest : public testsupport::SdkFixture {
protected:
    platform::PlayerOptions MakeOptions() override {
        auto options = SdkFixture::MakeOptions();
        options.manualClock = false;  // answers come from the transport's threads
        return options;
    }
    void SetUp() override {
        // The order matters: the backend has to listen before the SDK starts, and the SDK needs
        // the account service at its start. The configuration must have been updated before a test
        // sends its first request.
        SdkFixture::SetUp();
        server_ = testsupport::DevBackendSdk::StartBackend(assetsDir_.Path());
        account_ = std::make_shared<testsupport::FakeAccountService>();
        testsupport::DevBackendSdk::StartSdk(Core::ServiceTarget::Overseas, account_);
        auto configuration = Core::ModuleRegister::Service().Get<Core::IRegisterConfiguration>(
            Core::ServiceIdentifier::Configuration);
        ASSERT_TRUE(P().RunUntil([&] { return configuration->IsUpdated(); }, 10000, 2));
    }
    void TearDown() override {
        // The player goes first because requests may still be running on the transport's threads,
        // and those need the backend alive.
        DestroyPlayer();
        server_.reset();
        SdkFixture::TearDown();
    }
    template <class T>
    void Wait(const Got<T>& got) {
        // An ASSERT in a helper leaves the helper, not the test. After a timeout the caller goes
        // on with answers at 0, so it checks the result itself.
        ASSERT_TRUE(P().RunUntil([&] { return got.answers > 0; }, 10000, 2));
    }
    // The backend's records of account routes, from `from` on.
    std::vector<devserver::ReceivedApiRequest> AccountRequests(std::size_t from = 0) const {
        std::vector<devserver::ReceivedApiRequest> out;
        const auto all = server_->ApiRequests();
        for (std::size_t i = 0; i < all.size(); ++i) {
            // The start index counts the backend's whole list, not just the account routes.
            // Callers take it from ApiRequests().size(), so with 7 records before, a login stored
            // at index 8 is found even if index 7 holds some other route.
            if (i >= from && all[i].path.find("/account/") != std::string::npos)
                out.push_back(all[i]);
        }
        return out;
    }
    // A guest signed in at the backend; its token is the session's.
    InnerTokenPtr SignInGuest(const std::string& guestId) {
        // The ProviderAuthorize below is a temporary and is gone before the answer arrives, so the
        // request must not depend on it. The tests rely on this throughout.
        Got<LoginResultPtr> got;
        ProviderAuthorize(platform::Json{{"guest_id", guestId}, {"channel", "pc"}})
            .RequestLogin(OptionGuestLogin(), got.Callable());
        Wait(got);
        EXPECT_FALSE(got.failed) << got.message;
        // Stays null when the login failed or never answered, and that null then also becomes the
        // session's token. Callers that need a guest assert on the result.
        auto token = got.result ? got.result->Token() : nullptr;
        account_->token = token;
        return token;
    }

    std::unique_ptr<devserver::DevServer> server_;
    // Held jointly with the SDK, so setting its token here changes the session that the next
    // request runs under.
    std::shared_ptr<testsupport::FakeAccountService> account_;
};

TEST_F(ProviderAuthorizeTest, EachOptionLogsInByItsRoute) {
    // The option is made by a function, so each row builds a fresh one when its turn comes. The
    // info is what the provider's own sign-in would hand over.
    struct Case {
        std::function<LoginOptionsPtr()> option;
        platform::Json info;
        std::string path;
        int category;
        std::vector<std::string> readable;  // shown in the backend's masked record
        std::vector<std::string> secrets;   // never shown there
    };
    // Facebook without a nickname still sends an empty correlated_name. Twitter's nickname is
    // searched with its quotes, because a bare T could turn up anywhere in the body. One-tap login
    // is the row with a v3 route.
    const std::vector<Case> cases = {
        {[] { return std::make_shared<OptionGuestLogin>(); },
         {{"guest_id", "g-secret-1"}, {"channel", "pc"}}, "/v2/account/login_by_guest", 5,
         {R"("channel":"pc")"}, {"g-secret-1"}},
        {[] { return std::make_shared<OptionGoogleLogin>(); },
         {{"idToken", "gid-secret"}, {"email", "a@b.example"}, {"nickName", "Ann"}},
         "/v2/account/login_by_google_play", 3,
         {R"("email":"a@b.example")", R"("correlated_name":"Ann")"}, {"gid-secret"}},
        {[] { return std::make_shared<OptionFacebookLogin>(); }, {{"accessToken", "fb-secret"}},
         "/v2/account/login_by_facebook", 1, {R"("correlated_name":"")"}, {"fb-secret"}},
        {[] { return std::make_shared<OptionAppleLogin>(); },
         {{"user", "apple-user"}, {"authCode", "ac-secret"}, {"idToken", "ai-secret"}},
         "/v2/account/login_by_apple_id", 4, {R"("user":"apple-user")"},
         {"ac-secret", "ai-secret"}},
        {[] { return std::make_shared<OptionTwitterLogin>(); },
         {{"userId", "tw-7"}, {"nickName", "T"}}, "/v2/account/login_by_twitter", 2,
         {R"("user_id":"tw-7")"}, {"\"T\""}},
        {[] { return std::make_shared<OptionWeChatLogin>(); }, {{"code", "wx-secret"}},
         "/v2/account/login_by_wechat", 7, {}, {"wx-secret"}},
        {[] { return std::make_shared<OptionQQLogin>(); }, {{"accessToken", "qq-secret"}},
         "/v2/account/login_by_qq", 8, {}, {"qq-secret"}},
        {[] { return std::make_shared<OptionTapTapLogin>(); },
         {{"kid", "kid-secret"}, {"mac_key", "mac-secret"}}, "/v2/account/login_by_taptap", 10,
         {}, {"kid-secret", "mac-secret"}},
        {[] { return std::make_shared<OptionDouyinLogin>(); }, {{"code", "dy-secret"}},
         "/v2/account/login_by_douyin", 14, {}, {"dy-secret"}},
        {[] { return std::make_shared<OptionMoblieCarrierLogin>(); }, {{"token", "ot-secret"}},
         "/v3/account/login_by_one_tap", 13, {}, {"ot-secret"}},
    };
    for (const auto& c : cases) {
        // Taken before the login, so the records of earlier rows stay out of the count below.
        const std::size_t before = server_->ApiRequests().size();
        Got<LoginResultPtr> got;
        ProviderAuthorize(c.info).RequestLogin(*c.option(), got.Callable());
        Wait(got);
        ASSERT_FALSE(got.failed) << c.path << ": " << got.message;
        ASSERT_TRUE(got.result && got.result->Token()) << c.path;
        // The category is read from the token the backend issued, so it shows which provider the
        // backend took the login for.
        EXPECT_EQ(got.result->Token()->Category(), c.category) << c.path;
        const auto sent = AccountRequests(before);
        // Exactly one account request: a login needs no second call to fetch or refresh the token.
        ASSERT_EQ(sent.size(), 1u) << c.path;
        EXPECT_EQ(sent[0].path, c.path);
        // The readable parts prove that the body was recorded with its fields. Without them an
        // empty record would pass the search for secrets.
        for (const auto& part : c.readable)
            EXPECT_NE(sent[0].body.find(part), std::string::npos) << sent[0].body;
        for (const auto& secret : c.secrets)
            EXPECT_EQ(sent[0].body.find(secret), std::string::npos) << sent[0].body;
    }
    // The same provider identity is the same account.
    Got<LoginResultPtr> again;
    // "tw-7" was signed in by the Twitter row above, so this login must find that account. The
    // nickname is left out, which shows that the userId alone decides.
    ProviderAuthorize(platform::Json{{"userId", "tw-7"}}).RequestLogin(OptionTwitterLogin(), again.Callable());
    Wait(again);
    ASSERT_TRUE(again.result);
    EXPECT_FALSE(again.result->NewUser);
}

// Refusals are made on the client side. The messages say that the login method is not supported
// yet, that the authorization data lacks a named field, or that the bind method is not supported.
TEST_F(ProviderAuthorizeTest, RefusedOptionsAndMissingKeysSendNothing) {
    struct Case {
        std::function<LoginOptionsPtr()> option;
        platform::Json info;
        std::string message;
    };
    // A field of the wrong type counts as missing, as with the number 5 for mac_key, and null
    // instead of an object lacks its fields in the same way.
    const std::vector<Case> cases = {
        {[] { return std::make_shared<OptionAutoGuestLogin>(); }, {{"guest_id", "g"}},
         "暂不支持的登录方式"},
        {[] { return std::make_shared<OptionEmailLogin>(); }, {}, "暂不支持的登录方式"},
        {[] { return std::make_shared<OptionPhoneLogin>(); }, {}, "暂不支持的登录方式"},
        {[] { return std::make_shared<OptionPasswordLogin>(); }, {}, "暂不支持的登录方式"},
        {[] { return std::make_shared<OptionGoogleLogin>(); }, {{"email", "a@b.example"}},
         "授权数据缺少字段：idToken"},
        {[] { return std::make_shared<OptionTapTapLogin>(); }, {{"kid", "k"}, {"mac_key", 5}},
         "授权数据缺少字段：mac_key"},
        {[] { return std::make_shared<OptionGuestLogin>(); }, nullptr, "授权数据缺少字段：guest_id"},
    };
    const std::size_t before = server_->ApiRequests().size();
    for (const auto& c : cases) {
        Got<LoginResultPtr> got;
        ProviderAuthorize(c.info).RequestLogin(*c.option(), got.Callable());
        // There is no Wait() before this line: a refusal has to reach the callable before
        // RequestLogin returns.
        EXPECT_EQ(got.answers, 1) << "at once: " << c.message;
        EXPECT_EQ(got.code, -1);
        EXPECT_EQ(got.message, c.message);
    }
    Got<InnerTokenPtr> bind;
    // The carrier login is accepted as a login but not as a bind. SignInGuest runs while the
    // arguments are built, so it leaves one login at the backend.
    ProviderAuthorize(platform::Json{{"token", "t"}})
        .RequestBind(AccountProviders::MoblieCarrier, SignInGuest("g-2"), bind.Callable());
    EXPECT_EQ(bind.answers, 1);
    EXPECT_EQ(bind.code, -1);
    EXPECT_EQ(bind.message, "不支持的绑定方式");
    const auto sent = AccountRequests(before);
    // Seven refused logins and one refused bind added nothing; the single record is the sign-in
    // from the argument above.
    ASSERT_EQ(sent.size(), 1u) << "only the guest login";
    EXPECT_EQ(sent[0].path, "/v2/account/login_by_guest");
}

// Binding a provider to a guest takes two requests, the bind and then a refresh. The refresh names
// the provider's category, so the token moves from 5 (guest) to 7 (WeChat) while its subject stays
// the same.
TEST_F(ProviderAuthorizeTest, ABindToAGuestRefreshesWithTheBoundProvidersCategory) {
    for (const bool withNick : {false, true}) {
        const auto guest = SignInGuest(withNick ? "g-nick" : "g-plain");
        ASSERT_TRUE(guest);
        ASSERT_EQ(guest->Category(), 5);
        // Each round has its own guest id and its own code, so the second bind does not run into
        // the identity bound in the first.
        platform::Json info{{"code", withNick ? "wx-a" : "wx-b"}};
        if (withNick)
            info["nickName"] = "Wei";
        const std::size_t before = server_->ApiRequests().size();
        Got<InnerTokenPtr> got;
        ProviderAuthorize(info).RequestBind(AccountProviders::WeChat, guest, got.Callable());
        Wait(got);
        ASSERT_FALSE(got.failed) << got.message;
        ASSERT_TRUE(got.result);
        EXPECT_EQ(got.result->Category(), 7);
        EXPECT_EQ(got.result->Sub(), guest->Sub()) << "the same account";
        const auto sent = AccountRequests(before);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].path, "/v2/account/bind_wechat");
        EXPECT_EQ(sent[1].path, "/v1/account/refresh_token");
        EXPECT_NE(sent[1].body.find(R"("login_category":7)"), std::string::npos) << sent[1].body;
        // The nickname goes along with the refresh as oauth_name, and the field is left out
        // altogether when there is none.
        EXPECT_EQ(sent[1].body.find("oauth_name") != std::string::npos, withNick) << sent[1].body;
        EXPECT_EQ(sent[1].Header("app_id"), "");
        // A WeChat login now reaches the guest's account.
        Got<LoginResultPtr> login;
        // Logging in with the same code shows that the backend stored the bind, not just that it
        // answered with success.
        ProviderAuthorize(info).RequestLogin(OptionWeChatLogin(), login.Callable());
        Wait(login);
        ASSERT_TRUE(login.result && login.result->Token());
        EXPECT_EQ(login.result->Token()->Sub(), guest->Sub());
    }
}

TEST_F(ProviderAuthorizeTest, AnAccountOfPhoneOrEmailKeepsItsTokenAfterABind) {
    // 9 goes with a phone number and 6 with an email address. Unlike a guest, such an account
    // already has a login of its own, so a bind does not change its category.
    for (const int category : {9, 6}) {
        devserver::DevAccount phone;
        phone.account = category == 9 ? "13800000000" : "p@example.test";
        phone.loginCategory = category;
        // The account and its tokens are made directly at the backend, so no login request shows
        // up among the records.
        const std::string user = server_->Accounts().AddAccount(phone);
        const auto pair = server_->Accounts().IssueTokens(user);
        const auto token =
            std::make_shared<InnerToken>(pair.accessToken, pair.refreshToken, pair.expiresIn);
        account_->token = token;
        const std::size_t before = server_->ApiRequests().size();
        Got<InnerTokenPtr> got;
        ProviderAuthorize(platform::Json{{"userId", "tw-" + std::to_string(category)}})
            .RequestBind(AccountProviders::Twitter, token, got.Callable());
        Wait(got);
        ASSERT_FALSE(got.failed) << got.message;
        // Compares shared pointers: the callable gets back the very object that was passed in.
        EXPECT_EQ(got.result, token) << "the same token";
        const auto sent = AccountRequests(before);
        ASSERT_EQ(sent.size(), 1u) << "no refresh";
        EXPECT_EQ(sent[0].path, "/v2/account/bind_twitter");
    }
}

TEST_F(ProviderAuthorizeTest, FailuresOfABindAreAccountErrorsAndANullCallableIsAllowed) {
    const auto guest = SignInGuest("g-3");
    // The session's token is broken while the guest passed to the bind is a good one. The 401
    // shows that the request is authorized by the session and not by that argument.
    account_->token = std::make_shared<InnerToken>("not-a-token", "r", 10);
    Got<InnerTokenPtr> got;
    ProviderAuthorize(platform::Json{{"code", "wx-c"}}).RequestBind(AccountProviders::WeChat, guest, got.Callable());
    Wait(got);
    EXPECT_TRUE(got.failed);
    EXPECT_EQ(got.code, 401) << got.message;

    // The good token has to be back before the next calls, or the bind would stop at 401 and never
    // reach its refresh.
    account_->token = guest;
    const std::size_t before = server_->ApiRequests().size();
    ProviderAuthorize(platform::Json{{"code", "wx-d"}})
        .RequestBind(AccountProviders::WeChat, guest, Core::ResultCallable<InnerTokenPtr>());
    ProviderAuthorize(platform::Json{{"userId", "tw-null"}})
        .RequestLogin(OptionTwitterLogin(), Core::ResultCallable<LoginResultPtr>());
    // Three records are due: the guest's bind, the refresh that follows it, and the Twitter login.
    // With null callables the backend's list is the one place to see progress.
    ASSERT_TRUE(P().RunUntil([&] { return AccountRequests(before).size() == 3; }, 10000, 2));
    // The backend records a request before its answer is handled here. These extra frames give the
    // answers time to reach the null callables, where a missing check would crash.
    P().RunFrames(5, 16);
}

}  // namespace
