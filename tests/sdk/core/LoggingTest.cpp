#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sdk/core/ZeltoSdk.h"
#include "tests/support/sdk/SdkFixture.h"

namespace {

using namespace Quorvel::Sdk::Core;

constexpr const char* kLogger = "com.quorvel.sdk.bridge.base.engine.Logger4Engine";
constexpr const char* kWrapper = "com.quorvel.sdk.bridge.base.engine.ZeltoSdkWrapper4Engine";

class TestLogManager final : public ZeltoLogAbstract {
public:
    std::string TagName() const override { return "[ ZeltoTest ]"; }
};

// The log managers against a recording fake of the Android log sink.
class LoggingTest : public testsupport::PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        android_.Register(kLogger);
        android_.Register(kWrapper);
        android_.Answer(kWrapper, "DeviceInfos", "{}");
    }
    // "<method> <tag>|<text>" of every log call.
    std::vector<std::string> Sent() const {
        std::vector<std::string> out;
        for (const auto& c : android_.Calls()) {
            if (c.method.rfind("Log", 0) != 0)
                continue;
            out.push_back(c.method + " " + c.args.at(0).As<std::string>() + "|" +
                          c.args.at(1).As<std::string>());
        }
        return out;
    }
    testsupport::RecordingAndroidSide android_;
};

TEST_F(LoggingTest, InfoAndWarningOnlyWhileEnabledErrorAlways) {
    Logger::Info("i1");
    Logger::Warning("w1");
    Logger::Network("n1");
    Logger::Error("e1");
    ZeltoInitializer::SetDebugLog(true);
    EXPECT_TRUE(ZeltoInitializer::DebugLog());
    Logger::Info("i2");
    Logger::Warning("w2");
    Logger::Error("e2");
    EXPECT_EQ(Sent(), (std::vector<std::string>{
                          "LogError [ ZeltoCore ]|e1", "LogInfo [ ZeltoCore ]|i2",
                          "LogWarning [ ZeltoCore ]|w2", "LogError [ ZeltoCore ]|e2"}));
}

TEST_F(LoggingTest, NetworkLinesCarryASmallThreadIdWithTheMainThreadAsOne) {
    Logger::SetEnable(true);
    Logger::Network("on main");
    std::string worker1, worker2;
    std::thread([&] {
        Logger::Network("a");
        Logger::Network("b");
        worker1 = std::to_string(SmallThreadId());
    }).join();
    std::thread([&] { worker2 = std::to_string(SmallThreadId()); }).join();

    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], "LogInfo [ ZeltoCore ]|<Network>-<thread=1> on main");
    EXPECT_EQ(sent[1], "LogInfo [ ZeltoCore ]|<Network>-<thread=" + worker1 + "> a");
    EXPECT_EQ(sent[2], "LogInfo [ ZeltoCore ]|<Network>-<thread=" + worker1 + "> b");
    EXPECT_GE(std::stoi(worker1), 2);
    EXPECT_NE(worker1, worker2);
    EXPECT_EQ(SmallThreadId(), 1);
}

TEST_F(LoggingTest, LogAllBeforeTheFirstUseEnablesEveryManager) {
    ZeltoInitializer::SetDebugLogAll(true);
    EXPECT_TRUE(ZeltoInitializer::DebugLogAll());
    TestLogManager module;
    module.Info("module line");
    Logger::Info("core line");
    EXPECT_EQ(Sent(), (std::vector<std::string>{"LogInfo [ ZeltoTest ]|module line",
                                                "LogInfo [ ZeltoCore ]|core line"}));
    EXPECT_EQ(android_.CallsOf("EnableLog").at(0).args.at(0),
              platform::android::AndroidValue(true));
}

TEST_F(LoggingTest, LogAllAfterAManagerExistsLeavesItsSwitchAlone) {
    Logger::Info("creates the core manager");
    TestLogManager early;
    ZeltoInitializer::SetDebugLogAll(true);
    TestLogManager late;
    Logger::Info("still filtered");
    early.Warning("still filtered");
    late.Warning("late line");
    ZeltoInitializer::SetDebugLog(true);
    Logger::Info("now written");
    ZeltoInitializer::SetDebugLogAll(false);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"LogWarning [ ZeltoTest ]|late line",
                                                "LogInfo [ ZeltoCore ]|now written"}));
    const auto enables = android_.CallsOf("EnableLog");
    ASSERT_EQ(enables.size(), 2u);
    EXPECT_EQ(enables[1].args.at(0), platform::android::AndroidValue(false));
}

TEST_F(LoggingTest, EveryWriteOfTheCoreSwitchRaisesTheEventChangedOrNot) {
    std::vector<bool> seen;
    auto subscription = Logger::OnLogEnableChanged().Add([&](bool v) { seen.push_back(v); });
    Logger::SetEnable(false);
    ZeltoInitializer::SetDebugLog(true);
    ZeltoInitializer::SetDebugLog(true);
    EXPECT_EQ(seen, (std::vector<bool>{false, true, true}));
}

struct MaskCase {
    const char* name;
    std::string text;
    std::string masked;
};
void PrintTo(const MaskCase& c, std::ostream* os) {
    *os << c.name;
}

class MaskJsonTextTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskJsonTextTest, MasksSecretMembers) {
    EXPECT_EQ(SecretMasking::MaskJsonText(GetParam().text), GetParam().masked);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MaskJsonTextTest,
    ::testing::Values(
        MaskCase{"Tokens", R"({"access_token":"abc","refresh_token":"def","expires_in":7200})",
                 R"({"access_token":"***","refresh_token":"***","expires_in":7200})"},
        MaskCase{"PasswordAndCode",
                 R"({"new_account":"13800000000","password":"5f4dcc3b","chk_code":"1234"})",
                 R"({"new_account":"13800000000","password":"***","chk_code":"***"})"},
        MaskCase{"NumericCodeIsAnErrorCode", R"({"code":1001,"message":"bad"})",
                 R"({"code":1001,"message":"bad"})"},
        MaskCase{"TextCodeIsAVerificationCode", R"({"code":"douyin-oauth"})", R"({"code":"***"})"},
        MaskCase{"IdentityNumber", R"({"id_number":"110101199003070000","name":"张三"})",
                 R"({"id_number":"***","name":"张三"})"},
        MaskCase{"AuthorizationHeader",
                 R"({"Authorization":"Bearer abc","Content-Type":"application/json"})",
                 R"({"Authorization":"***","Content-Type":"application/json"})"},
        MaskCase{"CaseAndDashesIgnored", R"([{"PassWord":"p"},{"X-Auth-Token":"t"}])",
                 R"([{"PassWord":"***"},{"X-Auth-Token":"***"}])"},
        MaskCase{"NestedValueMaskedWhole", R"({"data":{"token":{"access_token":"a"},"uid":"u"}})",
                 R"({"data":{"token":"***","uid":"u"}})"},
        MaskCase{
            "JsonInsideAString",
            R"({"statusCode":200,"headers":"{\"Set-Cookie\":\"s=1\"}","body":"{\"access_token\":\"abc\"}"})",
            R"({"statusCode":200,"headers":"{\"Set-Cookie\":\"***\"}","body":"{\"access_token\":\"***\"}"})"},
        MaskCase{"NotJson", R"({"password": "x", "token":42, broken)",
                 R"({"password": "***", "token":"***", broken)"},
        MaskCase{"PlainText", "hello world", "hello world"}, MaskCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SecretMaskingTest, HeaderAndParameterMaps) {
    const std::map<std::string, std::string> headers = {
        {"Authorization", "Bearer abc"}, {"app_id", "1"}, {"Content-Type", "application/json"}};
    EXPECT_EQ(
        SecretMasking::MaskMap(headers),
        (std::map<std::string, std::string>{
            {"Authorization", "***"}, {"app_id", "1"}, {"Content-Type", "application/json"}}));

    const std::vector<std::pair<std::string, platform::OrderedJson>> parameters = {
        {"password", "5f4dcc3b"},
        {"code_category", 1},
        {"extra", {{"sms_code", "1234"}, {"n", 1}}}};
    const auto masked = SecretMasking::MaskMap(parameters);
    EXPECT_EQ(masked[0].second, "***");
    EXPECT_EQ(masked[1].second, 1);
    EXPECT_EQ(masked[2].second.dump(), R"({"sms_code":"***","n":1})");
}

TEST(SecretMaskingTest, UrlQueries) {
    EXPECT_EQ(
        SecretMasking::MaskUrlQuery("https://h.test/v1/a?phone=138&sms_code=1234&token=abc#top"),
        "https://h.test/v1/a?phone=138&sms_code=***&token=***#top");
    EXPECT_EQ(SecretMasking::MaskUrlQuery("https://h.test/v1/a?pass%77ord=x&flag"),
              "https://h.test/v1/a?pass%77ord=***&flag");
    EXPECT_EQ(SecretMasking::MaskUrlQuery("https://h.test/v1/a"), "https://h.test/v1/a");
    EXPECT_EQ(SecretMasking::MaskUrlQuery("https://h.test/v1/a?"), "https://h.test/v1/a?");
}

TEST(SecretMaskingTest, SecretNames) {
    for (const char* name : {"authorization", "password", "new_password", "access_token",
                             "refreshToken", "chk_code", "sms_code", "wx_code", "authCode",
                             "auth-code", "id_number", "ID_CARD", "mac_key", "Cookie"}) {
        EXPECT_TRUE(SecretMasking::IsSecretName(name)) << name;
    }
    for (const char* name :
         {"code", "code_category", "message", "user_id", "device_id", "app_id", "name", "kid"}) {
        EXPECT_FALSE(SecretMasking::IsSecretName(name)) << name;
    }
}

}  // namespace
