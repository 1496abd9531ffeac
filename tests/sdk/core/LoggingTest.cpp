/*
 * Drives the SDK's log managers and debug switches, and checks the exact lines that arrive on a
 * recorded Android side. A test flips switches through Logger or ZeltoInitializer and writes
 * through the core manager or a second one with its own tag, then compares Sent() with the
 * expected list in order. A filtered line leaves no trace there, so the comparison proves both
 * what was written and what was held back. The moment at which a manager comes into being matters
 * for the log-all switch.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sdk/core/ZeltoSdk.h"
#include "tests/support/sdk/SdkFixture.h"

namespace {

using namespace Quorvel::Sdk::Core;

constexpr const char* kLogger = "com.quorvel.sdk.bridge.base.engine.Logger4Engine";
constexpr const char* kWrapper = "com.quorvel.sdk.bridge.base.engine.ZeltoSdkWrapper4Engine";

// The differing tag lets an expected line show which manager wrote it, the core one or this one.
class TestLogManager final : public ZeltoLogAbstract {
public:
    std::string TagName() const override { return "[ ZeltoTest ]"; }
};

// The log managers against a recording fake of the Android log sink.
class LoggingTest : public testsupport::PlayerFixture {
protected:
    void SetUp() override {
        // Both Java classes have to be registered before a test writes its first line, so this
        // belongs in the set-up and not in the tests.
        PlayerFixture::SetUp();
        android_.Register(kLogger);
        android_.Register(kWrapper);
        android_.Answer(kWrapper, "DeviceInfos", "{}");
    }
    // "<method> <tag>|<text>" of every log call.
    std::vector<std::string> Sent() const {
        std::vector<std::string> out;
        for (const auto& c : android_.Calls()) {
            // A prefix test: rfind from position 0 matches "LogInfo" but not "EnableLog" or
            // "DeviceInfos". It also guards the reads below, which expect a tag and a text as
            // arguments.
            if (c.method.rfind("Log", 0) != 0)
                continue;
            out.push_back(c.method + " " + c.args.at(0).As<std::string>() + "|" +
                          c.args.at(1).As<std::string>());
        }
        return out;
    }
    testsupport::RecordingAndroidSide android_;
};

// The switch starts off, so of the first four calls e1 alone gets through; i1, w1 and n1 are
// dropped for good and do not appear once logging is enabled.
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
    // Joining at once makes worker1 readable here without a lock, and ends this thread before the
    // next one starts. The final inequality therefore also shows that a finished thread's id is
    // not handed out again.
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
    // Has to run before either manager is used, since an existing manager keeps its own switch.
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
    // This line is filtered, but the call brings the core manager into being with its switch off,
    // which is what the rest of the test depends on.
    Logger::Info("creates the core manager");
    TestLogManager early;
    ZeltoInitializer::SetDebugLogAll(true);
    // Created after the log-all call, so it starts enabled, while early and the core manager stay
    // off until they are switched themselves.
    TestLogManager late;
    Logger::Info("still filtered");
    early.Warning("still filtered");
    late.Warning("late line");
    ZeltoInitializer::SetDebugLog(true);
    Logger::Info("now written");
    ZeltoInitializer::SetDebugLogAll(false);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"LogWarning [ ZeltoTest ]|late line",
                                                "LogInfo [ ZeltoCore ]|now written"}));
    // Two calls for two SetDebugLogAll calls: the SetDebugLog(true) between them reaches the core
    // switch without adding an EnableLog.
    const auto enables = android_.CallsOf("EnableLog");
    ASSERT_EQ(enables.size(), 2u);
    EXPECT_EQ(enables[1].args.at(0), platform::android::AndroidValue(false));
}

TEST_F(LoggingTest, EveryWriteOfTheCoreSwitchRaisesTheEventChangedOrNot) {
    std::vector<bool> seen;
    // The handler writes to seen by reference; seen is declared first and so outlives the
    // subscription.
    auto subscription = Logger::OnLogEnableChanged().Add([&](bool v) { seen.push_back(v); });
    // The switch is already off here, yet the write still counts as the first event.
    Logger::SetEnable(false);
    ZeltoInitializer::SetDebugLog(true);
    ZeltoInitializer::SetDebugLog(true);
    EXPECT_EQ(seen, (std::vector<bool>{false, true, true}));
}

}  // namespace
