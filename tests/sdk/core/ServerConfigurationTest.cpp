/*
 * Checks the table that maps a target and an environment to a service address, and the app
 * configuration fetch that uses it. The table tests call the static ServiceApiSettings directly;
 * those settings are shared by the process, so tests that need known addresses install them first.
 * The fixture tests start the SDK over a recording HTTP service, answer a request by its index,
 * then compare what the configuration module stores, what observers were sent and which error
 * lines were logged. Refreshes come from a timer driven by the frames a test runs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/Text.h"
#include "sdk/core/ZSDKConfigUpdateTimer.h"
#include "sdk/core/ZeltoSdk.h"
#include "tests/support/sdk/NetworkFixture.h"

namespace {

using namespace Quorvel::Sdk::Core;
using testsupport::Outcome;

// One true flag, two nulls, one pay item and a member nobody reads: enough to tell a value that
// was set from a null that keeps its default, and to show that an unknown member does not fail the
// decoding. The two literals are joined into one JSON text.
constexpr const char* kConfigBody =
    R"({"nppa_enable":true,"provide_user_info_enable":null,"app_auth_item":null,)"
    R"("app_pay_item":[{"category":2,"enable":true}],"unknown":1})";

// Gives each address its own text, so a lookup that picks the wrong field fails with a visibly
// wrong URL. The values are positional and must follow the member order of ServiceApiAddresses.
ServiceApiAddresses Distinct() {
    return {"https://m.release", "https://m.backup",      "https://o.release",
            "https://internal",  "https://m.invite",      "https://o.invite",
            "https://m.preview", "http://127.0.0.1:7001", "http://127.0.0.1:7002"};
}

// Target and environment are plain ints, cast in the test body, so that a row can also carry
// numbers the table has no address for, such as target 2 or environment 4.
struct UrlCase {
    int target;
    int environment;
    bool backup;
    const char* url;
};

class BaseUrlTableTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(BaseUrlTableTest, EveryCellOfTheTable) {
    const auto& c = GetParam();
    ServiceApiSettings::Set(Distinct());
    EXPECT_EQ(ServiceApiSettings::BaseURL(static_cast<ServiceTarget>(c.target),
                                          static_cast<ServiceEnvironment>(c.environment), c.backup),
              c.url);
}

// The backup flag matters just for target 0 in environment 0: {0, 0, true} gives the backup, while
// {0, 1, true} still gives the internal address, which both targets share. A target or environment
// without an entry yields an empty string, not an exception.
INSTANTIATE_TEST_SUITE_P(
    Cells, BaseUrlTableTest,
    ::testing::Values(
        UrlCase{0, 0, false, "https://m.release"}, UrlCase{0, 0, true, "https://m.backup"},
        UrlCase{0, 1, true, "https://internal"}, UrlCase{0, 2, true, "https://m.invite"},
        UrlCase{0, 3, true, "https://m.preview"}, UrlCase{0, -99, true, "http://127.0.0.1:7001"},
        UrlCase{1, 0, false, "https://o.release"},
        UrlCase{1, 0, true, "https://o.release"},  // overseas has no backup
        UrlCase{1, 1, false, "https://internal"}, UrlCase{1, 2, false, "https://o.invite"},
        UrlCase{1, 3, false, ""},  // overseas has no Preview
        UrlCase{1, -99, false, "http://127.0.0.1:7002"}, UrlCase{2, 0, false, ""},
        UrlCase{0, 4, false, ""}, UrlCase{1, -1, false, ""}));

TEST(ServiceApiSettingsTest, BuildDefaultsAreHttpsExceptTheLoopbackDevelopmentServers) {
    const auto defaults = ServiceApiAddresses::BuildDefaults();
    EXPECT_EQ(defaults.MainlandDevelopLocalServiceApiBaseURL, "http://127.0.0.1");
    EXPECT_EQ(defaults.OverseasDevelopLocalServiceApiBaseURL, "http://127.0.0.1:8004");
    for (const auto* url :
         {&defaults.DefaultMainlandServiceApiBaseURL, &defaults.BackupMainlandServiceApiBaseURL,
          &defaults.DefaultOverseasServiceApiBaseURL, &defaults.InternalServiceApiBaseURL,
          &defaults.MainlandInvitationServiceApiBaseURL,
          &defaults.OverseasInvitationServiceApiBaseURL,
          &defaults.MainlandPreviewServiceApiBaseURL}) {
        EXPECT_TRUE(platform::StartsWith(*url, "https://")) << *url;
        // Request paths are appended with their own leading slash, as in "/v2/app/init_info", so a
        // base that ended in one would double it.
        EXPECT_FALSE(platform::EndsWith(*url, "/")) << *url;
    }
    // An empty argument brings no new address for its side: the mainland one changes, and the
    // overseas one still reads as the default checked above.
    ServiceApiSettings::SetDevelopLocal("http://127.0.0.1:5000", "");
    EXPECT_EQ(ServiceApiSettings::Get().MainlandDevelopLocalServiceApiBaseURL,
              "http://127.0.0.1:5000");
    EXPECT_EQ(ServiceApiSettings::Get().OverseasDevelopLocalServiceApiBaseURL,
              "http://127.0.0.1:8004");
}

TEST(ServiceApiSettingsTest, RefusesAnAddressThatIsNeitherHttpsNorPlainHttpToTheLoopback) {
    // Kept to prove that a refused call is all or nothing: one bad address among nine must leave
    // the stored ones as they were.
    const auto before = ServiceApiSettings::Get();
    auto addresses = Distinct();
    addresses.InternalServiceApiBaseURL = "http://sdk-api.internal.example";
    EXPECT_THROW(ServiceApiSettings::Set(addresses), std::invalid_argument);
    // A private network address is not the loopback, so plain http to it is refused like any other
    // host.
    EXPECT_THROW(ServiceApiSettings::SetDevelopLocal("http://10.0.0.2:8004", ""),
                 std::invalid_argument);
    EXPECT_THROW(ServiceApiSettings::SetDevelopLocal("", "http://127.0.0.1:1@other.example"),
                 std::invalid_argument);
    EXPECT_EQ(ServiceApiSettings::Get().InternalServiceApiBaseURL, before.InternalServiceApiBaseURL)
        << "nothing changed";
    EXPECT_EQ(ServiceApiSettings::Get().OverseasDevelopLocalServiceApiBaseURL,
              before.OverseasDevelopLocalServiceApiBaseURL);
    addresses.InternalServiceApiBaseURL = "";  // no address is allowed
    ServiceApiSettings::Set(addresses);
    // The loopback may also be written as the IPv6 literal or as localhost.
    ServiceApiSettings::SetDevelopLocal("http://[::1]:7001", "http://localhost:7002");
    EXPECT_EQ(ServiceApiSettings::Get().OverseasDevelopLocalServiceApiBaseURL,
              "http://localhost:7002");
}

// The SDK started for real (core modules, configuration, initialize) over
// the recording HTTP service.
class ServerConfigurationTest : public testsupport::NetworkFixture {
protected:
    // Replaces three addresses by loopback ports, so that a request shows where it went: 9 is the
    // mainland release, 11 its backup, 12 the overseas release. The observer is added here, ahead
    // of Start(), because the Invitation environment posts its configuration while Start() is
    // still running.
    void SetUp() override {
        NetworkFixture::SetUp();
        auto addresses = Distinct();
        addresses.DefaultMainlandServiceApiBaseURL = "http://127.0.0.1:9";
        addresses.BackupMainlandServiceApiBaseURL = "http://127.0.0.1:11";
        addresses.DefaultOverseasServiceApiBaseURL = "http://127.0.0.1:12";
        ServiceApiSettings::Set(addresses);
        config_->Environment = ServiceEnvironment::Release;
        ZeltoInitializer::SetDebugLog(true);
        NotificationCenter::Default().AddObserver(
            observer_, NotificationSdkKeys::ServerConfigUpdated,
            [this](const AppServerConfigPtr& config) {
                posted_.push_back(config);
                // Judged at the moment of the notification: the module must already hold this very
                // object and report itself updated. Were the post sent before the store, the
                // journal would read "posted-early" and the order checks would fail.
                journal_.push_back(Configuration().ServerConfig() == config &&
                                           Configuration().IsUpdated()
                                       ? "posted"
                                       : "posted-early");
            });
    }
    // Kept out of SetUp so that a test can change config_ first, as the Invitation test does.
    void Start() {
        RegisterCoreModules();
        ZeltoInitializer::Start(config_);
    }
    // Dereferences what the registry returns, so it may be called only once Start() has registered
    // the modules.
    IRegisterConfiguration& Configuration() {
        return *ModuleRegister::Service().Get<IRegisterConfiguration>(
            ServiceIdentifier::Configuration);
    }
    std::string Url(std::size_t i) const { return http_->At(i).Json()["url"]; }
    // Not filtered by tag: an error line of another module counts too, which matters to tests that
    // check the exact number of lines.
    std::vector<std::string> ErrorLines() {
        std::vector<std::string> out;
        for (const auto& line : Logs().Lines()) {
            if (line.level == platform::LogLevel::Error)
                out.push_back(line.text);
        }
        return out;
    }

    std::vector<AppServerConfigPtr> posted_;
    std::vector<std::string> journal_;
    // Declared after the two vectors its callback writes to, so it is destroyed before them.
    NotificationObserver observer_;
};

TEST_F(ServerConfigurationTest, StartFetchesWithTheExpectedQueryAndMakesTheTimerAtOnce) {
    Start();
    ASSERT_EQ(http_->Count(), 1u);
    const auto info = ModuleRegister::Service().Get<IRegisterNativePlatformInfo>(
        ServiceIdentifier::NativePlatformInfo);
    const auto sent = http_->At(0).Json();
    // The package name is escaped the same way as in the request, so the comparison holds whatever
    // name the platform reports.
    EXPECT_EQ(sent["url"],
              "http://127.0.0.1:9/v2/app/init_info?device_category=android"
              "&package_name=" +
                  platform::EscapeDataString(info->PackageName()) +
                  "&app_id=app-42&channel=official");
    EXPECT_EQ(sent["method"], "GET");
    EXPECT_FALSE(sent.contains("body"));
    EXPECT_EQ(sent["headers"]["app_id"], "app-42");
    EXPECT_FALSE(sent["headers"].contains("Authorization"));
    // Made before any answer, and kept across scene changes.
    auto timer = P().Find(ZSDKConfigUpdateTimer::kObjectName);
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->IsPersistent());
    ASSERT_NE(timer->GetComponent<ZSDKConfigUpdateTimer>(), nullptr);
    // 600 is exact in a float, so a plain equality check is enough.
    EXPECT_EQ(timer->GetComponent<ZSDKConfigUpdateTimer>()->updateInterval, 600.0f);
    EXPECT_FALSE(Configuration().IsUpdated());
    EXPECT_TRUE(posted_.empty());
}

TEST_F(ServerConfigurationTest, SuccessStoresFlagsPostsThenAnswersTheCaller) {
    Start();
    http_->Respond(0, 200, kConfigBody);
    ASSERT_EQ(posted_.size(), 1u);
    const auto stored = Configuration().ServerConfig();
    ASSERT_NE(stored, nullptr);
    // Compares pointers: observers receive the stored object itself, not an equal copy.
    EXPECT_EQ(stored, posted_[0]);
    EXPECT_TRUE(stored->EnableNPPA);
    EXPECT_FALSE(stored->EnablePrivacyProfile);  // null keeps the default
    EXPECT_TRUE(stored->AuthItems.empty());
    ASSERT_EQ(stored->PayItems.size(), 1u);
    EXPECT_EQ(stored->PayItems[0].Category, 2);
    std::vector<std::string> fetchLines;
    // Keeps just the lines about the app configuration, so that other start-up lines of the core
    // cannot disturb the exact comparison below.
    for (const auto& line : CoreLines()) {
        if (line.find("应用配置") != std::string::npos)
            fetchLines.push_back(line);
    }
    EXPECT_EQ(fetchLines, (std::vector<std::string>{"发起当前应用配置请求", "获取应用配置成功",
                                                    "初始应用配置获取成功"}));

    // A fetch asked for by a caller, made after the initial one. Its callback checks that the new
    // configuration is already stored when the caller hears of it.
    Configuration().FetchServerConfig(
        ResultCallable<AppServerConfigPtr>([this](const AppServerConfigPtr& c) {
            journal_.push_back(c == Configuration().ServerConfig() ? "caller" : "caller-early");
        }));
    http_->Respond(1, 200, R"({"nppa_enable":false})");
    // The first "posted" belongs to the answer at start; the second answer is stored, then posted,
    // then handed to the caller, in that order.
    EXPECT_EQ(journal_, (std::vector<std::string>{"posted", "posted", "caller"}));
    EXPECT_FALSE(Configuration().ServerConfig()->EnableNPPA);
}

TEST_F(ServerConfigurationTest, FirstFetchFailureSwitchesMainlandReleaseToTheBackupOnce) {
    Start();
    http_->Respond(0, 502, "<html>bad gateway</html>");
    const auto errors = ErrorLines();
    ASSERT_EQ(errors.size(), 3u);  // the undecodable error answer, then the two fetch lines
    EXPECT_EQ(errors[1], "[ ZeltoCore ] 获取应用配置失败，502 - <html>bad gateway</html>");
    EXPECT_EQ(errors[2], "[ ZeltoCore ] 初始应用配置获取失败，502 - <html>bad gateway</html>");
    // The test runs no frame between the failed answer and this count, so the retry does not wait
    // for a timer tick.
    ASSERT_EQ(http_->Count(), 2u);
    // rfind with position 0 finds a match only at the very start, so a result of 0 means "begins
    // with".
    EXPECT_EQ(Url(0).rfind("http://127.0.0.1:9/v2/app/init_info?", 0), 0u);
    EXPECT_EQ(Url(1).rfind("http://127.0.0.1:11/v2/app/init_info?", 0), 0u);
    EXPECT_EQ(Configuration().ServiceApiBaseURL(), "http://127.0.0.1:11");

    // The second fetch's failure ends it: no third attempt, the backup stays.
    http_->FailExchange(1, -3, "connection refused");
    EXPECT_EQ(http_->Count(), 2u);
    EXPECT_EQ(ErrorLines().back(), "[ ZeltoCore ] 获取应用配置失败，-3 - connection refused");
    EXPECT_FALSE(Configuration().IsUpdated());
    // The switch is lasting state and not part of one retry: a later fetch with no callback still
    // goes to port 11.
    Configuration().FetchServerConfig({});
    EXPECT_EQ(Url(2).rfind("http://127.0.0.1:11/", 0), 0u);
}

TEST_F(ServerConfigurationTest, OverseasAndNonProductionRefetchTheSameAddress) {
    for (auto [target, environment, base] :
         {std::tuple{ServiceTarget::Overseas, ServiceEnvironment::Release, "http://127.0.0.1:12"},
          std::tuple{ServiceTarget::Mainland, ServiceEnvironment::DevelopLocal,
                     "http://127.0.0.1:9"}}) {
        // The configuration object is changed in place after the start. The second pass therefore
        // also shows that target and environment are read when a request is made.
        config_->Target = target;
        config_->Environment = environment;
        // The local address is set to port 9, so a wrong move to the mainland backup would show as
        // port 11.
        ServiceApiSettings::SetDevelopLocal("http://127.0.0.1:9", "");
        // The SDK starts once, in the first pass, where the module retries by itself. By the
        // second pass that initial retry is used up, so the test refetches from its own error
        // callback.
        if (http_->Count() == 0) {
            Start();
        } else {
            Configuration().FetchServerConfig(ResultCallable<AppServerConfigPtr>(
                {}, [this](const ServiceError&) { Configuration().FetchServerConfig({}); }));
        }
        // The index of the request just sent: 0 in the first pass and, after two requests there, 2
        // in the second. Its retry is then first + 1, hence the count of first + 2.
        const std::size_t first = http_->Count() - 1;
        http_->FailExchange(first, -6, "timed out");
        ASSERT_EQ(http_->Count(), first + 2);
        EXPECT_EQ(Url(first).rfind(std::string(base) + "/v2/", 0), 0u) << Url(first);
        EXPECT_EQ(Url(first + 1).rfind(std::string(base) + "/v2/", 0), 0u) << Url(first + 1);
    }
}

TEST_F(ServerConfigurationTest, InvitationSendsNothingAndPostsADefaultDuringStart) {
    config_->Environment = ServiceEnvironment::Invitation;
    Start();
    EXPECT_EQ(http_->Count(), 0u);
    ASSERT_EQ(posted_.size(), 1u);  // before Start returned
    ASSERT_NE(posted_[0], nullptr);
    EXPECT_TRUE(posted_[0]->PayItems.empty() && posted_[0]->AuthItems.empty());
    EXPECT_FALSE(posted_[0]->EnableNPPA || posted_[0]->EnablePrivacyProfile);
    EXPECT_TRUE(Configuration().IsUpdated());
    EXPECT_TRUE(Logs().Contains("当前环境为邀请测试环境，跳过应用配置请求"));
    EXPECT_NE(P().Find(ZSDKConfigUpdateTimer::kObjectName), nullptr);

    // Each refresh tick posts a fresh default configuration.
    P().RunFrame(16);
    P().RunFrame(600000);
    ASSERT_EQ(posted_.size(), 2u);
    // Another object with the same default content, so observers can tell the two posts apart by
    // pointer.
    EXPECT_NE(posted_[1], posted_[0]);
    EXPECT_EQ(http_->Count(), 0u);
}

TEST_F(ServerConfigurationTest, RefreshesEvery600SecondsOfGameTimeAcrossSceneChanges) {
    Start();
    http_->Respond(0, 200, kConfigBody);
    P().RunFrame(16);  // the timer starts: first due 600 s from now
    // One millisecond short of 600 s. The next frame of 1 ms completes the interval, which pins
    // the due time exactly.
    P().RunFrame(599999);
    EXPECT_EQ(http_->Count(), 1u);
    P().RunFrame(1);
    ASSERT_EQ(http_->Count(), 2u);
    EXPECT_EQ(Url(1), Url(0));

    // A failed refresh keeps what was stored and does not switch addresses.
    http_->Respond(1, 500, R"({"code":9,"message":"busy"})");
    EXPECT_TRUE(Configuration().IsUpdated());
    EXPECT_EQ(Configuration().ServerConfig(), posted_.at(0));
    EXPECT_EQ(http_->Count(), 2u);

    // The refresh has to go on after this, which is why the timer object is persistent.
    P().UnloadScene();
    P().SetTimeScale(0);  // game time paused: no refresh
    P().RunFrame(600000);
    EXPECT_EQ(http_->Count(), 2u);
    P().SetTimeScale(1);
    P().RunFrame(600000);
    ASSERT_EQ(http_->Count(), 3u);
    // The failed refresh did not move to the backup; that switch belongs to the failure of the
    // first fetch.
    EXPECT_EQ(Url(2).rfind("http://127.0.0.1:9/", 0), 0u);
    http_->Respond(2, 200, R"({"app_auth_item":[{"category":1,"enable":true}]})");
    // Two posts for three answers: the failed refresh sent none.
    ASSERT_EQ(posted_.size(), 2u);
    EXPECT_EQ(Configuration().ServerConfig()->AuthItems.size(), 1u);
}

TEST_F(ServerConfigurationTest, FetchWithoutNetworkModuleAnswersTheCallerOnce) {
    // Built directly, without Start(), so no network module is registered. The fetch must still
    // finish: one failure with code -1 and one finally call, instead of leaving the caller
    // waiting.
    auto configuration = std::make_shared<InternalConfiguration>(config_);
    Outcome<AppServerConfigPtr> outcome;
    configuration->FetchServerConfig(outcome.Callable());
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.finallies, 1);
    EXPECT_EQ(outcome.error.Code(), -1);
    EXPECT_EQ(ErrorLines().size(), 1u);
}

// A member that does not fit its type makes the answer undecodable: cut to
// 32 bits this category would read 1, a login option.
TEST_F(ServerConfigurationTest, ACategoryBeyond32BitsIsADecodeErrorNotCategoryOne) {
    Start();
    http_->Respond(0, 200, R"({"app_auth_item":[{"category":4294967297,"enable":true}]})");
    EXPECT_TRUE(posted_.empty());
    EXPECT_FALSE(Configuration().IsUpdated());
    // The HTTP status was 200, yet the code is -1: a decoding failure is reported with the SDK's
    // own code. The two lines are the fetch failure and the one for the initial fetch.
    ASSERT_EQ(ErrorLines().size(), 2u);
    EXPECT_EQ(ErrorLines()[0].rfind("[ ZeltoCore ] 获取应用配置失败，-1 - ", 0), 0u);
    EXPECT_EQ(http_->Count(), 2u);  // the first fetch failed: the backup gateway
}

// An empty body or JSON null is no configuration: a failed fetch.
class NoConfigurationAnswerTest : public ServerConfigurationTest,
                                  public ::testing::WithParamInterface<const char*> {};

// Status 200 alone is not success here. The answer without a configuration takes the same road as
// the 502 above: nothing stored, nothing posted, two error lines and one retry at port 11.
TEST_P(NoConfigurationAnswerTest, TheFirstFetchFailsAndTriesTheBackupGateway) {
    Start();
    http_->Respond(0, 200, GetParam());
    EXPECT_TRUE(posted_.empty());
    EXPECT_FALSE(Configuration().IsUpdated());
    EXPECT_EQ(Configuration().ServerConfig(), nullptr);
    EXPECT_EQ(
        ErrorLines(),
        (std::vector<std::string>{
            "[ ZeltoCore ] 获取应用配置失败，-1 - the server answered no configuration",
            "[ ZeltoCore ] 初始应用配置获取失败，-1 - the server answered no configuration"}));
    ASSERT_EQ(http_->Count(), 2u);
    EXPECT_EQ(Url(1).rfind("http://127.0.0.1:11/", 0), 0u);
}

TEST_P(NoConfigurationAnswerTest, ARefreshKeepsTheStoredConfigurationAndTheTimerTriesAgain) {
    Start();
    http_->Respond(0, 200, kConfigBody);
    ASSERT_EQ(posted_.size(), 1u);
    const AppServerConfigPtr stored = Configuration().ServerConfig();
    ASSERT_NE(stored, nullptr);
    // Starts the timer; the 600000 ms that follow then make exactly one refresh due.
    P().RunFrame(16);
    P().RunFrame(600000);
    ASSERT_EQ(http_->Count(), 2u);

    http_->Respond(1, 200, GetParam());
    EXPECT_EQ(posted_.size(), 1u);  // observers are not told
    EXPECT_TRUE(Configuration().IsUpdated());
    EXPECT_EQ(Configuration().ServerConfig(), stored);
    // One line where the first fetch writes two, because the line about the initial configuration
    // is not logged for a refresh.
    EXPECT_EQ(ErrorLines(),
              (std::vector<std::string>{
                  "[ ZeltoCore ] 获取应用配置失败，-1 - the server answered no configuration"}));
    EXPECT_EQ(http_->Count(), 2u);  // a refresh failure does not switch addresses

    // The failure did not stop the timer: after another full interval it asks the same address
    // again.
    P().RunFrame(600000);
    ASSERT_EQ(http_->Count(), 3u);
    EXPECT_EQ(Url(2), Url(0));
    http_->Respond(2, 200, "{}");  // an empty object is a configuration: all defaults
    ASSERT_EQ(posted_.size(), 2u);
    EXPECT_EQ(Configuration().ServerConfig(), posted_[1]);
    EXPECT_TRUE(Configuration().ServerConfig()->PayItems.empty());
}

INSTANTIATE_TEST_SUITE_P(Answers, NoConfigurationAnswerTest, ::testing::Values("", "null"),
                         [](const auto& info) {
                             // Looks at the first character: for "" it is the terminator, giving
                             // "EmptyBody", and for "null" it is 'n', giving "Null". The name must
                             // not be built from the value itself, as googletest refuses an empty
                             // test name.
                             return std::string(*info.param ? "Null" : "EmptyBody");
                         });

}  // namespace
