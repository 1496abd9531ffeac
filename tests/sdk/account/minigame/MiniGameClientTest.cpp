// The mini-game account client registered in place of the account module,
// against a loopback gateway (real clock, the Linux HTTP service): the
// platform login, the limit check's statuses, the 401 restart, the
// cooling-off revoke object, the token refresh and the sealed token.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "sdk/account/minigame/CoreBridgeImpl.h"
#include "sdk/account/minigame/MiniGameLogger.h"
#include "sdk/account/minigame/ZeltoMiniGameSdk.h"
#include "sdk/core/ServiceApiAddresses.h"
#include "sdk/core/ZeltoSdk.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/sdk/SdkFixture.h"

namespace {

using namespace Quorvel::Sdk::MiniGame;
namespace Core = Quorvel::Sdk::Core;
using testsupport::LoopbackServer;
using testsupport::ScriptedResponse;

// Fixed values that the tests search for in headers, storage and logs, so a leaked token shows up
// as a plain text match.
constexpr const char* kPlatformToken = "eyJhbGciOiJIUzI1NiJ9.cGxhdGZvcm0.c2ln";
constexpr const char* kRefreshToken = "refresh-secret-1";

ScriptedResponse Reply(int status, std::string body) {
    ScriptedResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

// The body carries full user data whatever the code is. A refusal that leaves no profile therefore
// does so because of the code, not because data was lacking.
std::string Limit(int code, const std::string& message = "") {
    return platform::Json{{"ret_code", code},     {"ret_message", message}, {"oauth_access_token", "game-token"},
                          {"expires_in", 7200},   {"union_id", "un-1"},    {"open_id", "op-1"},
                          {"user_id", "mg-user"}, {"display_name", "Mia"}}
        .dump();
}

// A platform that is ready and answers its logins with the server's token.
class FakePlatform final : public IMiniGamePlatform {
public:
    bool Initialize() override { return true; }
    void Login(Core::ResultCallable<InnerAccessTokenPtr> callable) override {
        // Tells a full platform login from a quick login, which reuses the stored token and leaves
        // this count alone.
        ++logins;
        auto token = std::make_shared<InnerAccessToken>();
        token->TokenValue = kPlatformToken;
        token->RefreshToken = kRefreshToken;
        token->ExpiresIn = 7200;
        // Answers before Login returns, so the client must cope with a callable that runs inside
        // its own call.
        Core::AnswerSuccess(callable, InnerAccessTokenPtr(token));
    }
    int logins = 0;
};

// What the game's callable heard.
struct Heard {
    // The counters add up over all logins that use this object, while the values below keep only
    // the latest answer.
    int successes = 0;
    int failures = 0;
    int freezes = 0;
    std::string userId;
    std::string token;
    AccountErrorPtr error;
    RevokeFreezeTimeHelperPtr helper;
    int Answers() const { return successes + failures + freezes; }

    // The actions capture this, so the object must stay in place and outlive every login it was
    // given to.
    LoginCallable Callable() {
        LoginCallable c;
        c.OnLoginSuccessAction = [this](AccessTokenPtr t, UserProfilePtr p) {
            ++successes;
            token = t ? t->Value : "";
            userId = p ? p->UID : "";
        };
        c.OnLoginFailAction = [this](AccountErrorPtr e) {
            ++failures;
            error = std::move(e);
        };
        c.OnFreezeTimeAction = [this](RevokeFreezeTimeHelperPtr h) {
            ++freezes;
            helper = std::move(h);
        };
        return c;
    }
};

class MiniGameClientTest : public testsupport::RealClockSdkFixture {
protected:
    void SetUp() override {
        RealClockSdkFixture::SetUp();
        // Set before any test starts the SDK, so that its request for the init info finds an
        // answer on the loopback server.
        server_.Route("GET", "/v2/app/init_info", Reply(200, R"({"app_auth_item":[],"app_pay_item":[]})"));
        Core::ServiceApiSettings::SetDevelopLocal(server_.BaseUrl(), server_.BaseUrl());
        // Logging is switched on because many tests count the client's lines.
        Logger::SetEnable(true);
    }
    // The client registered as the account service, the SDK started.
    void Start(std::shared_ptr<IMiniGamePlatform> platform) {
        // The platform is in place before the SDK starts; a null one stands for an unsupported
        // environment and is reported during this call. The client must also be registered before
        // Start.
        CoreBridgeImpl::SetPlatform(std::move(platform));
        // The id "mini-7" comes back later as client_id in the refresh request.
        auto config = std::make_shared<Core::ZeltoConfiguration>("mini-7", Core::ServiceTarget::Mainland);
        config->Environment = Core::ServiceEnvironment::DevelopLocal;
        Core::RegisterCoreModules();
        Core::ModuleRegister::Service().Register(ZeltoMiniGameSdk::Account());
        Core::ZeltoInitializer::Start(config);
    }
    // Logs in and runs frames until the callable heard something.
    void LoginAndWait(Heard& heard) {
        // Remembering the earlier count lets one object serve several logins: the wait ends only
        // on a new answer, not on one left from before.
        const int before = heard.Answers();
        ZeltoMiniGameSdk::Login(heard.Callable());
        EXPECT_TRUE(P().RunUntil([&] { return heard.Answers() > before; }, 10000, 2));
    }
    // Looks the storage up in the module registry, so it works only after Start.
    std::shared_ptr<Core::IRegisterDataStorage> Storage() const {
        return Core::ModuleRegister::Service().Get<Core::IRegisterDataStorage>(Core::ServiceIdentifier::DataStorage);
    }
    std::optional<std::string> Stored() const { return Storage()->GetText(InnerAccount::InnerTokenStorageKey); }
    // One flag per limit check in order of arrival: false for a token fresh from the platform,
    // true for a reused one.
    std::vector<bool> QuickFlags() const {
        std::vector<bool> flags;
        for (const auto& r : server_.RequestsTo("/v1/native/verify_limits"))
            flags.push_back(platform::Json::parse(r.body)["quick_login"].get<bool>());
        return flags;
    }
    std::vector<std::string> Lines() const { return TaggedLines("[ ZeltoMiniGameSdk ]"); }
    int CountLines(const std::string& part) const {
        int n = 0;
        // Adds 1 for each line that contains the part, however often it occurs in that line.
        for (const auto& line : Lines()) n += line.find(part) != std::string::npos;
        return n;
    }
    void ExpectNoTokenInLogs() const {
        // Covers all captured logs, including those of the core and the transport, not just the
        // mini-game client's tagged lines.
        for (const auto& text : logs_->Texts()) {
            EXPECT_EQ(text.find(kPlatformToken), std::string::npos) << text;
            EXPECT_EQ(text.find(kRefreshToken), std::string::npos) << text;
        }
    }

    LoopbackServer server_;
    // Shared with the client, so the test can still read the login count after handing the
    // platform over.
    std::shared_ptr<FakePlatform> platform_ = std::make_shared<FakePlatform>();
};

TEST_F(MiniGameClientTest, LoginBeforeTheSetUpThrows) {
    Heard heard;
    try {
        // Without Start the core modules are missing. The error is thrown at the caller, and the
        // callable hears nothing at all.
        ZeltoMiniGameSdk::Login(heard.Callable());
        FAIL() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "[ZeltoMiniGameSdk] 未初始化核心包模块");
    }
    EXPECT_EQ(heard.Answers(), 0);
}

TEST_F(MiniGameClientTest, APlatformLoginThenAQuickLoginWithTheSealedToken) {
    // Code 1 is the status that lets the login through.
    server_.Route("POST", "/v1/native/verify_limits", Reply(200, Limit(1)));
    Start(platform_);
    int logins = 0;
    // The login event is separate from the callable and must be raised as well, once for this
    // login.
    auto subscription = ZeltoMiniGameSdk::Account()->OnLoginEvent().Add([&] { ++logins; });
    Heard heard;
    LoginAndWait(heard);
    EXPECT_EQ(heard.successes, 1);
    EXPECT_EQ(heard.token, "game-token");
    EXPECT_EQ(heard.userId, "mg-user");
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(platform_->logins, 1);
    const auto request = server_.RequestsTo("/v1/native/verify_limits").at(0);
    // Two tokens are in play: the platform's token authorises the limit check, while the game
    // receives the "game-token" from the reply.
    EXPECT_EQ(request.Header("Authorization"), std::string("Bearer ") + kPlatformToken);
    ASSERT_TRUE(ZeltoMiniGameSdk::Account()->Profile());
    EXPECT_EQ(ZeltoMiniGameSdk::Account()->Profile()->UserID(), "mg-user");
    EXPECT_TRUE(ZeltoMiniGameSdk::Account()->ExtraData()->empty());

    // The stored token is sealed; a second login reuses it as a quick login.
    ASSERT_TRUE(Stored());
    // The prefix marks sealed text; the next check makes sure that the token is not readable next
    // to it.
    EXPECT_NE(Stored()->find("QVENC1:"), std::string::npos);
    EXPECT_EQ(Stored()->find(kPlatformToken), std::string::npos);
    LoginAndWait(heard);
    EXPECT_EQ(heard.successes, 2);
    // Still 1: the second login skipped the platform and went straight to the limit check with the
    // stored token.
    EXPECT_EQ(platform_->logins, 1);
    EXPECT_EQ(QuickFlags(), (std::vector<bool>{false, true}));

    // A module set up anew reads the sealed token.
    InnerAccount next;
    next.Setup();
    ASSERT_TRUE(next.InnerToken());
    EXPECT_EQ(next.InnerToken()->Value(), kPlatformToken);
    EXPECT_EQ(next.InnerToken()->RefreshValue(), kRefreshToken);
    ExpectNoTokenInLogs();
}

TEST_F(MiniGameClientTest, APlainStoredTokenIsReadAndSealedAgain) {
    Start(platform_);
    const std::string plain = platform::Json{{"is_register", false}, {"access_token", kPlatformToken},
                                             {"refresh_token", kRefreshToken}, {"expires_in", 7200}}
                                  .dump();
    // Written after Start because the storage comes from the registry. The next Setup must accept
    // the unsealed JSON and replace it with a sealed copy under the same key.
    Storage()->SetText(InnerAccount::InnerTokenStorageKey, plain);
    InnerAccount account;
    account.Setup();
    ASSERT_TRUE(account.InnerToken());
    EXPECT_EQ(account.InnerToken()->Value(), kPlatformToken);
    ASSERT_TRUE(Stored());
    EXPECT_NE(Stored()->find("QVENC1:"), std::string::npos);
    EXPECT_EQ(Stored()->find(kPlatformToken), std::string::npos);
}

// Pairs a status with the log line it must cause.
struct RefusedCase {
    int code;
    const char* line;
};

class RefusedStatusTest : public MiniGameClientTest, public ::testing::WithParamInterface<RefusedCase> {};

// The server's code and message reach the game unchanged, and a refused login leaves no profile
// behind.
TEST_P(RefusedStatusTest, ARefusedStatusFailsWithTheServersOwnCode) {
    server_.Route("POST", "/v1/native/verify_limits", Reply(200, Limit(GetParam().code, "refused")));
    Start(platform_);
    Heard heard;
    LoginAndWait(heard);
    // An assertion, because the error pointer read next is set only by a failure.
    ASSERT_EQ(heard.failures, 1);
    EXPECT_EQ(heard.error->Code(), GetParam().code);
    EXPECT_EQ(heard.error->Message(), "refused");
    EXPECT_EQ(CountLines(GetParam().line), 1);
    EXPECT_FALSE(ZeltoMiniGameSdk::Account()->Profile());
}

// Codes 2005 and 2007 have lines of their own; 2006, 3000 and 0 share the general one, so 0 does
// not mean success here. The codes also name the tests, such as Code2005, and must stay distinct.
INSTANTIATE_TEST_SUITE_P(Statuses, RefusedStatusTest,
                         ::testing::Values(RefusedCase{2005, "账号登录失败，当前 IP 被限制登录"},
                                           RefusedCase{2007, "账号登录失败，该账号已被封停"},
                                           RefusedCase{2006, "账号登录失败，账号被限制登录"},
                                           RefusedCase{3000, "账号登录失败，账号被限制登录"},
                                           RefusedCase{0, "账号登录失败，账号被限制登录"}),
                         [](const auto& info) { return "Code" + std::to_string(info.param.code); });

TEST_F(MiniGameClientTest, A401RestartsThePlatformLoginOncePerLogin) {
    // The limit check and the transport's refresh are both refused.
    server_.Route("POST", "/v1/native/verify_limits", Reply(401, R"({"code":401,"message":"expired"})"));
    // The refresh has to fail too; otherwise the transport could repair the 401 before the client
    // ever had to restart the login.
    server_.Route("POST", "/v1/account/refresh_token", Reply(401, R"({"code":401,"message":"expired"})"));
    Start(platform_);
    Heard heard;
    LoginAndWait(heard);
    // Extra frames give a wrong second answer or a third platform login the time to show up.
    P().RunFrames(5);
    EXPECT_EQ(heard.Answers(), 1) << "answered once";
    ASSERT_EQ(heard.failures, 1);
    EXPECT_EQ(heard.error->Code(), 401);
    EXPECT_EQ(platform_->logins, 2) << "one restart";
    // The line is written for both 401 answers, though only the first leads to a new platform
    // login. The second one ends the login with the error, which stops an endless loop.
    EXPECT_EQ(CountLines("内部授权令牌已过期，尝试重新登录完整流程"), 2);
    EXPECT_FALSE(Stored()) << "the refused token is forgotten";
    EXPECT_FALSE(ZeltoMiniGameSdk::Account()->InnerToken());
    // The refresh request is "post" with the app id and the refresh token.
    const auto refresh = server_.RequestsTo("/v1/account/refresh_token").at(0);
    EXPECT_EQ(refresh.method, "POST");
    const auto body = platform::Json::parse(refresh.body);
    // The refresh sends the configured app id under the name client_id.
    EXPECT_EQ(body["client_id"], "mini-7");
    EXPECT_EQ(body["grant_type"], "refresh_token");
    EXPECT_EQ(body["refresh_token"], kRefreshToken);
    ExpectNoTokenInLogs();
}

TEST_F(MiniGameClientTest, TheCoolingOffRevokeObject) {
    // Replies are used up in order: the first limit check reports the cooling-off status 2008 and
    // the one after the revoke lets the login through. The second recall_delete reply, a 400,
    // would be used only if a spent object still sent a request.
    server_.RouteSequence("POST", "/v1/native/verify_limits",
                          {Reply(200, Limit(2008, "冷静期中")), Reply(200, Limit(1))});
    server_.RouteSequence("POST", "/v1/native/recall_delete",
                          {Reply(200, "{}"), Reply(400, R"({"code":30009,"message":"no"})")});
    Start(platform_);
    Heard heard;
    LoginAndWait(heard);
    ASSERT_EQ(heard.freezes, 1);
    EXPECT_EQ(heard.Answers(), 1) << "the login waits for the game";
    auto helper = heard.helper;
    EXPECT_EQ(helper->Message(), "冷静期中");
    EXPECT_EQ(CountLines("该账号处在注销冷静期, 转交外部处理"), 1);

    // Revoke: the limit check runs again and answers the login's callable.
    helper->RevokeFreezeTime();
    ASSERT_TRUE(P().RunUntil([&] { return heard.successes == 1; }, 10000, 2));
    EXPECT_EQ(server_.RequestsTo("/v1/native/recall_delete").size(), 1u);
    // The revoke is authorised with the platform's token, like the limit check.
    EXPECT_EQ(server_.RequestsTo("/v1/native/recall_delete")[0].Header("Authorization"),
              std::string("Bearer ") + kPlatformToken);
    EXPECT_FALSE(helper->Callable()) << "spent";

    // A spent object sends nothing.
    helper->RevokeFreezeTime();
    Heard other;
    helper->RevokeFreezeTimeWithCallable(other.Callable());
    P().RunFrames(5);
    EXPECT_EQ(server_.RequestsTo("/v1/native/recall_delete").size(), 1u);
    EXPECT_EQ(CountLines("当前 RevokeFreezeTimeHelper 已失效"), 2);
    ASSERT_EQ(other.failures, 1);
    EXPECT_EQ(other.error->Code(), -1);
    // One freeze and one success; the calls on the spent object added nothing.
    EXPECT_EQ(heard.Answers(), 2);
}

TEST_F(MiniGameClientTest, ARevokeThatFailsAnswersTheLoginAndAnotherCallableKeepsTheObject) {
    // Every limit check reports the cooling-off status here, so even a successful revoke leads to
    // another freeze.
    server_.Route("POST", "/v1/native/verify_limits", Reply(200, Limit(2008, "冷静期中")));
    server_.RouteSequence("POST", "/v1/native/recall_delete",
                          {Reply(400, R"({"code":30009,"message":"no"})"), Reply(200, "{}")});
    Start(platform_);
    Heard heard;
    LoginAndWait(heard);
    ASSERT_TRUE(heard.helper);
    auto helper = heard.helper;

    // With another callable: the object is not spent.
    Heard other;
    // The answer goes to the callable passed in, and the login's own callable stays in the object,
    // so the revoke can be tried again.
    helper->RevokeFreezeTimeWithCallable(other.Callable());
    ASSERT_TRUE(P().RunUntil([&] { return other.Answers() == 1; }, 10000, 2));
    ASSERT_EQ(other.failures, 1);
    EXPECT_EQ(other.error->Code(), 30009);
    EXPECT_EQ(CountLines("撤销冷静期行为失败 - 30009 | no"), 1);
    ASSERT_TRUE(helper->Callable());

    helper->RevokeFreezeTimeWithCallable(other.Callable());
    // Two answers in total: the failure from the first attempt and the freeze from the limit check
    // that follows the successful second one.
    ASSERT_TRUE(P().RunUntil([&] { return other.Answers() == 2; }, 10000, 2));
    EXPECT_EQ(other.freezes, 1) << "the limit check answered the given callable";
    EXPECT_EQ(heard.Answers(), 1);
    // Dispose drops the login's callable, which leaves the object spent without a revoke.
    helper->Dispose();
    EXPECT_FALSE(helper->Callable());
}

TEST_F(MiniGameClientTest, RefreshWithAndWithoutAToken) {
    server_.Route("POST", "/v1/native/verify_limits", Reply(200, Limit(1)));
    server_.Route("POST", "/v1/account/refresh_token",
                  Reply(200, platform::Json{{"is_register", false}, {"access_token", "eyJ.bmV3.c2ln"},
                                            {"refresh_token", "refresh-secret-2"}, {"expires_in", 7200}}
                                 .dump()));
    Start(platform_);
    auto account = ZeltoMiniGameSdk::Account();
    int code = 0;
    account->RefreshInnerToken(Core::ResultCallable<>(nullptr, [&](const Core::ServiceError& e) { code = e.Code(); }));
    // Checked without running a frame: with no token the failure comes before the call returns,
    // and no request is sent.
    EXPECT_EQ(code, 401) << "at once, without a token";
    EXPECT_TRUE(server_.RequestsTo("/v1/account/refresh_token").empty());

    Heard heard;
    LoginAndWait(heard);
    int logins = 0;
    // Subscribed after the login, so the single event counted below belongs to the refresh.
    auto subscription = account->OnLoginEvent().Add([&] { ++logins; });
    bool refreshed = false;
    account->RefreshInnerToken(Core::ResultCallable<>([&] { refreshed = true; }));
    ASSERT_TRUE(P().RunUntil([&] { return refreshed; }, 10000, 2));
    EXPECT_EQ(account->InnerToken()->Value(), "eyJ.bmV3.c2ln");
    EXPECT_EQ(logins, 1);
    InnerAccount next;
    next.Setup();
    // Read through a new object, which shows that the refreshed pair was stored and not merely
    // kept in memory.
    EXPECT_EQ(next.InnerToken()->RefreshValue(), "refresh-secret-2") << "stored";
}

TEST_F(MiniGameClientTest, LogoutWithoutATokenStillDeletesTheKeyAndRaisesTheEvent) {
    Start(platform_);
    // Put there after Start and without a login, so the client holds no token in memory. Logout
    // must not depend on one: it deletes the key whatever it contains and still raises the event.
    Storage()->SetText(InnerAccount::InnerTokenStorageKey, "\"QVENC1:junk\"");
    int logouts = 0;
    auto subscription = ZeltoMiniGameSdk::Account()->OnLogoutEvent().Add([&] { ++logouts; });
    ZeltoMiniGameSdk::Logout();
    EXPECT_EQ(logouts, 1);
    EXPECT_FALSE(Stored());
}

TEST_F(MiniGameClientTest, WithoutAPlatformTheLoginFailsAtOnce) {
    Start(nullptr);
    // The missing platform is logged once while the SDK starts, before any login is tried.
    EXPECT_EQ(CountLines("当前平台不支持小游戏 SDK 功能"), 1);
    Heard heard;
    // Calls Login directly and runs no frames, because the failure must arrive before the call
    // returns and without a limit check.
    ZeltoMiniGameSdk::Login(heard.Callable());
    ASSERT_EQ(heard.failures, 1);
    EXPECT_EQ(heard.error->Code(), -1);
    EXPECT_EQ(heard.error->Message(), "当前环境不支持小游戏平台登录");
    EXPECT_TRUE(server_.RequestsTo("/v1/native/verify_limits").empty());
}

}  // namespace
