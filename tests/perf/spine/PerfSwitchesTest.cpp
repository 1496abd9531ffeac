// The remote switches against a loopback server: the request, the replies,
// the failures and the web player's variant.
#include <gmock/gmock.h>

#include <algorithm>

#include "perf/PerfAnalyzerTimeData.h"
#include "perf/PerfAnalyzerToken.h"
#include "perf/capture/device/DeviceInfoManager.h"
#include "platform/base/Text.h"
#include "tests/support/perf/PerfFixture.h"

namespace perftest {
namespace {

using Quorvel::Perf::DeviceInfoManager;
using Quorvel::Perf::PerfAnalyzer;
using Quorvel::Perf::PerfAnalyzerAgent;
using Quorvel::Perf::PerfanalyzerConfigManager;
using Quorvel::Perf::PerfAnalyzerTimeData;
using testing::ElementsAreArray;

// Undoes the URL encoding of one value: "%26" becomes "&" and "+" becomes a space. An escape cut
// off at the end of the text is copied as it stands, because the bound requires both hex digits to
// be present.
std::string Decoded(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 2 < value.size()) {
            out += static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16));
            // Together with the loop's own step this passes the percent sign and its two digits.
            i += 2;
        } else {
            out += value[i] == '+' ? ' ' : value[i];
        }
    }
    return out;
}

// The query's pairs, each value decoded.
std::vector<std::pair<std::string, std::string>> QueryPairs(const std::string& query) {
    // A vector of pairs keeps the order and any repeated key, and the tests compare both; a map
    // would hide a changed order.
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t start = 0;
    while (start < query.size()) {
        auto end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const auto pair = query.substr(start, end - start);
        const auto eq = pair.find('=');
        // Decoding comes after the split, so an encoded "&" or "=" inside a value cannot break the
        // pair. "device=Phone%20%26%20Model" stays one pair with the value "Phone & Model". Keys
        // are taken undecoded.
        out.emplace_back(pair.substr(0, eq), Decoded(pair.substr(eq + 1)));
        start = end + 1;
    }
    return out;
}

class PerfSwitchesTest : public PerfFixture {};

// Follows one successful start from the request through the reply to the features, the clock
// difference, the start callback and the first events. The reply closes switches 5 and 24.
TEST_F(PerfSwitchesTest, StartSendsTheDeviceFactsAndClosesTheListedFeatures) {
    RegisterStandIns();
    int started = 0;
    PerfAnalyzerAgent::SetOnStartFeatureCallBack([&] { ++started; });
    // The reply carries whole seconds, so the local milliseconds are divided before the 30 s lead
    // is added.
    const std::int64_t serverTime = Clock().UtcNowMs() / 1000 + 30;
    ASSERT_TRUE(StartAnalyzer(R"({"feature":"5,24","device_level":2,"time":)" +
                              std::to_string(serverTime) + "}"));

    const auto requests = server_.RequestsTo(kConfigPath);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].Header("Authorization"), kToken);
    // The device and chip names contain "&", "=", "#" and spaces on purpose: they survive the
    // round trip only if the request encodes its values.
    const std::vector<std::pair<std::string, std::string>> facts = {
        {"device", "Phone & Model = #1"},
        {"memory_size", "8192"},
        {"processor_frequency", "2400"},
        {"processor_count", "8"},
        {"device_soc", "Soc A&B C"}};
    EXPECT_THAT(QueryPairs(requests[0].query), ElementsAreArray(facts));

    // Stand-ins in table order, without 5 (CPU) and 24 (screenshots); the
    // sync row is on Android.
    std::vector<std::string> expected;
    // The expected list is filtered from the analyzer's own order and the comparison is ordered,
    // so this also checks that Init runs in the sequence of FeatureOrder.
    for (const auto& name : PerfAnalyzer::FeatureOrder()) {
        if (name != "PerfAnalyzerCPU" && name != "PerfAnalyzerScreenShot" &&
            name != "PerfAnalyzerPerfDog" && name != "PerfAnalyzerKeyEventMessage")
            expected.push_back(name);
    }
    EXPECT_THAT(journal_.Of("Init"), ElementsAreArray(expected));
    // The count of two shows that no feature beyond the two listed ones was logged as closed.
    EXPECT_EQ(Logs().Matching("[Perfanalyzer]CloseFeature: ").size(), 2u);
    EXPECT_TRUE(Logs().Contains("[Perfanalyzer]CloseFeature: PerfAnalyzerCPU"));
    EXPECT_TRUE(Logs().Contains("[Perfanalyzer]CloseFeature: PerfAnalyzerScreenShot"));
    EXPECT_TRUE(Logs().Contains("[Perfanalyzer] 关闭的功能列表【5,24】"));
    EXPECT_EQ(DeviceInfoManager::GetDeviceLevel(), 2);
    // The server is 30 s ahead of the local clock at the answer; the frames
    // that ran while the answer came moved the local clock on meanwhile.
    const std::int64_t elapsed = Clock().UtcNowMs() / 1000 + 30 - serverTime;
    // The difference is local time minus server time, hence negative when the server is ahead.
    EXPECT_GE(PerfAnalyzerTimeData::GetConfigServerDiffTime(), -30);
    EXPECT_LE(PerfAnalyzerTimeData::GetConfigServerDiffTime(), -30 + elapsed);
    EXPECT_GE(PerfAnalyzerTimeData::GetServerTime(), serverTime);
    EXPECT_LE(PerfAnalyzerTimeData::GetServerTime(), serverTime + elapsed);
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(Logs().Contains("[PerfAnalyzer] 启动"));

    // The period's start events.
    const auto events = Quorvel::Perf::PerfAnalyzerKeyEventMessage::FrameMessages();
    // A fatal check, because the lines below index up to element 4.
    ASSERT_GE(events.size(), 5u);
    EXPECT_EQ(events[0].messageType, "Scene");
    EXPECT_EQ(events[0].messageInfo, "Main");
    EXPECT_EQ(events[1].messageType, "Tag");
    EXPECT_TRUE(platform::StartsWith(events[2].messageInfo, "报告开始 : "));
    EXPECT_EQ(events[3].messageInfo, "设备名称:test-phone");
    EXPECT_EQ(events[4].messageInfo, "目标帧率：60");

    // The log shows the URL encoded, never the token.
    EXPECT_EQ(Logs().Matching("GetUrlFeatureOpen:http://127.0.0.1").size(), 1u);
    EXPECT_TRUE(Logs().Contains("device=Phone%20%26%20Model%20%3D%20%231&"));
    EXPECT_THAT(TokenLines(), testing::IsEmpty());

    // Further samples must not call the start callback a second time.
    RunSamples(2);
    EXPECT_EQ(started, 1);
}

// One reply body with the outcome it should lead to; the test below runs once for each row.
struct ReplyCase {
    const char* name;
    std::string body;
    bool starts;
    std::vector<int> closed;  // switch ids closed
    int level;                // device level stored (0: unchanged)
};

class PerfReplyTest : public PerfFixture, public testing::WithParamInterface<ReplyCase> {};

// Starts the analyzer with the row's body, then checks either the full switch table or that
// nothing was left running.
TEST_P(PerfReplyTest, ReplyDecidesTheStart) {
    const auto& c = GetParam();
    RegisterStandIns();
    int started = 0;
    PerfAnalyzerAgent::SetOnStartFeatureCallBack([&] { ++started; });
    // The level is static and may still hold another row's value, which could pass for the one in
    // this reply.
    DeviceInfoManager::SetConfigDeviceLevel(0);
    const bool running = StartAnalyzer(c.body);
    EXPECT_EQ(running, c.starts);
    EXPECT_EQ(started, c.starts ? 1 : 0);
    if (c.starts) {
        // The whole range of ids is asked, not just the listed ones, so a switch that closes by
        // mistake is caught too.
        for (int id = 1; id <= 31; ++id) {
            const bool closed = std::count(c.closed.begin(), c.closed.end(), id) > 0;
            EXPECT_EQ(PerfanalyzerConfigManager::OnCheckOpen(id), !closed) << "switch " << id;
        }
        // Switch 4 also decides the threading line in the log: closed means the main thread, open
        // means a separate thread.
        const bool mainThread = std::count(c.closed.begin(), c.closed.end(), 4) > 0;
        EXPECT_EQ(Logs().Contains("[Perfanalyzer] UseMainThread"), mainThread);
        EXPECT_EQ(Logs().Contains("[Perfanalyzer] UseThread"), !mainThread);
    } else {
        EXPECT_FALSE(PerfAnalyzerAgent::IsInit());
        EXPECT_TRUE(Logs().Contains("[PerfAnalyzer] 启动 - 退出"));
        EXPECT_THAT(journal_.Entries(), testing::IsEmpty());
        // After a refused start no object with the host's name may be left behind.
        EXPECT_EQ(P().Find("[PerfAnalyzer]"), nullptr);
    }
    // A row with level 0 accepts whatever is stored; the other rows need an exact match.
    EXPECT_EQ(DeviceInfoManager::GetDeviceLevel() == c.level || c.level == 0, true);
    EXPECT_THAT(TokenLines(), testing::IsEmpty());
}

// Supplies the closing brace as well as the time, so the bodies that use it leave their JSON
// object open. Rows that test a missing time or a body of another shape write their own ending.
const std::string kTime = ",\"time\":1767225600}";

// Switches 1, 2 and 3 stay open even when listed. Pieces are trimmed and those that are not
// numbers dropped, so "5, ,x, 7" closes 5 and 7. A lone -1 stops the start, but next to other ids
// it is ignored. The level is stored before the start is decided: the Quit and MissingTime rows do
// not start and still expect 2 and 4.
INSTANTIATE_TEST_SUITE_P(
    Replies, PerfReplyTest,
    testing::Values(
        ReplyCase{"Empty", R"({"feature":"","device_level":2)" + kTime, true, {}, 2},
        ReplyCase{
            "OnlyFourCloses", R"({"feature":"1,2,3,4","device_level":2)" + kTime, true, {4}, 2},
        ReplyCase{
            "PiecesTrimmed", R"({"feature":"5, ,x, 7","device_level":2)" + kTime, true, {5, 7}, 2},
        ReplyCase{"NumberFeature", R"({"feature":5,"device_level":2)" + kTime, true, {5}, 2},
        ReplyCase{"NullFeature", R"({"feature":null,"device_level":2)" + kTime, true, {}, 2},
        ReplyCase{"MinusOneInList", R"({"feature":"-1,6","device_level":2)" + kTime, true, {6}, 2},
        ReplyCase{"LevelAsText", R"({"feature":"","device_level":" +3 ")" + kTime, true, {}, 3},
        ReplyCase{"LevelNotANumber", R"({"feature":"","device_level":"x")" + kTime, true, {}, 0},
        ReplyCase{"Quit", R"({"feature":"-1","device_level":2)" + kTime, false, {}, 2},
        ReplyCase{"NotAnObject", R"(["feature"])", false, {}, 0},
        ReplyCase{"NotJson", "<html>", false, {}, 0},
        ReplyCase{"MissingTime", R"({"feature":"","device_level":4})", false, {}, 4},
        ReplyCase{"MissingFeature", R"({"device_level":2)" + kTime, false, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The value 7 appears in neither reply, so finding it after the first start proves that a missing
// field leaves the stored status alone. The second reply sends the status as text, which must be
// read as the number 1.
TEST_F(PerfSwitchesTest, HighFrameStatusOnlyWhenPresent) {
    RegisterStandIns();
    DeviceInfoManager::SetConfigDeviceHighFrame(7);
    ASSERT_TRUE(StartAnalyzer(R"({"feature":"","device_level":2)" + kTime));
    EXPECT_EQ(DeviceInfoManager::GetSupportHighFrame(), 7);
    // The first run is ended here so that the second start has to ask for and read its own reply.
    PerfAnalyzerAgent::Dispose();
    ASSERT_TRUE(StartAnalyzer(
        R"({"feature":"","device_level":2,"device_high_frame_rate_status":"1")" + kTime));
    EXPECT_EQ(DeviceInfoManager::GetSupportHighFrame(), 1);
}

// One way for the request to fail: a status code, a late answer or a port on which nothing
// listens. The last field is the text that the log must contain.
struct FailureCase {
    const char* name;
    int status;
    int delayMs;
    bool refusedPort;
    const char* line;
};

class PerfRequestFailureTest : public PerfFixture,
                               public testing::WithParamInterface<FailureCase> {};

// The scripted body would start the analyzer if it arrived in time with status 200, so the failure
// can only come from the row's status, delay or port.
TEST_P(PerfRequestFailureTest, FailureShutsDownWithoutStart) {
    const auto& c = GetParam();
    RegisterStandIns();
    int started = 0;
    PerfAnalyzerAgent::SetOnStartFeatureCallBack([&] { ++started; });
    // The base URL is moved after the fixture has set up its server, so the connection itself is
    // refused and no status ever arrives.
    if (c.refusedPort)
        Quorvel::Perf::PerfAnalyzerURI::SetReportBaseUrl(
            "http://127.0.0.1:" + std::to_string(testsupport::LoopbackServer::UnusedPort()) + "/");
    // Shortens the time-out to 300 ms, well below the row's delay of 1500 ms, so the test need not
    // wait out the real limit.
    if (c.delayMs > 0)
        Quorvel::Perf::PerfanalyzerConfigManager::SetTimingForTest(0, 300);
    Reply(R"({"feature":"","device_level":2)" + kTime, c.status,
          std::chrono::milliseconds(c.delayMs));
    EXPECT_FALSE(StartWithCurrentReply());
    EXPECT_EQ(started, 0);
    EXPECT_FALSE(PerfAnalyzerAgent::IsInit());
    EXPECT_TRUE(Logs().Contains("[PerfAnalyzer] 启动 - 退出"));
    EXPECT_TRUE(Logs().Contains(c.line)) << c.line;
    EXPECT_THAT(TokenLines(), testing::IsEmpty());
    EXPECT_THAT(journal_.Entries(), testing::IsEmpty());
}

// A 204 counts as a failure although it is a success code in HTTP. Answers with a wrong status log
// the code, while a time-out or a refused connection logs the address; the expected text stops
// before the port, which varies.
INSTANTIATE_TEST_SUITE_P(
    Failures, PerfRequestFailureTest,
    testing::Values(FailureCase{"Status500", 500, 0, false, "- StateCode 500"},
                    FailureCase{"Status204", 204, 0, false, "- StateCode 204"},
                    FailureCase{"Slow", 200, 1500, false,
                                "[PerfAnalyzer] GetFeatureOpen Error :http://127.0.0.1"},
                    FailureCase{"RefusedPort", 200, 0, true,
                                "[PerfAnalyzer] GetFeatureOpen Error :http://127.0.0.1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The real 500 ms wait and 3000 ms time-out: a reply after 3.5 s is too late.
TEST_F(PerfSwitchesTest, ThreeAndAHalfSecondsIsTooLateWithTheRealTiming) {
    RegisterStandIns();
    // Empty values select the real timing in place of shortened test values.
    Quorvel::Perf::PerfanalyzerConfigManager::SetTimingForTest(std::nullopt, std::nullopt);
    Reply(R"({"feature":"","device_level":2)" + kTime, 200, std::chrono::milliseconds(3500));
    Quorvel::Perf::PerfAnalyzerAgent::Init(kToken, 1, "Main", false);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Ends when the agent has shut itself down, when the analyzer has started against expectation,
    // or after 10 s. The short sleep is needed because the server's delay runs in real time, which
    // the simulated frames do not advance.
    while (PerfAnalyzerAgent::IsInit() && !PerfAnalyzer::IsInit() &&
           std::chrono::steady_clock::now() < end) {
        P().RunFrame(16);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(PerfAnalyzer::IsInit());
    EXPECT_TRUE(Logs().Contains("[PerfAnalyzer] 启动 - 退出"));
    // Exactly one error line means that the request was not tried again.
    EXPECT_EQ(Logs().Matching("GetFeatureOpen Error :").size(), 1u);
}

class PerfWebSwitchesTest : public PerfFixture {
protected:
    // The platform is set in the constructor because gtest calls SetUp afterwards, so the web
    // player is already chosen when the fixture sets itself up.
    PerfWebSwitchesTest() { platform_ = platform::RuntimePlatform::WebGLPlayer; }
};

// The web variant sends the first two of the five facts, and still sends the token in the header.
TEST_F(PerfWebSwitchesTest, WebPlayerSendsTwoValuesAtOnce) {
    RegisterStandIns();
    Quorvel::Perf::PerfanalyzerConfigManager::SetTimingForTest(std::nullopt, std::nullopt);
    ASSERT_TRUE(StartAnalyzer(R"({"feature":"","device_level":2)" + kTime));
    const auto requests = server_.RequestsTo(kConfigPath);
    ASSERT_EQ(requests.size(), 1u);
    const std::vector<std::pair<std::string, std::string>> facts = {
        {"device", "Phone & Model = #1"}, {"memory_size", "8192"}};
    EXPECT_THAT(QueryPairs(requests[0].query), ElementsAreArray(facts));
    EXPECT_EQ(requests[0].Header("Authorization"), kToken);
    EXPECT_TRUE(Logs().Contains("CheckRequestState Success"));
    // Screenshots are off here without a switch being closed: the usual log line is absent, and
    // the key event below says that the device lacks asynchronous GPU readback.
    EXPECT_FALSE(Logs().Contains("CloseFeature: PerfAnalyzerScreenShot"));
    const auto events = Quorvel::Perf::PerfAnalyzerKeyEventMessage::FrameMessages();
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const auto& e) {
        return e.messageType == "CustomLog" &&
               e.messageInfo == "设备不支持异步GPU回读，截图功能已关闭";
    }));
}

// A redirect is treated as a failed request: its own status 302 is logged and the start is given
// up.
TEST_F(PerfWebSwitchesTest, WebPlayerRedirectFails) {
    RegisterStandIns();
    testsupport::ScriptedResponse r;
    r.status = 302;
    r.headers = {{"Location", "/elsewhere"}};
    server_.Route("GET", kConfigPath, r);
    EXPECT_FALSE(StartWithCurrentReply());
    EXPECT_TRUE(Logs().Contains(" StateCode 302 "));
    EXPECT_TRUE(Logs().Contains("[PerfAnalyzer] 启动 - 退出"));
}

}  // namespace
}  // namespace perftest
