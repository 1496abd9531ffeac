// The help-page address (decoded by the test), the site per environment,
// the token rule, the notification path, IsRunning on every path, and the
// Linux wrapper's line.
#include <gtest/gtest.h>

#include "host/android/CustomerWrapper4Engine.h"
#include "platform/base/Crypto.h"
#include "platform/engine/OpenUrl.h"
#include "sdk/player_services/customer_service/CustomerService.h"
#include "tests/support/sdk/NetworkFixture.h"

namespace {

using namespace Quorvel::Sdk::Customer;
namespace Core = Quorvel::Sdk::Core;

// Records the calls to the Android wrapper, so a test can take the opened address apart again.
// SetUpNetwork is left to each test, since some need an account and one sets the environment
// first. InnerService is a singleton: its IsRunning flag outlives a test and must be false at the
// end of each.
class CustomerServiceTest : public testsupport::NetworkFixture {
protected:
    void SetUp() override {
        NetworkFixture::SetUp();
        android_.Register(kCustomerWrapperClass);
        Logger::Manager().SetEnable(true);
        // The two sites differ, so the decoded address shows which setting was used.
        CustomerServiceSettings::SetReleaseSite("https://help.example.test");
        CustomerServiceSettings::SetInternalSite("https://help-internal.example.test");
    }
    void TearDown() override {
        // The sites are static settings and would otherwise carry over into the next test.
        CustomerServiceSettings::Reset();
        NetworkFixture::TearDown();
    }
    // Sets profile and token together, because a token without a profile is not passed on. The
    // tests call it after SetUpNetwork with an account.
    void SignIn(const std::string& token) {
        account_->profile = std::make_shared<testsupport::FakeProfile>("u-1");
        account_->token = std::make_shared<testsupport::FakeInnerToken>(token);
    }
    // The addresses handed to the wrapper, in order.
    std::vector<std::string> Opened() const {
        std::vector<std::string> out;
        for (const auto& call : android_.CallsOf("OpenCustomerService")) out.push_back(call.args.at(0).As<std::string>());
        return out;
    }
    // Splits the address at the marker: the text before it is the site, the text after it is
    // Base64 of a JSON object. The ordered JSON type keeps the members in the order they were
    // sent, so dump() can be compared as text.
    static platform::OrderedJson Decode(const std::string& address, std::string* site = nullptr) {
        const std::string marker = "/pages/index/index?params=";
        const auto at = address.find(marker);
        // Not fatal, because gtest's ASSERT macros can't be used in a function that returns a
        // value.
        EXPECT_NE(at, std::string::npos) << address;
        if (site)
            *site = address.substr(0, at);
        return platform::OrderedJson::parse(platform::Base64Decode(address.substr(at + marker.size())));
    }
    std::vector<std::string> Lines() const { return TaggedLines("[ ZeltoCustomer ]"); }

    testsupport::RecordingAndroidSide android_;
};

TEST_F(CustomerServiceTest, TheParameterInOrderAsBase64) {
    SetUpNetwork(/*withAccount=*/true);
    // Contains +, / and =, characters that percent-encoding would change, so the test shows the
    // token arrives unaltered.
    SignIn("tok+/=secret");
    CustomerInfo info("g-7", "勇者");
    info.CustomerAppName = "Thornlark";
    int successes = 0;
    InnerService::Instance().OpenWebUI(info, CustomerCallable([&] { ++successes; }, nullptr));
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(Opened().size(), 1u);
    const std::string address = Opened()[0];
    std::string site;
    const auto parameter = Decode(address, &site);
    EXPECT_EQ(site, "https://help.example.test");
    EXPECT_EQ(parameter.dump(),
              R"({"token":"tok+/=secret","appId":"app-42","deviceId":"dev-1234","gameUid":"g-7",)"
              R"("appName":"Thornlark","gameUserName":"勇者","channel":"official"})");
    // 8 is the length of "?params=", so the rest is the bare parameter. Encoding the decoded JSON
    // again must give the same text, which a percent-encoded address would not.
    EXPECT_EQ(address.substr(address.find("?params=") + 8), platform::Base64Encode(parameter.dump()))
        << "standard Base64, not percent-encoded";
    EXPECT_EQ(successes, 1);
    EXPECT_FALSE(InnerService::Instance().IsRunning);
    const auto lines = Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "准备打开客服会话界面, 应用名: Thornlark"), lines.end());
    // The logged address ends at "params=", so the encoded token stays out of the line.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "打开客服会话界面: https://help.example.test/pages/index/index?params="),
              lines.end());
    for (const auto& text : Logs().Texts()) {
        EXPECT_EQ(text.find("tok+/=secret"), std::string::npos) << text;
        // 12 Base64 characters hold 9 bytes, here exactly the leading {"token": of the JSON. Even
        // a log line that cut the parameter short would be found.
        EXPECT_EQ(text.find(address.substr(address.find("?params=") + 8, 12)), std::string::npos) << text;
    }
}

// Only Internal uses the internal site; the other environments listed share the release site.
TEST_F(CustomerServiceTest, TheSiteFollowsTheEnvironment) {
    const struct {
        Core::ServiceEnvironment environment;
        const char* site;
    } cases[] = {{Core::ServiceEnvironment::Internal, "https://help-internal.example.test"},
                 {Core::ServiceEnvironment::Release, "https://help.example.test"},
                 {Core::ServiceEnvironment::Preview, "https://help.example.test"},
                 {Core::ServiceEnvironment::Invitation, "https://help.example.test"},
                 {Core::ServiceEnvironment::DevelopLocal, "https://help.example.test"}};
    config_->Environment = cases[0].environment;
    SetUpNetwork();
    for (const auto& c : cases) {
        // Changed after the network is set up, so the address has to follow the current
        // environment and not the one at start.
        config_->Environment = c.environment;
        std::string site;
        Decode(InnerService::BuildAddress(CustomerInfo("", "")), &site);
        EXPECT_EQ(site, c.site) << static_cast<int>(c.environment);
    }
}

TEST_F(CustomerServiceTest, TokenOnlyWithAProfileAndASafeSite) {
    SetUpNetwork(/*withAccount=*/true);
    // A token alone, with no profile, stands for nobody being signed in.
    account_->token = std::make_shared<testsupport::FakeInnerToken>("t1");
    EXPECT_EQ(Decode(InnerService::BuildAddress(CustomerInfo()))["token"], "") << "a token but nobody signed in";
    SignIn("t2");
    EXPECT_EQ(Decode(InnerService::BuildAddress(CustomerInfo()))["token"], "t2");

    CustomerServiceSettings::SetReleaseSite("http://127.0.0.1:8004");
    EXPECT_EQ(Decode(InnerService::BuildAddress(CustomerInfo()))["token"], "t2") << "loopback http is allowed";
    // Drops earlier lines, since the comparison below expects the warning to be the only one.
    Logs().Clear();
    CustomerServiceSettings::SetReleaseSite("http://help.example.test");
    EXPECT_EQ(Decode(InnerService::BuildAddress(CustomerInfo()))["token"], "") << "plain http off loopback";
    EXPECT_EQ(Lines(), std::vector<std::string>{"客服页面地址不是 https 地址，不传递登录凭证 - http://help.example.test"});
    // A plain http site is accepted by the setter and costs the token when the address is built. A
    // javascript address is refused by the setter itself.
    EXPECT_THROW(CustomerServiceSettings::SetReleaseSite("javascript:alert(1)"), std::invalid_argument);
}

// A missing token doesn't stop the address from being built; the other members are still filled
// in.
TEST_F(CustomerServiceTest, SignedOutOrWithoutAccountModuleTheTokenIsEmpty) {
    SetUpNetwork();
    const auto parameter = Decode(InnerService::BuildAddress(CustomerInfo("g", "n")));
    EXPECT_EQ(parameter["token"], "");
    EXPECT_EQ(parameter["gameUid"], "g");
}

TEST_F(CustomerServiceTest, TheFacadeTheNotificationAndTheGuard) {
    SetUpNetwork();
    // The facade throws until the module is registered and set up, which the following lines do.
    EXPECT_THROW(ZeltoCustomerService::OpenUI("g-1", CustomerCallable()), std::logic_error);
    auto module = std::make_shared<RegisterService>();
    EXPECT_EQ(module->Identifier(), "SDK.ZeltoCustomerService");
    EXPECT_EQ(module->Level(), 1);
    Core::ModuleRegister::Service().Register(module);
    Core::ModuleRegister::Service().Setup();

    ZeltoCustomerService::OpenUI("g-1", CustomerCallable());
    auto parameter = Decode(Opened().back());
    EXPECT_EQ(parameter["gameUid"], "g-1");
    EXPECT_EQ(parameter["gameUserName"], "") << "an id only";
    EXPECT_EQ(parameter["appName"], "Thornlark") << "the engine's product name";

    // The notification carries no player, so the page opens with an empty id and name. It is the
    // second address, after the one from OpenUI.
    Core::NotificationCenter::Default().Post(kOpenContactUsMessage, nullptr);
    ASSERT_EQ(Opened().size(), 2u);
    parameter = Decode(Opened().back());
    EXPECT_EQ(parameter["gameUid"], "");
    EXPECT_EQ(parameter["gameUserName"], "");
}

// The exception passes through OpenWebUI to the caller and no success is reported. If the flag
// stayed set on this path, the singleton would refuse later calls with the warning tested below.
TEST_F(CustomerServiceTest, AnAndroidErrorGoesToTheCallerAndClearsIsRunning) {
    SetUpNetwork();
    android_.Fail(kCustomerWrapperClass, "OpenCustomerService", "no web view");
    int successes = 0;
    EXPECT_THROW(InnerService::Instance().OpenWebUI(CustomerInfo(), CustomerCallable([&] { ++successes; }, nullptr)),
                 platform::android::AndroidException);
    EXPECT_EQ(successes, 0);
    EXPECT_FALSE(InnerService::Instance().IsRunning) << "the next call is not refused";
}

TEST_F(CustomerServiceTest, ACallWhileOneRunsIsOnlyAWarning) {
    SetUpNetwork();
    // Set by hand, because OpenWebUI has already cleared the flag by the time it returns.
    InnerService::Instance().IsRunning = true;
    int successes = 0;
    InnerService::Instance().OpenWebUI(CustomerInfo(), CustomerCallable([&] { ++successes; }, nullptr));
    EXPECT_EQ(successes, 0);
    EXPECT_TRUE(Opened().empty());
    const auto lines = Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "客服会话界面正在打开中, 请稍后再试"), lines.end());
    // The refused call doesn't own the flag, so the test clears it for those that follow.
    InnerService::Instance().IsRunning = false;
}

TEST_F(CustomerServiceTest, TextFormsAndTheWorkOrderRequest) {
    EXPECT_EQ(CustomerInfo("7", "名").ToString(), "CustomerInfo: [CustomerId: 7, CustomerName: 名]");
    Core::ServiceError sdk(401, "expired");
    sdk.SetTraceID("tr");
    const CustomerError error = ToCustomerError(sdk);
    EXPECT_EQ(error.Code(), 401);
    EXPECT_EQ(error.TraceID(), "tr");
    CustomerInfo info("u", "nick");
    info.CustomerAppName = "app";
    PostCustomerServiceUrlRequest request(info, "acc-1");
    EXPECT_EQ(request.Method(), "POST");
    EXPECT_EQ(request.Path(), "/native/token_2_work_order");
    EXPECT_TRUE(request.HasToken());
    std::vector<std::string> names;
    // Kept in a variable, since before C++23 a temporary dereferenced in the loop header would be
    // destroyed before the first pass.
    const auto parameters = request.Parameters();
    for (const auto& [name, value] : *parameters) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"app_name", "game_nickname", "game_uid", "account_id"}));
}

// The Linux wrapper: the address goes to OpenUrl; its line shows the site
// and the members with the token masked, never the encoded parameter.
TEST_F(CustomerServiceTest, TheLinuxWrapperLogsSiteAndMaskedMembers) {
    host::android::RegisterCustomerServiceClasses();
    std::vector<std::string> opened;
    // Catches the address instead of starting a browser, and returns true to report that it was
    // opened.
    platform::SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    const std::string encoded = platform::Base64Encode(R"({"token":"s3cret","gameUid":"g"})");
    const std::string url = "https://help.example.test/pages/index/index?params=" + encoded;
    platform::android::AndroidObject wrapper(kCustomerWrapperClass);
    wrapper.Call("OpenCustomerService", url);
    // The opener refers to a local vector, so it is removed before the test returns.
    platform::SetUrlOpener({});
    EXPECT_EQ(opened, std::vector<std::string>{url});
    const auto lines = Logs().Matching("[ZeltoSdkCustomerWrapper4Engine]");
    ASSERT_EQ(lines.size(), 1u);
    // The wrapper decodes the parameter for its line: the token becomes *** while gameUid stays
    // readable.
    EXPECT_EQ(lines[0], R"([ZeltoSdkCustomerWrapper4Engine] OpenCustomerService https://help.example.test/pages/index/index?params= {"token":"***","gameUid":"g"})");
    for (const auto& text : Logs().Texts()) {
        EXPECT_EQ(text.find("s3cret"), std::string::npos);
        // The encoded form counts as a leak too, because anyone can decode Base64 back to the
        // token.
        EXPECT_EQ(text.find(encoded), std::string::npos);
    }
}

}  // namespace
