// The message bus: order, removal during a send, duplicates, Dispose,
// DocData, a throwing handler, and sends from workers while the main thread
// adds, removes and destroys handler owners.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "perf/MessageDebugConsole.h"
#include "tests/support/LogCapture.h"

namespace perftest {
namespace {

using Quorvel::Perf::MakeHandler;
using Quorvel::Perf::Message_DebugConsole;
using Quorvel::Perf::MessageHandler;
using Quorvel::Perf::MessageManager;
using SaveReport = Message_DebugConsole::SaveReport;
using SaveReportState = Message_DebugConsole::SaveReportState;

class MessageManagerTest : public testing::Test {
protected:
    // The bus is static and shared by all tests in the process, so handlers left behind would hold
    // references to the locals of a finished test. Dropping them here keeps the tests independent.
    void TearDown() override { MessageManager::Dispose(); }
    // Builds a handler that appends its name to the list when called, so the list shows both who
    // ran and in what order. The list is captured by reference and has to outlive any send that
    // reaches the handler; the name is copied. Target and op together form the handler's identity
    // on the bus.
    MessageHandler Recorder(const void* target, const char* op, std::vector<std::string>& calls,
                            std::string name) {
        return MakeHandler<SaveReport>(
            target, op, [&calls, name](const SaveReport&) { calls.push_back(name); });
    }
    // Only the addresses matter: they serve as three distinct handler targets, and the values are
    // never read.
    int a_ = 0, b_ = 0, c_ = 0;
};

TEST_F(MessageManagerTest, NewestHandlerFirst) {
    std::vector<std::string> calls;
    MessageManager::AddListener("1_4", Recorder(&a_, "h", calls, "A"));
    MessageManager::AddListener("1_4", Recorder(&b_, "h", calls, "B"));
    SaveReport::Send();
    // B was added last and is called first.
    EXPECT_EQ(calls, (std::vector<std::string>{"B", "A"}));
}

TEST_F(MessageManagerTest, RemovalDuringASend) {
    std::vector<std::string> calls;
    // A, B, C registered; C (first called) removes A, B removes itself.
    MessageManager::AddListener("1_4", Recorder(&a_, "h", calls, "A"));
    MessageManager::AddListener("1_4", MakeHandler<SaveReport>(&b_, "h", [&](const SaveReport&) {
                                    calls.push_back("B");
                                    // The key is target plus operation; the empty function is
                                    // enough, because the callable takes no part in the match.
                                    MessageManager::RemoveListener("1_4", {&b_, "h", {}});
                                }));
    MessageManager::AddListener("1_4", MakeHandler<SaveReport>(&c_, "h", [&](const SaveReport&) {
                                    calls.push_back("C");
                                    // A is older than C, so its turn has not come yet and the
                                    // removal has to take effect within this same send.
                                    MessageManager::RemoveListener("1_4", {&a_, "h", {}});
                                    // Added during the send: not called by it.
                                    MessageManager::AddListener(
                                        "1_4", Recorder(&a_, "late", calls, "late"));
                                }));
    SaveReport::Send();
    // C runs first and takes A out before its turn, B still runs although it removes itself, and
    // the handler added by C waits for the next send.
    EXPECT_EQ(calls, (std::vector<std::string>{"C", "B"}));
    calls.clear();
    SaveReport::Send();
    // The bus now holds C and the newer "late", so "late" leads. C runs again and adds "late" once
    // more, which has the same target and operation and so counts as a duplicate.
    EXPECT_EQ(calls, (std::vector<std::string>{"late", "C"}));
}

TEST_F(MessageManagerTest, DuplicateIsLoggedAndIgnored) {
    platform::EngineLog log;
    testsupport::LogCapture capture(log);
    MessageManager::SetLog(&log);
    std::vector<std::string> calls;
    MessageManager::AddListener("1_21", Recorder(&a_, "h", calls, "A"));
    // The recorded name differs, but target and operation are the same, and that alone makes it a
    // duplicate. The first handler stays.
    MessageManager::AddListener("1_21", Recorder(&a_, "h", calls, "again"));
    EXPECT_EQ(MessageManager::ListenerCount("1_21"), 1u);
    EXPECT_EQ(capture.Matching("同一个回调不能重复注册:1_21").size(), 1u);
    // Same target, another operation: a second handler.
    MessageManager::AddListener("1_21", Recorder(&a_, "other", calls, "B"));
    EXPECT_EQ(MessageManager::ListenerCount("1_21"), 2u);
    // The log is a local of this test, while TearDown calls the bus once more after it is gone, so
    // the pointer has to be cleared first.
    MessageManager::SetLog(nullptr);
}

TEST_F(MessageManagerTest, DisposeDropsEveryHandlerButDocData) {
    std::vector<std::string> calls;
    MessageManager::AddListener("1_5",
                                MakeHandler<Message_DebugConsole::ClosePerfanalyzer>(
                                    &a_, "h", [&](const auto&) { calls.push_back("close"); }));
    MessageManager::Dispose();
    Message_DebugConsole::ClosePerfanalyzer::Send();
    EXPECT_TRUE(calls.empty());
    // Send stores the message for DocData even when no handler is registered, so the value can be
    // read back after Dispose emptied the bus.
    Message_DebugConsole::SetPlayerId::Send("player-7");  // nobody listens
    EXPECT_EQ(Message_DebugConsole::SetPlayerId::DocData().playerId, "player-7");
    EXPECT_EQ(MessageManager::ListenerCount("1_5"), 0u);
}

TEST_F(MessageManagerTest, ThrowingHandlerIsLoggedAndTheNextRuns) {
    platform::EngineLog log;
    testsupport::LogCapture capture(log);
    MessageManager::SetLog(&log);
    std::vector<std::string> calls;
    MessageManager::AddListener("1_4", Recorder(&a_, "h", calls, "A"));
    // Registered after A, so it is called first. A's entry in the list then proves that the send
    // went on past the exception.
    MessageManager::AddListener("1_4", MakeHandler<SaveReport>(&b_, "h", [](const SaveReport&) {
                                    throw std::runtime_error("handler broke");
                                }));
    SaveReport::Send();
    EXPECT_EQ(calls, (std::vector<std::string>{"A"}));
    // Exactly one line for one failure; the ASSERT also guards the index 0 used below.
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].level, platform::LogLevel::Error);
    // The logged text has to name both the message id and the exception's own text, so that a
    // failing handler can be traced.
    EXPECT_THAT(capture.Lines()[0].text, testing::HasSubstr("1_4"));
    EXPECT_THAT(capture.Lines()[0].text, testing::HasSubstr("handler broke"));
    MessageManager::SetLog(nullptr);
}

TEST_F(MessageManagerTest, RecordOfAnotherTypeIsNotRead) {
    int calls = 0;
    MessageManager::AddListener(
        "1_10", MakeHandler<SaveReportState>(&a_, "h", [&](const auto&) { ++calls; }));
    // A SetTag record goes out under the id that the SaveReportState handler listens to. The
    // handler must be skipped, not given a record of the wrong type, so only the matching send
    // below counts.
    MessageManager::Send("1_10", Message_DebugConsole::SetTag{});
    SaveReportState::Send("saved");
    EXPECT_EQ(calls, 1);
}

// Workers send "1_10" while the main thread adds handlers, removes them and
// destroys their owners: once RemoveListener returned, no call of the
// removed handler runs or starts.
TEST_F(MessageManagerTest, WorkersSendWhileOwnersComeAndGo) {
    // Stands for an object whose handler uses its memory. The alive flag goes false only after
    // removal, so a call that still sees the object but finds it false came too late.
    struct Owner {
        std::atomic<bool> alive{true};
        std::atomic<int> calls{0};
    };
    std::atomic<bool> stop{false};
    // Lives outside Owner so that the count survives the owners, which are destroyed in each
    // round.
    std::atomic<int> afterRemoval{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i) {
        workers.emplace_back([&] {
            while (!stop) SaveReportState::Send("progress");
        });
    }
    for (int round = 0; round < 300; ++round) {
        auto owner = std::make_unique<Owner>();
        Owner* raw = owner.get();
        MessageManager::AddListener(
            "1_10", MakeHandler<SaveReportState>(raw, "h", [raw, &afterRemoval](const auto& m) {
                if (!raw->alive)
                    ++afterRemoval;
                if (m.state == "progress")
                    ++raw->calls;
            }));
        // Gives the workers a chance to be inside the handler when the removal starts, which is
        // the case this test is after.
        std::this_thread::yield();
        // This has to wait for a call already running on a worker, since the next two lines
        // invalidate and free what that call uses.
        MessageManager::RemoveListener("1_10", {raw, "h", {}});
        // Cleared before the memory is freed, so a call landing between the two steps is counted.
        raw->alive = false;
        owner.reset();  // freed: a late call would touch freed memory
    }
    // The workers loop until this is set, so it comes before the joins; the counters are read only
    // once no worker can change them.
    stop = true;
    for (auto& w : workers) w.join();
    EXPECT_EQ(afterRemoval, 0);
    EXPECT_EQ(MessageManager::ListenerCount("1_10"), 0u);
}

}  // namespace
}  // namespace perftest
