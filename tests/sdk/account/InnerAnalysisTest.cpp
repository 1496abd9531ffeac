/*
 * Checks the analytics reporting by reading the text of the calls it makes on a recording bridge.
 * The fixture installs that bridge, and its Initialize() helper registers a fresh configuration
 * and settings, then runs the initialisation under test. The later tests send events and compare
 * name, JSON members and member order as exact text. The bridge pointer and the saved click record
 * are static state reached through InnerAnalysis, so SetUp puts both in a known state and TearDown
 * takes the bridge out again.
 */
#include "sdk/account/InnerAnalysis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/core/ZeltoSdk.h"
#include "tests/sdk/account/AccountFixture.h"
#include "tests/support/sdk/RecordingAccountBridge.h"

namespace {

using namespace Quorvel::Sdk::Account;
namespace Core = Quorvel::Sdk::Core;

// Shaped like the real pairs (prefix of three capitals and "_"), not real.
AnalyticsConfig Credentials() {
    // The mainland pairs and the endpoint are set here, while the overseas side keeps its
    // defaults. The overseas rows of the table below rely on this to get a warning even with
    // credentials.
    AnalyticsConfig config;
    config.MainlandRelease = {"RLS_0123456789abcdefghij", "RLS_secret0123456789abcdefghijkl"};
    config.MainlandTest = {"TST_0123456789abcdefghij", "TST_secret0123456789abcdefghijkl"};
    config.EndPoint = "https://ingest.example/events";
    return config;
}

class InnerAnalysisTest : public accounttest::AccountFixture {
protected:
    void SetUp() override {
        AccountFixture::SetUp();
        InnerAnalysis::SetBridge(&bridge_);
        // The click record is static and would carry a click saved by an earlier test into this
        // one.
        InnerAnalysis::TempParams() = platform::OrderedJson::object();
    }
    void TearDown() override {
        // bridge_ dies with the fixture, so the static pointer to it has to go first.
        InnerAnalysis::SetBridge(nullptr);
        AccountFixture::TearDown();
    }
    void Initialize(Core::ServiceTarget target, Core::ServiceEnvironment environment,
                    AnalyticsConfig settings) {
        // The configuration is rebuilt for each call because target and environment differ from
        // row to row.
        config_ = std::make_shared<Core::ZeltoConfiguration>("app-42", target);
        config_->Environment = environment;
        // The previous configuration is taken out before the new one is registered, as a test may
        // call this helper several times.
        Core::ModuleRegister::Service().UnRegister(Core::ServiceIdentifier::Configuration);
        RegisterConfiguration();
        AnalyticsSettings::Set(std::move(settings));
        // Clearing just before the initialisation leaves the calls of this round alone in the
        // list; events reported earlier disappear from Events() as well.
        bridge_.calls.clear();
        InnerAnalysis::Initialize();
    }
    std::vector<std::string> Events() const {
        std::vector<std::string> out;
        for (const auto& c : bridge_.calls) {
            // The prefix has 20 characters, and the length of size - 21 also drops the closing
            // bracket: "ReportAnalysisEvent(bare, {})" has 29 characters and gives the 8 of "bare,
            // {}".
            if (c.rfind("ReportAnalysisEvent(", 0) == 0)
                out.push_back(c.substr(20, c.size() - 21));
        }
        return out;
    }
    testsupport::RecordingBridge bridge_;
};

TEST_F(InnerAnalysisTest, EnablingTakesThePairOfTheEnvironment) {
    using Core::ServiceEnvironment;
    using Core::ServiceTarget;
    // The closing bracket of the recorded call is part of this tail, so a row's text is the whole
    // call.
    const std::string endpoint = ", https://ingest.example/events)";
    struct Case {
        ServiceTarget target;
        ServiceEnvironment environment;
        bool credentials;
        std::string call;     // "" when not enabled
        std::string warning;  // "" when none
    };
    // Internal and DevelopLocal share the test pair and Release has its own. The rows without a
    // call expect a warning that names region and environment.
    const std::vector<Case> cases = {
        {ServiceTarget::Mainland, ServiceEnvironment::Internal, true,
         "EnableAnalysis(TST_0123456789abcdefghij, TST_secret0123456789abcdefghijkl" + endpoint, ""},
        {ServiceTarget::Mainland, ServiceEnvironment::DevelopLocal, true,
         "EnableAnalysis(TST_0123456789abcdefghij, TST_secret0123456789abcdefghijkl" + endpoint, ""},
        {ServiceTarget::Mainland, ServiceEnvironment::Release, true,
         "EnableAnalysis(RLS_0123456789abcdefghij, RLS_secret0123456789abcdefghijkl" + endpoint, ""},
        {ServiceTarget::Mainland, ServiceEnvironment::Internal, false, "",
         "（大陆-测试环境）未配置数据分析服务上报参数"},
        {ServiceTarget::Mainland, ServiceEnvironment::Release, false, "",
         "（大陆-正式环境）未配置数据分析服务上报参数"},
        {ServiceTarget::Overseas, ServiceEnvironment::Release, true, "",
         "（海外-正式环境）未配置数据分析服务上报参数"},
        {ServiceTarget::Overseas, ServiceEnvironment::Internal, true, "",
         "（海外-测试环境）未配置数据分析服务上报参数"},
    };
    for (const auto& c : cases) {
        // The log is emptied for each row, so the counts below belong to one initialisation.
        Logs().Clear();
        Initialize(c.target, c.environment, c.credentials ? Credentials() : AnalyticsConfig());
        EXPECT_EQ(bridge_.calls, c.call.empty() ? std::vector<std::string>{}
                                                : std::vector<std::string>{c.call})
            << c.warning;
        // The common end of the text counts a warning for whichever environment; the next check
        // then pins the right one. Together they rule out an extra warning for another
        // environment.
        EXPECT_EQ(AccountLinesWith("未配置数据分析服务上报参数").size(), c.warning.empty() ? 0u : 1u);
        if (!c.warning.empty()) {
            EXPECT_EQ(AccountLinesWith(c.warning).size(), 1u) << c.warning;
        }
        for (const auto& line : Logs().Texts()) {
            // The two fragments cover both halves of a pair: the secrets contain "_secret" and the
            // key ids "_0123456789".
            EXPECT_EQ(line.find("_secret"), std::string::npos) << line;
            EXPECT_EQ(line.find("_0123456789"), std::string::npos) << line;
        }
    }
    // The last row is overseas and enabled nothing, yet the app id has been taken over.
    EXPECT_EQ(InnerAnalysis::Id(), "app-42");
}

TEST_F(InnerAnalysisTest, HalfAPairOrNoEndpointIsNotConfigured) {
    auto noEndpoint = Credentials();
    noEndpoint.EndPoint.clear();
    auto halfPair = Credentials();
    halfPair.MainlandTest.AccessKeySecret.clear();
    // Each round starts with an empty call list but the log is kept, which is why the count after
    // the loop is 2, one warning per round.
    for (const auto& settings : {noEndpoint, halfPair}) {
        Initialize(Core::ServiceTarget::Mainland, Core::ServiceEnvironment::Internal, settings);
        EXPECT_TRUE(bridge_.calls.empty());
    }
    EXPECT_EQ(AccountLinesWith("（大陆-测试环境）未配置数据分析服务上报参数").size(), 2u);
}

TEST_F(InnerAnalysisTest, EventsCarryTheirPropertiesInOrderThenAppIdAndVersion) {
    // Reporting works before the initialisation; the app id is then an empty string and not left
    // out.
    InnerAnalysis::ReportPageShow("early");
    EXPECT_EQ(Events(), std::vector<std::string>{
                            R"(page_show, {"curr_page":"early","app_id":"","sdk_version":"2.6.6"})"})
        << "an empty app id before Initialize";
    // No credentials are given, and the events below still reach the bridge.
    Initialize(Core::ServiceTarget::Overseas, Core::ServiceEnvironment::Internal, AnalyticsConfig());
    InnerAnalysis::ReportPageShow("登录");
    InnerAnalysis::ReportButtonClick("登录", "游客登录", "post", false);
    InnerAnalysis::ReportButtonClickRes("验证码登录", "发送验证码", "{}", 200, "ok");
    // A ready-made string goes out unchanged, without the two common members.
    InnerAnalysis::ReportEvent("charge_start", std::string(R"({"raw":1})"));
    InnerAnalysis::ReportEvent("bare");
    // The cast gives the null argument the pointer type; the event then carries just the common
    // members.
    InnerAnalysis::ReportEvent("null", static_cast<platform::OrderedJson*>(nullptr));
    const std::string tail = R"("app_id":"app-42","sdk_version":"2.6.6"})";
    EXPECT_EQ(Events(),
              (std::vector<std::string>{
                  R"(page_show, {"curr_page":"登录",)" + tail,
                  R"(button_click, {"curr_page":"登录","click_button":"游客登录",)" + tail,
                  R"(button_click_res, {"curr_page":"验证码登录","click_button":"发送验证码",)"
                  R"("post_data":"{}","result_code":200,"result_message":"ok",)" + tail,
                  R"(charge_start, {"raw":1})",
                  "bare, {" + tail,
                  "null, {" + tail,
              }));
}

TEST_F(InnerAnalysisTest, TheCallersObjectIsChanged) {
    Initialize(Core::ServiceTarget::Overseas, Core::ServiceEnvironment::Internal, AnalyticsConfig());
    // "sdk_version" is overwritten where it stands, in first place, while "app_id" is new and goes
    // to the end, after "order".
    platform::OrderedJson params{{"sdk_version", "old"}, {"order", "o-1"}};
    InnerAnalysis::ReportEvent("charge_order", &params);
    EXPECT_EQ(params.dump(), R"({"sdk_version":"2.6.6","order":"o-1","app_id":"app-42"})")
        << "an existing member keeps its place";
    InnerAnalysis::ReportEventObject("obj", platform::OrderedJson{{"order", "o-2"}});
    // The number cannot become an object. The event is still sent with the common members, and one
    // log line tells of the failed conversion.
    InnerAnalysis::ReportEventObject("not an object", 42);
    // Index 0 is "charge_order", because Initialize() emptied the list.
    EXPECT_EQ(Events().at(1), R"(obj, {"order":"o-2","app_id":"app-42","sdk_version":"2.6.6"})");
    EXPECT_EQ(Events().at(2), R"(not an object, {"app_id":"app-42","sdk_version":"2.6.6"})");
    EXPECT_EQ(AccountLinesWith("上报 not an object 失败，原因：事件参数转换失败：").size(), 1u);
}

TEST_F(InnerAnalysisTest, ThePendingClickRecord) {
    Initialize(Core::ServiceTarget::Overseas, Core::ServiceEnvironment::Internal, AnalyticsConfig());
    const std::string tail = R"("app_id":"app-42","sdk_version":"2.6.6")";
    // Nothing saved: only the result and the two common members.
    InnerAnalysis::ReportButtonClickResClear(1, "first");
    EXPECT_EQ(Events().back(),
              R"(button_click_res, {"result_code":1,"result_message":"first",)" + tail + "}");

    // The last argument true saves the click, with its post data, for the result reported later.
    InnerAnalysis::ReportButtonClick("登录", "微信", "wechat", true);
    InnerAnalysis::ReportButtonClick("登录", "QQ", "qq", false);  // leaves the record alone
    InnerAnalysis::ReportButtonClickResClear(200, "成功");
    const std::string saved = R"({"curr_page":"登录","click_button":"微信","post_data":"wechat",)";
    EXPECT_EQ(Events().back(),
              "button_click_res, " + saved + R"("result_code":200,"result_message":"成功",)" + tail +
                  "}");
    // Kept until the next save: a second result reports the same click.
    InnerAnalysis::ReportButtonClickResClear(-1, "失败");
    EXPECT_EQ(Events().back(),
              "button_click_res, " + saved + R"("result_code":-1,"result_message":"失败",)" + tail +
                  "}");
    // Saving again replaces the click, and the record then holds the three click members without a
    // result or common member.
    InnerAnalysis::SaveReportButtonClick("一键登录", "本机号码一键登录", "carrier");
    EXPECT_EQ(InnerAnalysis::TempParams().dump(),
              R"({"curr_page":"一键登录","click_button":"本机号码一键登录","post_data":"carrier"})");
    for (const auto& event : Events()) {
        // The comma and space keep "button_click_res" events out. A plain click leaves out its
        // post data, even when it was saved.
        if (event.rfind("button_click, ", 0) == 0) {
            EXPECT_EQ(event.find("post_data"), std::string::npos) << event;
        }
    }
}

}  // namespace
