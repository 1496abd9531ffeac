// The web user centre over recording Android-side classes (the account
// wrapper and the notify manager), with the account module on the fake
// HTTP service: the opening, the page's address and configuration, the
// session token for the page, each operation's notify-manager answer and
// the observer's events.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/android/AndroidObject.h"
#include "sdk/account/ProviderAuthorize.h"
#include "sdk/account/ZeltoAccount.h"
#include "sdk/account/usercenter/AndroidUserCenterHandlerImpl.h"
#include "sdk/account/usercenter/UserCenterBridge.h"
#include "sdk/account/usercenter/UserCenterSettings.h"
#include "sdk/account/usercenter/ZeltoUserCenter.h"
#include "tests/support/sdk/AccountFlowFixture.h"
#include "tests/support/sdk/RecordingAndroidSide.h"

namespace {

using namespace Quorvel::Sdk::UserCenter;
namespace Account = Quorvel::Sdk::Account;
namespace Core = Quorvel::Sdk::Core;
using platform::android::AndroidValue;
using Core::ServiceEnvironment;
using Core::ServiceTarget;

// Taken from the handler, so the class registered in SetUp, the filter in Notified() and the
// failure injected later all use the name the handler itself declares.
constexpr const char* kNotify = AndroidUserCenterHandlerImpl::kNotifyManagerClass;

// The tests play the page's part: they take the proxy the wrapper received, call its methods
// through Call(), and read the effects from Notified(), `events` and the tagged log lines.
class UserCenterTest : public testsupport::AccountFlowFixture {
protected:
    void SetUp() override {
        AccountFlowFixture::SetUp();
        android_.Register(AndroidBridge::kWrapperClass);
        android_.Register(kNotify);
        // Positional: DevelopLocal, internal test, mainland, overseas. The settings are static and
        // two tests change them, so each set-up writes all four again.
        UserCenterSettings::Set({"http://127.0.0.1:9", "https://uc-internal.test", "https://uc-mainland.test",
                                 "https://uc-overseas.test"});
        // Many checks count the user centre's log lines, so its debug log is on before a test
        // starts.
        ZeltoUserCenter::SetDebugLog(true);
    }
    // An observer that writes its events into `events`.
    UserCenterObserverPtr Observer(const std::string& name) {
        // The callbacks capture the fixture by pointer and must not run after it is gone; `name`
        // is copied, so several observers can write into one list and still be told apart.
        auto o = std::make_shared<UserCenterObserver>();
        o->OnOpenAction = [this, name] { events.push_back(name + " open"); };
        o->OnClosedAction = [this, name] { events.push_back(name + " closed"); };
        // A null profile leaves the id empty, so the event reads "identity " and the comparison
        // fails instead of the test crashing.
        o->OnIdentityChangedAction = [this, name](UserCenterObserver::ProfileView p) {
            events.push_back(name + " identity " + (p ? p->ID : ""));
        };
        o->OnLogoutAction = [this, name] { events.push_back(name + " logout"); };
        o->OnDeregisterAction = [this, name] { events.push_back(name + " deregister"); };
        o->OnSwitchOtherAccountAction = [this, name] { events.push_back(name + " switch-other"); };
        // Profile and token show up separately: "game switched u-2 token" needs both, and a
        // missing token drops only the last word.
        o->OnAccountSwitchedAction = [this, name](Account::AccessTokenPtr t, UserCenterObserver::ProfileView p) {
            events.push_back(name + " switched " + (p ? p->ID : "") + (t ? " token" : ""));
        };
        return o;
    }
    // `category` is the login category handed to SignIn: 9 appears as "phone" and 7 as "wechat" in
    // the web configuration, while the tests pair 5 with guest = true.
    struct User {
        const char* id;
        int category;
        bool guest = false;
    };
    // The SDK on the mainland, each of `users` signed in in turn (the last
    // stays), then the page opened: its proxy, null after a failure.
    std::shared_ptr<platform::android::AndroidProxy> SignInAndOpen(std::initializer_list<User> users) {
        // Googletest's fatal assertions need a function returning void, so a failed sign-in is
        // reported by a null proxy and each caller stops at ASSERT_TRUE(proxy) before
        // dereferencing it.
        StartSdk(ServiceTarget::Mainland, kGuestAndPhoneConfig);
        for (const User& user : users)
            if (!SignIn(user.id, user.category, user.guest))
                return nullptr;
        return Open();
    }
    // Opens the page; the proxy the wrapper received.
    std::shared_ptr<platform::android::AndroidProxy> Open(const std::string& observer = "game") {
        ZeltoUserCenter::OpenUserCenter(Observer(observer));
        const auto calls = android_.CallsOf("OpenUserCenter");
        if (calls.empty()) {
            // ADD_FAILURE marks the test failed without leaving the function, which still has to
            // return a value.
            ADD_FAILURE() << "the wrapper was not asked to open the page";
            return nullptr;
        }
        return calls.back().args.at(0).As<std::shared_ptr<platform::android::AndroidProxy>>();
    }
    // Page arguments are passed as strings. For the operations that answer through the notify
    // manager the first one is the callback id; getters such as GetUrl take none.
    static AndroidValue Call(platform::android::AndroidProxy& proxy, const std::string& method,
                             std::vector<std::string> args = {}) {
        platform::android::AndroidArgs values;
        for (auto& a : args) values.emplace_back(std::move(a));
        return platform::android::InvokeChecked(proxy, method, values);
    }
    // The notify manager's answers: "onSuccess <id> <data>", "onFailure <id> <code> <message>".
    std::vector<std::string> Notified() const {
        std::vector<std::string> out;
        for (const auto& c : android_.Calls()) {
            // Calls to the wrapper and the manager's own construction are left out, so a test can
            // compare the whole list of answers exactly.
            if (c.className != kNotify || c.method == "<init>")
                continue;
            std::string line = c.method;
            // The error code is an Int and the rest is read as strings: onFailure with "cb-9",
            // -100 and "x" becomes "onFailure cb-9 -100 x".
            for (const auto& a : c.args)
                line += " " + (a.Kind() == platform::android::AndroidValueKind::Int ? std::to_string(a.As<int>())
                                                                                    : a.As<std::string>());
            out.push_back(line);
        }
        return out;
    }
    std::vector<std::string> Lines() const { return TaggedLines("[ ZeltoUserCenter ]"); }
    int CountLines(const std::string& part) const {
        int n = 0;
        // The comparison adds 0 or 1, so a line counts once however often it contains `part`.
        for (const auto& line : Lines()) n += line.find(part) != std::string::npos;
        return n;
    }
    // Posts a page notification without a payload. The key must match the string the user centre
    // listens for, or no observer event follows.
    static void PostPage(const char* key) { Core::NotificationCenter::Default().Post(key); }

    testsupport::RecordingAndroidSide android_;
    // Shared by all observers of a test, in order of arrival; the name in front tells which
    // opening's observer was called.
    std::vector<std::string> events;
};

// The SDK is not started at either of the first two openings, so the counts also fix the order of
// the checks: a null observer is reported alone, without the line about the missing set-up.
TEST_F(UserCenterTest, OpeningNeedsAnObserverAndTheSetUp) {
    ZeltoUserCenter::OpenUserCenter(nullptr);
    EXPECT_EQ(CountLines("UserCenterObserver is null"), 1);
    ZeltoUserCenter::OpenUserCenter(Observer("early"));
    EXPECT_EQ(CountLines("SDK 尚未初始化完成，请检查"), 1);
    EXPECT_TRUE(android_.CallsOf("OpenUserCenter").empty());

    StartSdk(ServiceTarget::Mainland, kGuestAndPhoneConfig);
    const auto first = Open("first");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->InterfaceName(), "com.quorvel.sdk.core.interfaces.IEngineUserCenter");
    const auto second = Open("second");
    EXPECT_EQ(second, first) << "one proxy for the process";
    PostPage("kUserCenterOpenMessage");
    PostPage("kUserCenterCloseMessage");
    EXPECT_EQ(events, (std::vector<std::string>{"second open", "second closed"})) << "the last opening's observer";
    // Two openings and one post give one line, so opening again must not add a second subscription
    // to the page's notifications.
    EXPECT_EQ(CountLines("个人中心页面即将打开"), 1);
    EXPECT_EQ(CountLines("个人中心页面已经关闭"), 1);

    // The wrapper now throws. The opening has to catch that and write one line; only its beginning
    // is compared, since the exception's text follows it.
    android_.Fail(AndroidBridge::kWrapperClass, "OpenUserCenter", "no web view");
    ZeltoUserCenter::OpenUserCenter(Observer("third"));
    EXPECT_EQ(CountLines("Android 端个人中心处理模块异常，请检查: "), 1);
}

struct UrlCase {
    ServiceTarget target;
    ServiceEnvironment environment;
    // The expected address up to, but not including, "&language="; the test checks the rest
    // separately.
    const char* url;
    bool token;
    const char* internalHost = nullptr;  // replaces the internal-test host
};

// WithParamInterface instead of TestWithParam, because UserCenterTest already derives from
// ::testing::Test and a second base of that type would be ambiguous.
class UserCenterUrlTest : public UserCenterTest, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(UserCenterUrlTest, TheAddressAndWhetherThePageGetsTheToken) {
    const UrlCase& c = GetParam();
    if (c.internalHost) {
        // Read, change one member, write back: the other three hosts stay as SetUp left them.
        auto hosts = UserCenterSettings::Get();
        hosts.Internal = c.internalHost;
        UserCenterSettings::Set(hosts);
    }
    StartSdk(c.target, kGuestAndPhoneConfig);
    // Set after the start on purpose: the page's address must follow the configuration object as
    // it is when the address is asked for, not a copy taken at the start.
    config_->Environment = c.environment;
    config_->Channel = "official channel";
    const auto proxy = Open();
    ASSERT_TRUE(proxy);
    const std::string url = Call(*proxy, "GetUrl").As<std::string>();
    // If "&language=" is missing, find gives npos and the whole address is compared; the next
    // check then names the cause.
    EXPECT_EQ(url.substr(0, url.find("&language=")), c.url);
    EXPECT_NE(url.find("&language="), std::string::npos);
    // Taking everything from "&channel=" to the end also proves the channel is the last parameter,
    // with its space escaped as %20.
    EXPECT_EQ(url.substr(url.find("&channel=")), "&channel=official%20channel");
    EXPECT_EQ(Call(*proxy, "GetCurrentTokenValue").Kind(), platform::android::AndroidValueKind::Null)
        << "nobody is signed in";

    // Signing in after the opening shows that the same proxy looks the token up at each call: null
    // before, the current inner token now.
    ASSERT_TRUE(SignIn("u-1", 9));
    const auto token = Call(*proxy, "GetCurrentTokenValue");
    if (c.token) {
        EXPECT_EQ(token.As<std::string>(), Manager().CurrentInnerToken->Value());
    } else {
        EXPECT_EQ(token.Kind(), platform::android::AndroidValueKind::Null);
        // The token was asked for twice but the refusal is logged once, so the earlier call with
        // nobody signed in must not write this line.
        EXPECT_EQ(CountLines("不提供登录令牌"), 1);
    }
    // Holds for both kinds of row: whether the page gets the token or not, its value may not
    // appear in any log line.
    for (const auto& text : logs_->Texts())
        EXPECT_EQ(text.find(Manager().CurrentInnerToken->Value()), std::string::npos) << text;
}

// isMainland follows the service target and the host follows the environment, so the internal-test
// host serves both targets and differs only in the flag. Release alone picks the host by target.
INSTANTIATE_TEST_SUITE_P(
    Hosts, UserCenterUrlTest,
    ::testing::Values(
        UrlCase{ServiceTarget::Mainland, ServiceEnvironment::Release,
                "https://uc-mainland.test/game-user-center/home?isMainland=true", true},
        UrlCase{ServiceTarget::Overseas, ServiceEnvironment::Release,
                "https://uc-overseas.test/game-user-center/home?isMainland=false", true},
        UrlCase{ServiceTarget::Mainland, ServiceEnvironment::Internal,
                "https://uc-internal.test/game-user-center/home?isMainland=true", true},
        UrlCase{ServiceTarget::Overseas, ServiceEnvironment::Internal,
                "https://uc-internal.test/game-user-center/home?isMainland=false", true},
        UrlCase{ServiceTarget::Mainland, ServiceEnvironment::DevelopLocal,
                "http://127.0.0.1:9/game-user-center/home?isMainland=true", true},
        // Plain http outside DevelopLocal is no page for the token.
        UrlCase{ServiceTarget::Overseas, ServiceEnvironment::Internal,
                "http://127.0.0.1:7/game-user-center/home?isMainland=false", false, "http://127.0.0.1:7"}),
    [](const auto& info) {
        // Two rows share Overseas and Internal; the suffix keeps their names distinct, as
        // googletest requires of parameterised tests.
        return Core::ToString(info.param.target) + Core::ToString(info.param.environment) +
               (info.param.internalHost ? "PlainHttp" : "");
    });

TEST_F(UserCenterTest, TheSettingsRefuseAPlainRemoteHost) {
    // Plain http is refused for a remote name and accepted for localhost, where the stored value
    // keeps its port unchanged.
    EXPECT_THROW(UserCenterSettings::SetDevelopLocal("http://uc.example"), std::invalid_argument);
    EXPECT_NO_THROW(UserCenterSettings::SetDevelopLocal("http://localhost:8004"));
    EXPECT_EQ(UserCenterSettings::Get().DevelopLocal, "http://localhost:8004");
}

TEST_F(UserCenterTest, TheWebConfigSignedInAndOut) {
    // u-1 signs in last and is therefore the current account; it must come first in the list,
    // ahead of u-2.
    const auto proxy = SignInAndOpen({{"u-2", 7}, {"u-1", 9}});
    ASSERT_TRUE(proxy);
    auto config = platform::OrderedJson::parse(Call(*proxy, "GetWebConfig").As<std::string>());
    const auto text = Call(*proxy, "GetWebConfig").As<std::string>();
    // rfind with position 0 is a starts-with test. It looks at the raw text because parsing would
    // lose the indentation.
    EXPECT_EQ(text.rfind("{\n  \"clientID\": \"app-42\",\n  \"accounts\": [", 0), 0u) << "indented, in order";
    EXPECT_EQ(config["gameRoleId"], "u-1");
    const auto platformInfo = Core::ModuleRegister::Service().Get<Core::IRegisterNativePlatformInfo>(
        Core::ServiceIdentifier::NativePlatformInfo);
    EXPECT_EQ(config["deviceModel"], platformInfo->DeviceModel());
    ASSERT_EQ(config["accounts"].size(), 2u);
    // OrderedJson keeps the members in the order they arrived, so dump() checks their order as
    // well as their values.
    EXPECT_EQ(config["accounts"][0].dump(),
              R"({"id":"u-1","title":"ann@example.com","identity":"phone","current":true})");
    EXPECT_EQ(config["accounts"][1].dump(), R"({"id":"u-2","title":"","identity":"wechat","current":false})");

    Account::ZeltoAccount::Logout();
    // The same proxy builds the configuration anew at each call: after the logout gameRoleId is
    // absent, not empty, and no listed account is marked as current.
    config = platform::OrderedJson::parse(Call(*proxy, "GetWebConfig").As<std::string>());
    EXPECT_FALSE(config.contains("gameRoleId"));
    for (const auto& account : config["accounts"]) EXPECT_EQ(account["current"], false);
}

TEST_F(UserCenterTest, SwitchAccountRefusalsAndSuccess) {
    const auto proxy = SignInAndOpen({{"u-2", 9}, {"u-1", 9}});
    ASSERT_TRUE(proxy);
    // Two refusals, then a real switch: "nobody" has no login record and u-1 is already current,
    // so both are answered with -100 and no server answer is needed. Only u-2 goes on to the
    // limits check.
    Call(*proxy, "SwitchAccount", {"cb-1", "nobody"});
    Call(*proxy, "SwitchAccount", {"cb-2", "u-1"});
    Call(*proxy, "SwitchAccount", {"cb-3", "u-2"});
    auto status = LimitStatus(1, "u-2");
    ASSERT_TRUE(Answer("/native/verify_limits", 200, status.dump()));
    // A success carries the callback id again as its data, encoded as a JSON string, hence the
    // quotes inside the expected text.
    EXPECT_EQ(Notified(), (std::vector<std::string>{"onFailure cb-1 -100 账号不存在", "onFailure cb-2 -100 当前账号",
                                                   "onSuccess cb-3 \"cb-3\""}));
    EXPECT_EQ(events, std::vector<std::string>{"game switched u-2 token"});
    EXPECT_EQ(Manager().CurrentUserProfile->ID, "u-2");
    EXPECT_EQ(CountLines("个人中心切换账号完成: u-2"), 1);
}

TEST_F(UserCenterTest, BindAProviderFromTheGuestsPage) {
    const auto proxy = SignInAndOpen({{"u-1", 5, true}});
    ASSERT_TRUE(proxy);
    PostPage("kUserCenterOpenMessage");
    // Provider names are case-sensitive: "WeChat" is refused at once with -100, while "wechat" is
    // mapped to category 7. One held authorisation proves the refused call never reached the
    // provider bridge.
    Call(*proxy, "BindProviderAccount", {"cb-1", "WeChat"});
    Call(*proxy, "BindProviderAccount", {"cb-2", "wechat"});
    ASSERT_EQ(bridge_.held.size(), 1u);
    EXPECT_EQ(bridge_.calls.back(), "Authorize(7)");
    Core::AnswerSuccess(bridge_.held[0],
                        std::make_shared<const Account::ProviderAuthorize>(platform::Json{{"code", "wx-1"}}));
    // The provider's code starts a chain of three requests: bind, token refresh, profile. Each is
    // answered in turn, and the page hears of success once the chain has run.
    ASSERT_TRUE(Answer("/account/bind_wechat", 200, "{}"));
    ASSERT_TRUE(Answer("/account/refresh_token", 200, LoginAnswer(Manager().CurrentInnerToken->Value())));
    ASSERT_TRUE(Answer("/native/profile", 200, LimitStatus(1, "u-1").dump()));
    EXPECT_EQ(Notified(), (std::vector<std::string>{"onFailure cb-1 -100 未知绑定渠道", "onSuccess cb-2 \"cb-2\""}));
    EXPECT_EQ(events, (std::vector<std::string>{"game open", "game identity u-1"}));
}

TEST_F(UserCenterTest, AProfileRefreshTellsWhenAGuestBecameAFullAccount) {
    const auto proxy = SignInAndOpen({{"u-1", 5, true}});
    ASSERT_TRUE(proxy);
    PostPage("kUserCenterOpenMessage");
    Call(*proxy, "UpdateUserProfile", {"cb-1"});
    // Here the profile comes first and the token refresh follows from it, the reverse of binding,
    // because only the new profile shows that the guest has become a full account.
    ASSERT_TRUE(Answer("/native/profile", 200, LimitStatus(1, "u-1").dump()));
    ASSERT_TRUE(Answer("/account/refresh_token", 200, LoginAnswer(Manager().CurrentInnerToken->Value())));
    Call(*proxy, "UpdateUserProfile", {"cb-2"});
    ASSERT_TRUE(Answer("/native/profile", 500, R"({"code":50000,"message":"down"})"));
    // The failure carries the code and message from the answer's body, 50000 and "down", not the
    // HTTP status 500.
    EXPECT_EQ(Notified(), (std::vector<std::string>{"onSuccess cb-1 \"cb-1\"", "onFailure cb-2 50000 down"}));
    EXPECT_EQ(events, (std::vector<std::string>{"game open", "game identity u-1"})) << "once";
    // The line is written for the failed update as well as for the successful one.
    EXPECT_EQ(CountLines("个人中心更新用户信息完成"), 2);
}

TEST_F(UserCenterTest, UnbindAnswersUnderItsCallbackId) {
    const auto proxy = SignInAndOpen({{"u-1", 9}});
    ASSERT_TRUE(proxy);
    // The first argument is the callback id and the second the binding's id, which is what the
    // server receives as "id".
    Call(*proxy, "UnBind", {"cb-1", "bind-7"});
    EXPECT_EQ(PendingBody("/account/unbind_oauth")["id"], "bind-7");
    ASSERT_TRUE(Answer("/account/unbind_oauth", 200, "{}"));
    ASSERT_TRUE(Answer("/account/refresh_token", 200, LoginAnswer(Manager().CurrentInnerToken->Value())));
    ASSERT_TRUE(Answer("/native/profile", 200, LimitStatus(1, "u-1").dump()));
    Call(*proxy, "UnBind", {"cb-2", "bind-8"});
    // A refused unbind ends here: no token refresh or profile request is answered, and the body's
    // code 9004 goes to the page, not the HTTP status 400.
    ASSERT_TRUE(Answer("/account/unbind_oauth", 400, R"({"code":9004,"message":"no such binding"})"));
    EXPECT_EQ(Notified(), (std::vector<std::string>{"onSuccess cb-1 \"cb-1\"", "onFailure cb-2 9004 no such binding"}));
}

TEST_F(UserCenterTest, TheOperationsWithoutACallbackIdAndTheirOrder) {
    StartSdk(ServiceTarget::Mainland, kGuestAndPhoneConfig);
    const auto proxy = Open();
    ASSERT_TRUE(proxy);
    ASSERT_TRUE(SignIn("u-1", 9));
    Call(*proxy, "AccountDidDeregister");
    EXPECT_FALSE(Manager().CurrentInnerToken);
    // Each operation ends the session, so the user signs in again before the next one.
    ASSERT_TRUE(SignIn("u-1", 9));
    Call(*proxy, "SwitchOtherAccount");
    ASSERT_TRUE(SignIn("u-1", 9));
    Call(*proxy, "Logout");
    // Read in groups: deregistering gives "deregister" and then "logout", switching to another
    // account gives "logout" and then "switch-other", and a plain logout gives one event. A game
    // relying on this order would notice a swap.
    EXPECT_EQ(events, (std::vector<std::string>{"game deregister", "game logout", "game logout", "game switch-other",
                                               "game logout"}));
    EXPECT_FALSE(Manager().CurrentInnerToken);
    // Three sign-ins of the same user leave one record, and the logout keeps it; only
    // DeleteLoginRecord, which takes the user's id, removes it.
    EXPECT_EQ(Manager().GetLocalRecords().size(), 1u);
    Call(*proxy, "DeleteLoginRecord", {"u-1"});
    EXPECT_TRUE(Manager().GetLocalRecords().empty());
    EXPECT_EQ(CountLines("个人中心删除登录记录: u-1"), 1);
}

TEST_F(UserCenterTest, AFailingNotifyManagerIsOnlyLogged) {
    const auto proxy = SignInAndOpen({{"u-1", 9}});
    ASSERT_TRUE(proxy);
    android_.Fail(kNotify, "onFailure", "page gone");
    // Switching to the current account is refused without any request, so it leads straight to the
    // failing onFailure. The exception must end in one log line that names the callback id.
    Call(*proxy, "SwitchAccount", {"cb-9", "u-1"});
    EXPECT_EQ(CountLines("回调失败 callbackId = cb-9, 解析错误 - "), 1);
}

TEST_F(UserCenterTest, TheDefaultBridgeOnlyToasts) {
    StartSdk(ServiceTarget::Mainland, kGuestAndPhoneConfig);
    // Built directly rather than through ZeltoUserCenter, with a toast recorder on the fixture's
    // journal; neither the observer nor the Android wrapper may hear of the opening.
    DefaultBridge bridge(std::make_shared<testsupport::RecordingToastUI>(journal_));
    bridge.OpenUserCenter(Observer("game"));
    EXPECT_EQ(JournalWith("Toast"), std::vector<std::string>{"Toast Normal 1 当前平台暂不支持个人中心功能"});
    EXPECT_EQ(CountLines("OpenUserCenter not implemented in DefaultBridge"), 1);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(android_.CallsOf("OpenUserCenter").empty());
}

}  // namespace
