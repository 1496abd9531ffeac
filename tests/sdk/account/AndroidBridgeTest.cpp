/*
 * Drives the bridge against a recording Java side and checks both directions: which class and
 * method a call reaches with which arguments, and what the callbacks turn into. Scripted answers
 * arrive when a frame runs, while unscripted callbacks are held until a test releases them, which
 * answers at once. Carrier answers take a longer path: the bridge unpacks their JSON, and the
 * result code then decides on the notifications and on success or failure. Java classes have to be
 * registered before the bridge is constructed, because its constructor creates the wrapper and the
 * optional modules.
 */
#include "sdk/account/AndroidBridge.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/account/AccountAgreementManager.h"
#include "sdk/account/AccountErrors.h"
#include "sdk/account/MoblieCarrierHelper.h"
#include "sdk/core/NotificationCenter.h"
#include "tests/sdk/account/AccountFixture.h"
#include "tests/support/sdk/RecordingAndroidSide.h"

namespace {

using namespace Quorvel::Sdk::Account;
namespace Core = Quorvel::Sdk::Core;
using testsupport::CallbackAnswer;

// What a callable of a provider authorisation received.
struct AuthOutcome {
    std::vector<platform::Json> successes;
    std::vector<std::pair<int, std::string>> failures;
    int finallies = 0;
    // The handlers point back at this object, so an outcome must stay in place and outlive the
    // answers it waits for. Successes are kept as JSON so that tests can look at single fields.
    Core::ResultCallable<ProviderAuthorizePtr> Callable() {
        return Core::ResultCallable<ProviderAuthorizePtr>(
            [this](const ProviderAuthorizePtr& p) { successes.push_back(p->InfoJsonObject); },
            [this](const Core::ServiceError& e) { failures.emplace_back(e.Code(), e.Message()); },
            [this] { ++finallies; });
    }
    // Finally handlers are left out of the sum, so zero means that neither success nor failure has
    // arrived yet.
    int Answers() const { return static_cast<int>(successes.size() + failures.size()); }
};

class AndroidBridgeTest : public accounttest::AccountFixture {
protected:
    void SetUp() override {
        AccountFixture::SetUp();
        // The wrapper is mandatory for the constructor, so it is registered for each test; the
        // test of its absence takes it out again.
        android_.Register(kAccountWrapperClass);
    }
    // The optional modules are there only when registered.
    void WithModules(bool phone, bool wechat) {
        // Call this before constructing the bridge, as the optional objects are made in the
        // constructor and tested for null afterwards.
        if (phone)
            android_.Register(kPhoneAuthClass);
        if (wechat)
            android_.Register(kWechatAuthClass);
    }
    // The filter keeps the order of the calls, so tests can also compare sequences such as the
    // providers asked one after another.
    std::vector<testsupport::RecordingAndroidSide::Call> CallsOf(const std::string& cls,
                                                                 const std::string& method) const {
        std::vector<testsupport::RecordingAndroidSide::Call> out;
        for (const auto& c : android_.Calls()) {
            if (c.className == cls && c.method == method)
                out.push_back(c);
        }
        return out;
    }
    std::vector<std::string> Posts() const { return posts_; }
    void WatchCarrierNotifications() {
        for (const char* name : {MoblieCarrierHelper::NotificationLoginPageEnterKey,
                                 MoblieCarrierHelper::NotificationSwitchOtherLoginKey,
                                 MoblieCarrierHelper::NotificationLoginPageClosedKey}) {
            // The name is captured by value because the loop variable moves on. The posts land in
            // one list, which lets a test check the order between different notifications.
            Core::NotificationCenter::Default().AddObserver(watcher_, std::string(name),
                                                            [this, name] { posts_.push_back(name); });
        }
    }
    static std::string RawData(const std::string& code, const std::string& extra = "") {
        // The carrier result is JSON text inside JSON, so it is dumped twice. RawData("600011")
        // holds a rawData string with the code "600011", the message "m-600011" and the token
        // "carrier-tok".
        platform::OrderedJson raw{{"code", code}, {"msg", "m-" + code}, {"token", "carrier-tok"}};
        // A field outside code, msg and token ends up in the logged extra information, as the line
        // for 600008 shows.
        if (!extra.empty())
            raw["vendor"] = extra;
        return platform::OrderedJson{{"rawData", raw.dump()}}.dump();
    }

    testsupport::RecordingAndroidSide android_;
    // Declared before the watcher, the list is destroyed after it, so a handler does not write to
    // a dead vector.
    std::vector<std::string> posts_;
    Core::NotificationObserver watcher_;
};

TEST_F(AndroidBridgeTest, OptionalModulesAreNullWhenTheyCannotBeMade) {
    WithModules(true, false);
    AndroidBridge bridge;
    EXPECT_EQ(bridge.AndroidObject.ClassName(), kAccountWrapperClass);
    EXPECT_TRUE(bridge.PhoneAuthObject);
    EXPECT_FALSE(bridge.WechatAuthObject);
    // The journal holds two constructions, the wrapper first. The unregistered module leaves no
    // entry and no exception, just a null object.
    EXPECT_EQ(android_.Journal(),
              (std::vector<std::string>{"ZeltoSdkWrapper4engine#1.<init>", "PhoneAuth4Engine#1.<init>"}));
}

TEST_F(AndroidBridgeTest, WithoutTheWrapperTheConstructorFails) {
    // SetUp has registered the wrapper, so it must be removed here. Unlike an optional module, its
    // absence is thrown out of the constructor.
    platform::android::AndroidClassRegistry::Instance().Unregister(kAccountWrapperClass);
    EXPECT_THROW(AndroidBridge(), platform::android::AndroidException);
}

TEST_F(AndroidBridgeTest, EachOperationCallsItsMethodWithGoldenArguments) {
    WithModules(true, true);
    RegisterConfiguration();
    // Opening a mini game returns a value from Java, so an answer is set for it; the result is not
    // what this test looks at.
    android_.Answer(kAccountWrapperClass, "OpenWeChatMiniGame", platform::android::AndroidValue(false));
    AndroidBridge bridge;
    bridge.Initialize();
    bridge.RegenerateGuestId();
    bridge.OpenConsumerService("https://help.example/x");
    bridge.Toast("hello");
    bridge.EnableAnalysis("ABC_key", "DEF_secret", "https://ingest.example");
    bridge.ReportAnalysisEvent("page_show", R"({"curr_page":"p"})");
    ZSDKWeChatExtraConfig mini;
    mini.MiniGameOriginID = "gh_1";
    mini.MiniGamePath = "pages/index";
    mini.MiniGameType = WeChatMiniGameType::Preview;
    bridge.TryOpenMiniGame(mini);
    bridge.ContinueAuthorizeProcess(R"({"appid":"a"})");
    bridge.QuitLoginPage();
    // Even with an empty callable a callback proxy is passed to Java, which is checked at the end
    // of the test.
    bridge.AccelerateLoginPage({});

    struct Expected {
        const char* cls;
        const char* method;
        std::vector<std::string> args;
    };
    // The arguments are compared as exact text, so the key order in the JSON counts. The app ID
    // and the SDK version are not among the arguments of EnableAnalysis; the bridge adds them. The
    // Preview type goes out as environment 2.
    const std::vector<Expected> expected = {
        {kAccountWrapperClass, "Initialize", {}},
        {kAccountWrapperClass, "RegenerateGuestId", {}},
        {kAccountWrapperClass, "OpenConsumerService", {"https://help.example/x"}},
        {kAccountWrapperClass, "ShowToast", {"hello"}},
        {kAccountWrapperClass, "EnableAnalysis",
         {R"({"accessKeyId":"ABC_key","accessKeySecret":"DEF_secret",)"
          R"("endPoint":"https://ingest.example","app_id":"app-42","sdk_version":"2.6.6"})"}},
        {kAccountWrapperClass, "ReportAnalysisEvent", {"page_show", R"({"curr_page":"p"})"}},
        {kAccountWrapperClass, "OpenWeChatMiniGame",
         {R"({"miniGameOriginId":"gh_1","environment":2,"path":"pages/index"})"}},
        {kWechatAuthClass, "ContinueAuthorizeProcess", {R"({"appid":"a"})"}},
        {kPhoneAuthClass, "QuitLoginPage", {}},
    };
    std::vector<testsupport::RecordingAndroidSide::Call> calls;
    for (const auto& c : android_.Calls()) {
        // Constructions are no operations, and AccelerateLoginPage is checked apart because one
        // argument is a proxy and the other depends on the agreement addresses.
        if (c.method != "<init>" && c.method != "AccelerateLoginPage")
            calls.push_back(c);
    }
    // This has to be an ASSERT, since the loop below indexes both lists by the same position.
    ASSERT_EQ(calls.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(calls[i].className, expected[i].cls) << i;
        EXPECT_EQ(calls[i].method, expected[i].method) << i;
        std::vector<std::string> args;
        for (const auto& a : calls[i].args) {
            // Strings are read directly and other kinds through their text form, so one list of
            // strings can describe the arguments of different calls.
            args.push_back(a.Kind() == platform::android::AndroidValueKind::String
                               ? a.As<std::string>()
                               : a.ToString());
        }
        EXPECT_EQ(args, expected[i].args) << expected[i].method;
    }
    const auto accelerate = CallsOf(kPhoneAuthClass, "AccelerateLoginPage");
    ASSERT_EQ(accelerate.size(), 1u);
    // The agreement manager's addresses (its defaults before it is set up).
    const auto defaults = AgreementPageSettings::Get();
    // An ordered object keeps the keys as they are inserted, which the comparison with the dumped
    // text depends on.
    platform::OrderedJson pages = platform::OrderedJson::object();
    pages["termsUrl"] = AccountAgreementManager::Instance().GetTermsOfUseURL();
    pages["privacyUrl"] = AccountAgreementManager::Instance().GetPrivacyProtocolURL();
    pages["childUrl"] = AccountAgreementManager::Instance().GetChildProtocolURL();
    EXPECT_EQ(accelerate[0].args[0].As<std::string>(), pages.dump());
    EXPECT_EQ(accelerate[0].args[1].Kind(), platform::android::AndroidValueKind::Proxy);
}

TEST_F(AndroidBridgeTest, MiniGameOnlyForWeChatAndWeChatCallsOnlyWithItsModule) {
    // A complete configuration for another platform, so that the refusal can come only from its
    // kind. Its Name() is what the log line quotes, not its display name.
    struct OtherConfig final : IMiniGameConfig {
        std::string Name() const override { return "Douyin"; }
        std::string DisplayName() const override { return "抖音"; }
        std::string MiniGameName() const override { return ""; }
        std::string Identifier() const override { return "id"; }
        std::string Path() const override { return ""; }
        int Environment() const override { return 0; }
        LoginOptionsPtr LoginOptions() const override {
            return std::make_shared<OptionDouyinLogin>();
        }
    };
    AndroidBridge bridge;
    bridge.TryOpenMiniGame(OtherConfig());
    // No module is registered in this test, so both calls must end in a log line without reaching
    // Java or throwing.
    bridge.ContinueAuthorizeProcess("{}");
    EXPECT_TRUE(CallsOf(kAccountWrapperClass, "OpenWeChatMiniGame").empty());
    EXPECT_EQ(AccountLinesWith("未实现 Douyin 相关小程序桥接实现，无法打开小程序。").size(), 1u);
    EXPECT_EQ(AccountLinesWith("微信授权模块未集成，无法继续微信授权流程").size(), 1u);
}

TEST_F(AndroidBridgeTest, AuthorizeAsksWithTheOptionsProviderAndWrapsTheAnswer) {
    // The scripts are keyed by the provider number that is sent as the first argument: 3 for
    // Google, -1 for the guest and 7 for WeChat. Each request thus gets its own answer although
    // the class and method are the same.
    android_.ScriptCallback(kAccountWrapperClass, "Authorize", 3,
                            {CallbackAnswer::Success(R"({"idToken":"g","email":"a@b.c"})")});
    android_.ScriptCallback(kAccountWrapperClass, "Authorize", -1,
                            {CallbackAnswer::Success(R"({"guest_id":"g1","channel":"pc"})")});
    android_.ScriptCallback(kAccountWrapperClass, "Authorize", 7,
                            {CallbackAnswer::Failure(-1001, "cancelled")});
    AndroidBridge bridge;
    AuthOutcome google, guest, wechat;
    bridge.Authorize(OptionGoogleLogin(), google.Callable());
    bridge.Authorize(OptionGuestLogin(), guest.Callable());
    // This overload takes the provider itself instead of login options; both end in the same Java
    // method.
    bridge.Authorize(AccountProviders::WeChat, wechat.Callable());
    // The answers are already scripted but not delivered, so a caller must not expect a result
    // before the frame has run.
    EXPECT_EQ(google.Answers() + guest.Answers() + wechat.Answers(), 0) << "next frame";
    P().RunFrame(16);
    ASSERT_EQ(google.successes.size(), 1u);
    EXPECT_EQ(google.successes[0]["email"], "a@b.c");
    ASSERT_EQ(guest.successes.size(), 1u);
    EXPECT_EQ(guest.successes[0]["guest_id"], "g1");
    // A failure from Java keeps its own code and message on the way through.
    EXPECT_EQ(wechat.failures, (std::vector<std::pair<int, std::string>>{{-1001, "cancelled"}}));
    std::vector<int> providers;
    for (const auto& c : CallsOf(kAccountWrapperClass, "Authorize")) providers.push_back(c.args[0].As<int>());
    EXPECT_EQ(providers, (std::vector<int>{3, -1, 7}));
}

TEST_F(AndroidBridgeTest, CarrierAnswersWithoutOrWithBadRawData) {
    struct Case {
        const char* name;
        std::string answer;
        std::string message;
    };
    // The cases fail at successive stages: the outer object lacks the field, the inner text does
    // not parse, it parses but has a number where the code must be a string, or it parses to null.
    // The two parsing cases share one message, while null has its own.
    const std::vector<Case> cases = {
        {"no rawData", R"({"code":"600000"})", "一键登录返回数据异常，缺少 rawData 字段"},
        {"rawData not JSON", R"({"rawData":"{broken"})", "一键登录返回数据解析异常"},
        {"rawData of the wrong shape", R"({"rawData":"{\"code\":600000}"})", "一键登录返回数据解析异常"},
        {"a null result", R"({"rawData":"null"})", "原生授权一键登录返回结果为空"},
    };
    AndroidBridge bridge;
    for (const auto& c : cases) {
        AuthOutcome outcome;
        bridge.Authorize(AccountProviders::MoblieCarrier, outcome.Callable());
        // No script exists for this request, so its callback is held, and releasing it answers at
        // once without a frame. The ASSERT also proves that a call was waiting.
        ASSERT_TRUE(android_.ReleaseHeld(kAccountWrapperClass, "Authorize",
                                         {CallbackAnswer::Success(c.answer)}));
        EXPECT_EQ(outcome.failures, (std::vector<std::pair<int, std::string>>{{-1, c.message}}))
            << c.name;
        // The finally handler has to run once even when the answer could not be decoded.
        EXPECT_EQ(outcome.finallies, 1) << c.name;
    }
    AuthOutcome good;
    bridge.Authorize(AccountProviders::MoblieCarrier, good.Callable());
    android_.ReleaseHeld(kAccountWrapperClass, "Authorize", {CallbackAnswer::Success(RawData("600000"))});
    ASSERT_EQ(good.successes.size(), 1u);
    // On success the caller gets the token alone; the code and the message of the carrier are
    // dropped.
    EXPECT_EQ(good.successes[0].dump(), R"({"token":"carrier-tok"})");
}

// The one-click page's answers on one callback, as the module sends them.
TEST_F(AndroidBridgeTest, CarrierResultTable) {
    WatchCarrierNotifications();
    struct Case {
        const char* name;
        std::vector<std::string> codes;  // answered in order on one callback
        std::vector<std::string> posts;
        std::vector<std::pair<int, std::string>> failures;
        bool success;
    };
    const std::string close = MoblieCarrierHelper::NotificationLoginPageClosedKey;
    const std::string enter = MoblieCarrierHelper::NotificationLoginPageEnterKey;
    const std::string other = MoblieCarrierHelper::NotificationSwitchOtherLoginKey;
    // Codes of one case share a callback, and intermediate ones must not use it up: 600001 posts
    // the entry, 700002 is merely logged, and 600000 closes and succeeds. A switch posts the close
    // before the change of login. Cancelling codes and a failed page end in -1001, 600011 ends in
    // -1, and 600008 keeps its own number. Text that is no number, or exceeds 32 bits such as
    // 99999999999, gives code 0 but still closes and fails.
    const std::vector<Case> cases = {
        {"page up, a click, success: one answer", {"600001", "700002", "600000"}, {enter, close}, {}, true},
        {"switch to another login", {"700001"}, {close, other}, {{-1001, "取消登录"}}, false},
        {"cancel", {"700000"}, {close}, {{-1001, "取消登录"}}, false},
        {"cancel (second code)", {"700011"}, {close}, {{-1001, "取消登录"}}, false},
        {"page failed", {"600002"}, {close}, {{-1001, "取消登录"}}, false},
        {"authorisation failed", {"600011"}, {close}, {{-1, "m-600011"}}, false},
        {"no carrier network", {"600008"}, {close}, {{600008, "m-600008"}}, false},
        {"a code that is no number", {"abc"}, {close}, {{0, "m-abc"}}, false},
        {"a code beyond 32 bits", {"99999999999"}, {close}, {{0, "m-99999999999"}}, false},
        {"interaction codes and the closed page answer nothing",
         {"700003", "700004", "700006", "700007", "700008", "700009", "700010", "700020"}, {}, {},
         false},
    };
    AndroidBridge bridge;
    for (const auto& c : cases) {
        // The watcher stays registered over the whole loop, so the posts of the previous case must
        // go first.
        posts_.clear();
        std::vector<CallbackAnswer> answers;
        for (const auto& code : c.codes) answers.push_back(CallbackAnswer::Success(RawData(code, "x")));
        android_.ScriptCallback(kAccountWrapperClass, "Authorize", 13, answers);
        AuthOutcome outcome;
        bridge.Authorize(AccountProviders::MoblieCarrier, outcome.Callable());
        // One frame delivers the whole scripted sequence of the case, even the eight interaction
        // codes of the last one.
        P().RunFrame(16);
        EXPECT_EQ(posts_, c.posts) << c.name;
        EXPECT_EQ(outcome.failures, c.failures) << c.name;
        EXPECT_EQ(outcome.successes.size(), c.success ? 1u : 0u) << c.name;
    }
    // Each of these codes occurs in a single case of the table, so one line is expected for it.
    // The extra information holds just the vendor field, without the token.
    EXPECT_EQ(AccountLinesWith("一键登录失败 code: 600008 | m-600008 => 额外信息: {\"vendor\":\"x\"}").size(), 1u);
    EXPECT_EQ(AccountLinesWith("一键登录交互行为事件，结果码：700002，消息：m-700002").size(), 1u);
    EXPECT_EQ(AccountLinesWith("一键登录原生授权页已被关闭并销毁，结果码：700020，消息：m-700020").size(), 1u);
    EXPECT_EQ(AccountLinesWith("移动运营商登录，唤起授权页失败：m-600002").size(), 1u);
}

TEST_F(AndroidBridgeTest, NullCarrierResultFails) {
    AuthOutcome outcome;
    // The helper is called directly here, without a bridge. The outcome matches that of a rawData
    // holding null, so callers see one message for both.
    MoblieCarrierHelper::HandleMoblieCarrierResult(nullptr, outcome.Callable());
    EXPECT_EQ(outcome.failures, (std::vector<std::pair<int, std::string>>{{-1, "原生授权一键登录返回结果为空"}}));
}

TEST_F(AndroidBridgeTest, AccelerateWithoutTheOneClickModuleWarnsAndFails) {
    AndroidBridge bridge;
    int failures = 0;
    int code = 0;
    // No frame runs and nothing is released, so the failure must come from the bridge itself,
    // during the call.
    bridge.AccelerateLoginPage(Core::ResultCallable<MoblieCarrierAuthResult>(
        {}, [&](const Core::ServiceError& e) {
            ++failures;
            code = e.Code();
        }));
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(AccountLinesWith("一键登录模块未集成，无法使用一键登录功能").size(), 1u);
    // Quitting without the module has to be harmless, because callers may close a page that could
    // not be opened.
    bridge.QuitLoginPage();  // nothing to call
    EXPECT_TRUE(CallsOf(kPhoneAuthClass, "QuitLoginPage").empty());
}

TEST_F(AndroidBridgeTest, AccelerateDecodesTheModulesAnswer) {
    WithModules(true, false);
    AndroidBridge bridge;
    std::string code;
    bridge.AccelerateLoginPage(Core::ResultCallable<MoblieCarrierAuthResult>(
        [&](const MoblieCarrierAuthResult& r) { code = r.ResultCode; }));
    // This answer carries code and msg at the top level, without the rawData layer that the
    // carrier authorisation uses.
    android_.ReleaseHeld(kPhoneAuthClass, "AccelerateLoginPage",
                         {CallbackAnswer::Success(R"({"code":"600001","msg":"up"})")});
    EXPECT_EQ(code, "600001");
}

// The carrier pre-fetch runs for the first server configuration only.
TEST_F(AndroidBridgeTest, PrefetchOncePerEnabledCarrierItemOfTheFirstConfiguration) {
    WithModules(true, false);
    RegisterConfiguration();
    AndroidBridge bridge;
    bridge.Initialize();
    auto config = std::make_shared<Core::AppServerConfig>();
    // Of the four items the first and the last are the carrier and switched on; the second is the
    // carrier but off, and the third is another channel. That gives two pre-fetches, one per
    // matching item, since duplicates are not merged.
    config->AuthItems = {{13, true, false}, {13, false, false}, {1, true, false}, {13, true, false}};
    auto& center = Core::NotificationCenter::Default();
    center.Post(Core::NotificationSdkKeys::ServerConfigUpdated, Core::AppServerConfigPtr(config));
    EXPECT_EQ(CallsOf(kPhoneAuthClass, "AccelerateLoginPage").size(), 2u);
    EXPECT_EQ(AccountLinesWith("一键登录开关已开启，开始预取号").size(), 2u);
    // Posting the same configuration again must leave the count at 2: the pre-fetch listens once,
    // while the handling of the closed page below keeps listening.
    center.Post(Core::NotificationSdkKeys::ServerConfigUpdated, Core::AppServerConfigPtr(config));
    EXPECT_EQ(CallsOf(kPhoneAuthClass, "AccelerateLoginPage").size(), 2u) << "first only";
    // The handler-less pre-fetch drops the answers.
    android_.ReleaseHeld(kPhoneAuthClass, "AccelerateLoginPage", {CallbackAnswer::Failure(-1, "x")});

    // The close notification quits the page, for the bridge's life.
    center.Post(std::string(MoblieCarrierHelper::NotificationLoginPageClosedKey));
    // The second post checks that the observer survives the first, so two closings make two calls.
    center.Post(std::string(MoblieCarrierHelper::NotificationLoginPageClosedKey));
    EXPECT_EQ(CallsOf(kPhoneAuthClass, "QuitLoginPage").size(), 2u);
}

TEST_F(AndroidBridgeTest, PrefetchSkipsAConfigurationWithoutItems) {
    WithModules(true, false);
    RegisterConfiguration();
    AndroidBridge bridge;
    bridge.Initialize();
    // The items are left at their default, an empty list, which gets its own log line and starts
    // no pre-fetch.
    auto config = std::make_shared<Core::AppServerConfig>();
    Core::NotificationCenter::Default().Post(Core::NotificationSdkKeys::ServerConfigUpdated,
                                             Core::AppServerConfigPtr(config));
    EXPECT_EQ(AccountLinesWith("服务端配置授权列表为空，跳过一键登录预取号").size(), 1u);
    EXPECT_TRUE(CallsOf(kPhoneAuthClass, "AccelerateLoginPage").empty());
}

TEST_F(AndroidBridgeTest, DefaultBodiesOfTheInterface) {
    // Implements just what the interface leaves abstract, so the calls below run the interface's
    // own bodies.
    struct Bare final : INativeBridgeService {
        void Initialize() override {}
        void Authorize(const ILoginOptions&, Core::ResultCallable<ProviderAuthorizePtr>) override {}
        void Authorize(AccountProviders, Core::ResultCallable<ProviderAuthorizePtr>) override {}
        void RegenerateGuestId() override {}
        void OpenConsumerService(const std::string&) override {}
        void Toast(const std::string&) override {}
    } bare;
    int code = 0;
    // The default body answers the callable during the call, so a caller on a platform without the
    // feature is not left waiting.
    bare.AccelerateLoginPage(Core::ResultCallable<MoblieCarrierAuthResult>(
        {}, [&](const Core::ServiceError& e) { code = e.Code(); }));
    EXPECT_EQ(code, -1);
    // These defaults return quietly after one log line, so shared code can call them on a platform
    // that does not implement them.
    bare.TryOpenMiniGame(ZSDKWeChatExtraConfig());
    bare.EnableAnalysis("a", "b", "c");
    bare.ReportAnalysisEvent("e", "{}");
    bare.ContinueAuthorizeProcess("{}");
    EXPECT_FALSE(bare.HasService("x"));
    for (const char* line : {"当前平台暂不支持功能", "未实现小程序跳转接口，无法打开小程序。",
                             "未实现数据分析服务接口，无法启用数据分析功能。",
                             "未实现数据分析服务接口，无法上报数据分析事件。",
                             "继续授权流程失败，未实现接口方法"}) {
        if (std::string(line) != "当前平台暂不支持功能") {
            EXPECT_EQ(AccountLinesWith(line).size(), 1u) << line;
        }
    }
}

}  // namespace
