// The log capture: arrival from any thread through the bounded queue, the
// counts, the saved selection per window, masking, screenshots.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "perf/MessageDebugConsole.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/capture/PerfAnalyzerLog.h"
#include "perf/report/PerfAnalyzerScreenShot.h"
#include "tests/perf/capture/CaptureFixture.h"

namespace {

using namespace Quorvel::Perf;
using platform::LogType;

// Counts the shots asked for.
class CountingScreenShot : public PerfAnalyzerScreenShot {
public:
    // Holds a reference to the test's counter, which must outlive the feature; the fixture passes
    // its own member.
    explicit CountingScreenShot(int& requests) : requests_(requests) {}

protected:
    void ScreenShot() override { ++requests_; }

private:
    int& requests_;
};

// SetUp only registers the features and Run starts them, so a test can still change the profiler
// level or the device facts before the start.
class PerfLogTest : public perftest::CaptureFixture {
protected:
    void SetUp() override {
        CaptureFixture::SetUp();
        RegisterStandIns();
        RegisterLogFeature();
        PerfAnalyzer::RegisterFeature("PerfAnalyzerScreenShot", [this] {
            return std::make_shared<CountingScreenShot>(shots_);
        });
    }
    // Call once, before logging anything to be checked: the restart at its end clears the counts
    // and the period's events, so tests can expect exact numbers.
    void Run() {
        ASSERT_TRUE(StartAnalyzer(kAllOpen));
        RunSamples(1);  // past the window that ends with sample 0
        PerfAnalyzer::ALLReStart();  // without the analyzer's own start lines
        log_ = Running<PerfAnalyzerLog>();
        ASSERT_NE(log_, nullptr);
    }
    // Numbers the texts so that the duplicate check does not drop any of them.
    void Errors(int n, const std::string& prefix) {
        for (int i = 0; i < n; ++i) P().Log().Error(prefix + std::to_string(i));
    }

    // Counts over the whole test; an analyzer restart does not reset it.
    int shots_ = 0;
    PerfAnalyzerLog* log_ = nullptr;
};

TEST_F(PerfLogTest, ManyProducerThreadsLeaveAtMost20WaitingHandledInArrivalOrder) {
    Run();
    std::vector<std::string> arrival;  // under the engine log's lock
    // A second listener that also hears worker threads records the true arrival order, which
    // differs from run to run, for comparison with what the queue kept.
    const auto id = P().Log().AddMessageListener(
        [&](std::string_view c, std::string_view, LogType) { arrival.emplace_back(c); },
        platform::EngineLog::MessageThreads::Any);
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([this, t] {
            for (int i = 0; i < 10; ++i) P().Log().Error("thread " + std::to_string(t) + " #" + std::to_string(i));
        });
    // Joining first makes it certain that all 40 lines have arrived and that nothing writes to the
    // arrival list any more.
    for (auto& p : producers) p.join();
    P().Log().RemoveListener(id);
    // No frame has run yet, so nothing was drained: 40 lines arrived and 20 are waiting.
    EXPECT_EQ(log_->Waiting(), 20u);
    P().RunFrame(16);
    EXPECT_EQ(PerfAnalyzerLog::ErrorCount(), 20);
    ASSERT_EQ(arrival.size(), 40u);
    std::vector<std::string> expected;
    // The first 20 to arrive are kept and later ones dropped. These lines carry no stack, so the
    // text ends right after its label.
    for (int i = 0; i < 20; ++i) expected.push_back("Condition:" + arrival[i] + "  \nStackTrace: ");
    EXPECT_EQ(Events("Error"), expected);
}

TEST_F(PerfLogTest, SixtyErrorsInAWindowSave51CountAllAndSendEach) {
    Run();
    BusCount<Message_DebugConsole::DebugErrorLog> sent(this);
    for (int frame = 0; frame < 3; ++frame) {
        // Twenty per frame just fills the queue, so none of the 60 is lost on arrival and the
        // limit seen below is the one on saving.
        Errors(20, "error " + std::to_string(frame) + "-");
        P().RunFrame(16);
    }
    EXPECT_EQ(Events("Error").size(), 51u);
    EXPECT_EQ(PerfAnalyzerLog::ErrorCount(), 60);
    EXPECT_EQ(sent.count, 60);
    // Each message carries the running count, so the last one shows 60.
    EXPECT_EQ(sent.records.back().value, 60);
}

TEST_F(PerfLogTest, ThirtyBetweenTwoDrainsHandle20AndLoseTheRest) {
    Run();
    Errors(30, "burst ");
    P().RunFrame(16);
    // The second frame shows that the other 10 were dropped and not merely left waiting.
    P().RunFrame(16);
    EXPECT_EQ(PerfAnalyzerLog::ErrorCount(), 20);
    EXPECT_EQ(Events("Error").size(), 20u);
}

TEST_F(PerfLogTest, ADuplicateIsSavedOncePerWindowAndAgainInTheNext) {
    PerfAnalyzer::OnSetProfilerLevel(1);  // a window of 2 samples
    Run();
    P().Log().Error("same");
    P().Log().Error("same");
    P().Log().Warning("same");  // hashed on its condition: another text
    P().Log().Log("same");      // one set for all kinds: the warning's hash
    P().RunFrame(16);
    EXPECT_EQ(Events("Error").size(), 1u);
    EXPECT_EQ(Events("Warring").size(), 1u);
    // The warning had already put this hash in the set, so the line is dropped although no plain
    // line was saved before it.
    EXPECT_TRUE(Events("Log").empty());
    // Two samples end the window and empty its set of seen texts, but the period goes on, so the
    // events and counts below add up over both windows.
    RunSamples(2);
    P().Log().Error("same");
    P().RunFrame(16);
    EXPECT_EQ(Events("Error").size(), 2u);
    // Two before the window's end and one after it: the duplicate that was not saved is counted
    // too.
    EXPECT_EQ(PerfAnalyzerLog::ErrorCount(), 3);
    EXPECT_EQ(PerfAnalyzerLog::WarningCount(), 1);
}

TEST_F(PerfLogTest, WarningsAreNoLongerSavedOnce51WereHandledInThePeriod) {
    Run();
    for (int frame = 0; frame < 3; ++frame) {
        for (int i = 0; i < 20; ++i) P().Log().Warning("w" + std::to_string(frame * 20 + i));
        P().RunFrame(16);
    }
    EXPECT_EQ(PerfAnalyzerLog::WarningCount(), 60);
    const auto saved = Events("Warring");
    // The first 51, w0 to w50, are saved; the last 9 are only counted.
    ASSERT_EQ(saved.size(), 51u);
    EXPECT_EQ(saved[0], "Condition:w0  \nStackTrace: ");
}

TEST_F(PerfLogTest, EachTypeIsCountedAndSavedInItsForm) {
    Run();
    // Calls the handler directly to supply stack texts and a type value of 5, outside the known
    // kinds.
    log_->OnLogCallbackHandler("an assert", "at A", LogType::Assert);
    log_->OnLogCallbackHandler("an exception", "at B", LogType::Exception);
    log_->OnLogCallbackHandler("a line", "at C", LogType::Log);
    log_->OnLogCallbackHandler("beyond", "", static_cast<LogType>(5));
    log_->OnLogCallbackHandler("", "empty", LogType::Error);
    P().RunFrame(16);
    // The assert and the exception both count as errors; the unknown type and the error with an
    // empty condition are ignored.
    EXPECT_EQ(PerfAnalyzerLog::ErrorCount(), 2);
    EXPECT_EQ(PerfAnalyzerLog::LogCount(), 1);
    EXPECT_EQ(PerfAnalyzerLog::WarningCount(), 0);
    EXPECT_EQ(Events("Error"), (std::vector<std::string>{"Condition:an assert  \nStackTrace: at A",
                                                         "Condition:an exception  \nStackTrace: at B"}));
    // A plain line is saved as its bare text, without its stack.
    EXPECT_EQ(Events("Log"), (std::vector<std::string>{"a line"}));
}

TEST_F(PerfLogTest, SwitchedOffKindsAreCountedButNotSaved) {
    Run();
    PerfAnalyzerAgent::EnabledSaveLog(false);
    PerfAnalyzerAgent::Enabledwarning(false);
    P().Log().Log("plain");
    P().Log().Warning("warned");
    P().RunFrame(16);
    // Switched back only after the frame, so the kinds are off both when the lines arrive and when
    // they are drained.
    PerfAnalyzerAgent::EnabledSaveLog(true);
    PerfAnalyzerAgent::Enabledwarning(true);
    EXPECT_EQ(PerfAnalyzerLog::LogCount(), 1);
    EXPECT_EQ(PerfAnalyzerLog::WarningCount(), 1);
    EXPECT_TRUE(Events("Log").empty());
    EXPECT_TRUE(Events("Warring").empty());
}

// A secret in a game's own line is masked before it is stored; duplicates
// are judged on the masked text.
TEST_F(PerfLogTest, SecretsInLoggedTextsAreMaskedBeforeTheyAreSaved) {
    Run();
    P().Log().Error("login failed token=abc123");
    P().Log().Error("login failed token=other9");
    P().Log().Log("retry with password: hunter2");
    P().RunFrame(16);
    const auto errors = Events("Error");
    // Both lines turn into the same "token=***" text, so the second is dropped as a duplicate.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].find("abc123"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("token=***"), std::string::npos) << errors[0];
    const auto logs = Events("Log");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].find("hunter2"), std::string::npos) << logs[0];
}

TEST_F(PerfLogTest, ErrorsAskForAScreenshotAtMostOnceIn60Seconds) {
    Run();
    P().Log().Error("first");
    P().RunFrame(16);
    EXPECT_EQ(shots_, 1);
    // With the short frames this makes about 59 s since the first shot, still inside the limit;
    // the 2000 ms further down take it to about 61 s.
    P().RunFrame(59000);
    P().Log().Error("59 s later");
    P().RunFrame(16);
    EXPECT_EQ(shots_, 1);
    P().RunFrame(2000);
    P().Log().Error("61 s later");
    P().RunFrame(16);
    EXPECT_EQ(shots_, 2);
    // The analyzer's own failure lines are not recorded.
    P().Log().Error("[PerfAnalyzer Error] GetMessageData [KEY_TYPE]:3");
    P().RunFrame(16);
    // The three errors above are all saved, including the one that got no screenshot.
    EXPECT_EQ(Events("Error").size(), 3u);
}

TEST_F(PerfLogTest, AnEditorRunAsksForNoScreenshot) {
    // Set before the start, so the analyzer sees an editor from its first frame.
    P().Facts().isEditor = true;
    Run();
    P().Log().Error("in the editor");
    P().RunFrame(16);
    EXPECT_EQ(Events("Error").size(), 1u);
    EXPECT_EQ(shots_, 0);
}

TEST_F(PerfLogTest, ARestartZeroesTheCountsAndTheWindow) {
    Run();
    P().Log().Error("before");
    P().Log().Warning("w");
    P().RunFrame(16);
    PerfAnalyzer::ALLReStart();
    EXPECT_EQ(PerfAnalyzerLog::ErrorCount(), 0);
    EXPECT_EQ(PerfAnalyzerLog::WarningCount(), 0);
    // The same text as before the restart, so it is saved only if the set of seen texts was
    // emptied as well.
    P().Log().Error("before");
    P().RunFrame(16);
    EXPECT_EQ(Events("Error").size(), 1u);  // the new period's list
    EXPECT_EQ(shots_, 2);                   // the screenshot limit restarts too
}

TEST_F(PerfLogTest, OwnLinesAreWrittenOnlyWithTheDevelopmentFlag) {
    Run();
    PerfAnalyzerLog::OnLogMsg("quiet");
    PerfAnalyzer::SetIsDevelopmentForTest(true);
    PerfAnalyzerLog::OnLogMsg("loud");
    // The flag is static, so it is put back before the checks and does not carry over into later
    // tests.
    PerfAnalyzer::SetIsDevelopmentForTest(false);
    EXPECT_FALSE(Logs().Contains("quiet"));
    EXPECT_TRUE(Logs().Contains("[[PerfAnalyzer]]loud"));
}

TEST_F(PerfLogTest, AfterDisposeNothingIsQueuedOrCounted) {
    Run();
    P().Log().Error("counted");
    P().RunFrame(16);
    PerfAnalyzerAgent::Dispose();
    P().Log().Error("not heard");
    // Dispose clears the count of 1 from before, and the line logged after it adds nothing.
    EXPECT_EQ(PerfAnalyzerLog::ErrorCount(), 0);
    EXPECT_FALSE(PerfAnalyzerLog::IsInit());
}

}  // namespace
