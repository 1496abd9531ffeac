// The facade in each state, the empty token, disposal in the middle of a
// tick or a send, and while the switches are awaited.
#include <gmock/gmock.h>

#include "perf/MessageDebugConsole.h"
#include "perf/PerfAnalyzerHost.h"
#include "perf/UpdateRegister.h"
#include "perf/capture/device/DeviceInfoManager.h"
#include "tests/support/perf/PerfFixture.h"

namespace perftest {
namespace {

using Quorvel::Perf::Message_DebugConsole;
using Quorvel::Perf::MessageManager;
using Quorvel::Perf::PerfAnalyzer;
using Quorvel::Perf::PerfAnalyzerAgent;
using Quorvel::Perf::PerfAnalyzerKeyEventMessage;

// An answer with an empty feature list, which closes nothing, so a start with it leads to a fully
// running analyzer.
const std::string kReply = R"({"feature":"","device_level":2,"time":1767225600})";

enum class State { BeforeInit, Waiting, Running, FeatureClosed, Disposed };

// One row of expectations for a state. The flags separate three things that do not go together:
// storing a value, recording a key event and asking the device layer.
struct FacadeCase {
    State state;
    const char* name;
    bool tagged;             // SetTag / SetLog recorded
    bool stored;             // SetQuality, SetGameVersion stored
    bool measured;           // UseTimeLog recorded
    bool refreshFromDevice;  // GetSupportedRefresh from the device layer
};

class PerfFacadeTable : public PerfFixture, public testing::WithParamInterface<FacadeCase> {
protected:
    void Enter(State s) {
        RegisterStandIns();
        switch (s) {
            case State::BeforeInit:
                break;
            case State::Waiting:
                // The reply is held back for two seconds, so the calls of the test run while the
                // agent is still waiting for its switches.
                Reply(kReply, 200, std::chrono::milliseconds(2000));
                PerfAnalyzerAgent::Init(kToken, 1, "Main", false);
                break;
            case State::Running:
                ASSERT_TRUE(StartAnalyzer(kReply));
                break;
            case State::FeatureClosed:
                // With "8" in the list the analyzer starts, but its key-event log is closed:
                // values are stored and nothing is recorded.
                ASSERT_TRUE(StartAnalyzer(R"({"feature":"8","device_level":2,"time":1767225600})"));
                break;
            case State::Disposed:
                ASSERT_TRUE(StartAnalyzer(kReply));
                // Starting first and disposing afterwards shows that the facade falls back to the
                // same behaviour as before Init.
                PerfAnalyzerAgent::Dispose();
                break;
        }
    }
};

TEST_P(PerfFacadeTable, Operations) {
    const auto& c = GetParam();
    Enter(c.state);
    // The start records events of its own, so the test compares counts before and after instead of
    // expecting fixed totals.
    const auto before = PerfAnalyzerKeyEventMessage::FrameMessages().size();
    PerfAnalyzerAgent::SetTag("tag-x");
    PerfAnalyzerAgent::SetLog("log-x");
    const auto events = PerfAnalyzerKeyEventMessage::FrameMessages();
    EXPECT_EQ(events.size(), before + (c.tagged ? 2 : 0));

    // Quality and version are static and may still hold "High" and "9.9" from another row. They
    // are emptied directly on PerfAnalyzer, so a match below can only come from the facade calls.
    PerfAnalyzer::SetQualitySign("");
    PerfAnalyzer::SetGameVersion("");
    PerfAnalyzerAgent::SetQuality("High");
    PerfAnalyzerAgent::SetGameVersion("9.9");
    // Comparing two booleans checks both directions: the value must be there when the row says
    // stored, and must be absent otherwise.
    EXPECT_EQ(PerfAnalyzer::Quality() == "High", c.stored);
    EXPECT_EQ(PerfAnalyzer::GameVersion() == "9.9", c.stored);

    int runs = 0;
    const auto n = PerfAnalyzerKeyEventMessage::FrameMessages().size();
    // The section has to run exactly once in each state, measured or not, since callers put real
    // work into it.
    PerfAnalyzerAgent::UseTimeLog("section", [&] {
        ++runs;
        // 12345678 ns are 12.345678 ms, which the event shows rounded as 12.35. The manual clock
        // makes the figure exact.
        Clock().AdvanceRealtimeNs(12345678);
    });
    EXPECT_EQ(runs, 1);
    const auto after = PerfAnalyzerKeyEventMessage::FrameMessages();
    EXPECT_EQ(after.size(), n + (c.measured ? 1 : 0));
    if (c.measured) {
        EXPECT_EQ(after.back().messageInfo,
                  "【section】耗时: <span style='color:000000'>12.35</span> 毫秒");
    }
    // An exception from the section has to reach the caller in all states; the wrapper must not
    // swallow it.
    EXPECT_THROW(PerfAnalyzerAgent::UseTimeLog("throws", [] { throw std::runtime_error("x"); }),
                 std::runtime_error);

    const auto refresh = PerfAnalyzerAgent::GetSupportedRefresh();
    // While waiting or running the answers come from the device layer; before Init and after
    // Dispose the facade gives fixed or platform values.
    if (c.refreshFromDevice) {
        EXPECT_EQ(refresh, Quorvel::Perf::DeviceInfoManager::GetSupportedRefresh());
        EXPECT_EQ(PerfAnalyzerAgent::GetCurrentRefreshRate(),
                  Quorvel::Perf::DeviceInfoManager::GetCurrentRefreshRate());
    } else {
        EXPECT_EQ(refresh, (std::vector<std::int32_t>{999, 60}));
        // Without the device layer the current refresh rate is the target frame rate, so a value
        // set here must come straight back.
        P().SetTargetFrameRate(45);
        EXPECT_EQ(PerfAnalyzerAgent::GetCurrentRefreshRate(), 45);
        EXPECT_EQ(PerfAnalyzerAgent::GetFps(), 0.0f);
        EXPECT_EQ(PerfAnalyzerAgent::GetDeviceUseMemory(), 0);
    }
    EXPECT_FALSE(PerfAnalyzerAgent::IsStartPerfDog());
    // A level of at least 1 is promised even when no reply has supplied one.
    EXPECT_GE(PerfAnalyzerAgent::GetDeviceLevel(), 1);
}

// Waiting and KeyEventsClosed expect the same: values are stored and the device is asked, but
// nothing is recorded. BeforeInit and Disposed match too. The row's name becomes part of the test
// name, where only letters, digits and underscores may stand.
INSTANTIATE_TEST_SUITE_P(
    States, PerfFacadeTable,
    testing::Values(FacadeCase{State::BeforeInit, "BeforeInit", false, false, false, false},
                    FacadeCase{State::Waiting, "Waiting", false, true, false, true},
                    FacadeCase{State::Running, "Running", true, true, true, true},
                    FacadeCase{State::FeatureClosed, "KeyEventsClosed", false, true, false, true},
                    FacadeCase{State::Disposed, "Disposed", false, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

class PerfAgentTest : public PerfFixture {};

TEST_F(PerfAgentTest, EmptyTokenCreatesNothing) {
    RegisterStandIns();
    PerfAnalyzerAgent::Init("", 1, "Main", false);
    EXPECT_FALSE(PerfAnalyzerAgent::IsInit());
    EXPECT_EQ(P().Find("[PerfAnalyzer]"), nullptr);
    EXPECT_TRUE(Logs().Contains("[Perfanalyzer] Token 错误:"));
    // Runs some frames so that a request sent from a per-frame handler would show up as well.
    P().RunFrames(5);
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(PerfAgentTest, SecondInitIsIgnored) {
    RegisterStandIns();
    ASSERT_TRUE(StartAnalyzer(kReply));
    auto core = PerfAnalyzerAgent::Manager();
    // All arguments differ from the first call, so any effect of the second Init would be visible:
    // the core must stay the same object, and only one config request may have gone out.
    PerfAnalyzerAgent::Init("other", 2, "Other", true);
    EXPECT_EQ(PerfAnalyzerAgent::Manager(), core);
    EXPECT_EQ(server_.RequestsTo(kConfigPath).size(), 1u);
}

TEST_F(PerfAgentTest, DisposeWhileWaitingTouchesOnlyTheHost) {
    RegisterStandIns();
    int self = 0, calls = 0;
    // This handler belongs to the test, not to the analyzer. It tells whether disposing a waiting
    // agent leaves the bus alone.
    MessageManager::AddListener("1_4", Quorvel::Perf::MakeHandler<Message_DebugConsole::SaveReport>(
                                           &self, "t", [&](const auto&) { ++calls; }));
    // The delay leaves room to dispose the agent before the reply is there.
    Reply(kReply, 200, std::chrono::milliseconds(300));
    PerfAnalyzerAgent::Init(kToken, 1, "Main", false);
    P().RunFrame(16);
    ASSERT_NE(P().Find("[PerfAnalyzer]"), nullptr);
    PerfAnalyzerAgent::Dispose();
    P().RunFrame(16);
    EXPECT_EQ(P().Find("[PerfAnalyzer]"), nullptr);
    EXPECT_EQ(Quorvel::Perf::UpdateRegister::Instance(), nullptr);
    Message_DebugConsole::SaveReport::Send();  // the bus kept its handlers
    EXPECT_EQ(calls, 1);
    // No feature had been created yet, so there is none to clear and the journal stays empty.
    EXPECT_THAT(journal_.Entries(), testing::IsEmpty());
    // The answer arriving later starts nothing.
    for (int i = 0; i < 40; ++i) {
        P().RunFrame(16);
        // Forty sleeps of at least 10 ms add up to 400 ms or more, past the 300 ms delay of the
        // reply, while the frames give the late answer a chance to be processed.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(PerfAnalyzer::IsInit());
    EXPECT_THAT(journal_.Entries(), testing::IsEmpty());
}

TEST_F(PerfAgentTest, DisposeFromTheQuitCallbackInTheMiddleOfATick) {
    RegisterStandIns();
    // Another per-frame handler after the switch check keeps the tick going.
    EXPECT_FALSE(StartAnalyzer(R"({"feature":"-1","device_level":2,"time":1767225600})"));
    P().RunFrames(3);
    EXPECT_EQ(P().Find("[PerfAnalyzer]"), nullptr);
    EXPECT_TRUE(Logs().Contains("[PerfAnalyzer] 启动 - 退出"));
}

TEST_F(PerfAgentTest, ClosingMessageInTheMiddleOfASend) {
    RegisterStandIns();
    ASSERT_TRUE(StartAnalyzer(kReply));
    int self = 0, later = 0;
    // Registered before the core's handler: called after it, in the same send.
    MessageManager::AddListener("1_5",
                                Quorvel::Perf::MakeHandler<Message_DebugConsole::ClosePerfanalyzer>(
                                    &self, "t", [&](const auto&) { ++later; }));
    Message_DebugConsole::ClosePerfanalyzer::Send();
    EXPECT_FALSE(PerfAnalyzerAgent::IsInit());
    EXPECT_FALSE(PerfAnalyzer::IsInit());
    // The core clears each feature once, even though the dispose was started from within a bus
    // send.
    EXPECT_EQ(journal_.Of("Clear").size(), standIns_.size());
    P().RunFrames(3);
    EXPECT_EQ(P().Find("[PerfAnalyzer]"), nullptr);
}

TEST_F(PerfAgentTest, DisposeFromAFeatureUpdate) {
    RegisterStandIns();
    ASSERT_TRUE(StartAnalyzer(kReply));
    // Disposes the analyzer while the core is still walking its features. The callback is set
    // before the list is cleared, because afterwards the fixture can no longer reach the feature.
    standIns_.front()->onUpdate = [](bool) { PerfAnalyzerAgent::Dispose(); };
    standIns_.clear();  // only the core holds them now
    P().RunFrames(3);
    EXPECT_FALSE(PerfAnalyzer::IsInit());
    EXPECT_EQ(P().Find("[PerfAnalyzer]"), nullptr);
}

TEST_F(PerfAgentTest, PlayerEndDisposesARunningAnalyzer) {
    RegisterStandIns();
    ASSERT_TRUE(StartAnalyzer(kReply));
    // No Dispose is called by the test; the end of the player alone has to bring the analyzer down
    // and clear its features.
    RestartPlayer();
    EXPECT_FALSE(PerfAnalyzerAgent::IsInit());
    EXPECT_FALSE(PerfAnalyzer::IsInit());
    EXPECT_EQ(journal_.Of("Clear").size(), standIns_.size());
}

}  // namespace
}  // namespace perftest
