// The key-event log: lengths, texts, the error filter, timed sections,
// the time line, echoes to the open console and events from a worker.
#include <gmock/gmock.h>

#include <stdlib.h>
#include <time.h>

#include <thread>

#include "perf/MessageDebugConsole.h"
#include "perf/PerfAnalyzerHost.h"
#include "tests/support/perf/PerfFixture.h"

namespace perftest {
namespace {

using Quorvel::Perf::Message_DebugConsole;
using Quorvel::Perf::MessageManager;
using Quorvel::Perf::PerfAnalyzerAgent;
using Event = Quorvel::Perf::PerfAnalyzerProtoData::MessageFrameData;
using KeyEvents = Quorvel::Perf::PerfAnalyzerKeyEventMessage;

const std::string kReply = R"({"feature":"","device_level":2,"time":1767225600})";

// Builds texts of an exact byte length from a character that takes several bytes.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

class PerfKeyEventTest : public PerfFixture {
protected:
    // Starts the analyzer for all tests here and remembers how many events the start wrote, so
    // that Recorded can leave them out.
    void SetUp() override {
        PerfFixture::SetUp();
        RegisterStandIns();
        ASSERT_TRUE(StartAnalyzer(kReply));
        start_ = KeyEvents::FrameMessages().size();
    }
    // Events since the end of SetUp. The log must hold at least start_ entries, which is no longer
    // so after Dispose empties it; tests that dispose read FrameMessages directly.
    std::vector<Event> Recorded() const {
        auto all = KeyEvents::FrameMessages();
        return {all.begin() + static_cast<long>(start_), all.end()};
    }
    // Echoes on "1_6" while they are listened to.
    void ListenEchoes() {
        MessageManager::AddListener(
            "1_6", Quorvel::Perf::MakeHandler<Message_DebugConsole::KeyEventData>(
                       this, "echo", [this](const auto& m) {
                           // Joins the three fields with bars, so an empty info shows as a bar at
                           // the end.
                           echoes_.push_back(m.state + "|" + m.title + "|" + m.info);
                       }));
    }
    std::size_t start_ = 0;
    std::vector<std::string> echoes_;
};

TEST_F(PerfKeyEventTest, TextsByLengthAndEncoding) {
    // The limit counts bytes, not characters, and 800 is still allowed. The character used takes
    // three bytes: 266 of them make 798, 267 make 801. In the invalid texts, 0x28 cannot follow
    // 0xC3, and ED A0 80 encodes a surrogate, which UTF-8 forbids.
    struct Case {
        const char* name;
        std::string text;
        bool recorded;
    } cases[] = {
        {"798 bytes", Repeat("中", 266), true},        {"801 bytes", Repeat("中", 267), false},
        {"800 bytes", std::string(800, 'a'), true},    {"empty", "", false},
        {"invalid UTF-8", "bad \xC3\x28 text", false}, {"lone surrogate", "\xED\xA0\x80", false},
    };
    for (const auto& c : cases) {
        const auto before = Recorded().size();
        PerfAnalyzerAgent::SetLog(c.text);
        EXPECT_EQ(Recorded().size(), before + (c.recorded ? 1 : 0)) << c.name;
    }
}

TEST_F(PerfKeyEventTest, TypesAndTheErrorFilter) {
    KeyEvents::OnSetErrorLog("boom");
    // An error text with this marker is dropped, so the expected list has only "boom" as an error.
    KeyEvents::OnSetErrorLog("x [PerfAnalyzer Error] GetMessageData");
    KeyEvents::OnSetWarning("careful");
    KeyEvents::OnSetLog("plain");
    KeyEvents::OnSetScene("Lobby");
    const std::vector<Event> expected = {{0, "Error", "boom"},
                                         {0, "Warring", "careful"},
                                         {0, "Log", "plain"},
                                         {0, "Scene", "Lobby"}};
    EXPECT_EQ(Recorded(), expected);
}

// The colour changes strictly above 50 ms. The value 0.125 is exact in binary and must round up to
// 0.13, where a plain printf with ties to even would give 0.12.
TEST_F(PerfKeyEventTest, TimedSectionsRedAboveFiftyMilliseconds) {
    struct Case {
        float ms;
        const char* text;
    } cases[] = {{50.00f, "【s】耗时: <span style='color:000000'>50.00</span> 毫秒"},
                 {50.01f, "【s】耗时: <span style='color:red'>50.01</span> 毫秒"},
                 {0.125f, "【s】耗时: <span style='color:000000'>0.13</span> 毫秒"}};
    for (const auto& c : cases) {
        KeyEvents::OnSetLogUseTime("s", c.ms);
        EXPECT_EQ(Recorded().back().messageInfo, c.text) << c.ms;
    }
}

TEST_F(PerfKeyEventTest, NowTimeInLocalTimeWithoutLeadingZeros) {
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    // The base is midnight UTC at the start of 2026, which is 08:00 in Shanghai; 3 * 60 + 4
    // seconds more give 08:03:04, printed as 8 : 3 : 4.
    Clock().SetUtcMs(1767225600000 + (3 * 60 + 4) * 1000);  // 08:03:04 in Shanghai
    KeyEvents::OnSetNowTimeLog("上传报告");
    EXPECT_EQ(Recorded().back().messageInfo, "上传报告 : 2026 年 1 月 1 日 - 8 : 3 : 4");
    // The time zone belongs to the whole process, so it is taken back and reread for the tests
    // that follow.
    unsetenv("TZ");
    tzset();
}

TEST_F(PerfKeyEventTest, EventsCarryTheRunningSample) {
    PerfAnalyzerAgent::SetTag("first");
    // Closes samples 0 and 1, so the next event belongs to sample 2.
    RunSamples(2);
    PerfAnalyzerAgent::SetTag("third");
    const auto events = Recorded();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].frameId, 0);
    EXPECT_EQ(events[1].frameId, 2);
}

TEST_F(PerfKeyEventTest, EchoOnlyWhileTheViewIsOpenAndNeverForErrors) {
    ListenEchoes();
    PerfAnalyzerAgent::SetTag("closed view");
    EXPECT_TRUE(echoes_.empty());
    // The flag is static, so the test switches it on only for these calls and off again before it
    // ends.
    Quorvel::Perf::PerfAnalyzerHost::IsOpenUI = true;
    PerfAnalyzerAgent::SetTag("t");
    KeyEvents::OnSetErrorLog("e");
    KeyEvents::OnSetWarning("w");
    KeyEvents::OnSetLogUseTime("k", 51.5f);
    PerfAnalyzerAgent::SetLog(Repeat("中", 267));  // dropped: no echo either
    Quorvel::Perf::PerfAnalyzerHost::IsOpenUI = false;
    // The tag sent with the view closed, the error and the overlong text are missing. A timed
    // section is echoed as CustomLog in plain text, without the colour markup of the recorded
    // event.
    EXPECT_EQ(echoes_, (std::vector<std::string>{"Tag|t|", "Warring|w|",
                                                 "CustomLog|【k】 耗时 51.50 毫秒|"}));
}

TEST_F(PerfKeyEventTest, ConsoleTagMessage) {
    Message_DebugConsole::SetTag::Send("from console");
    EXPECT_EQ(Recorded().back(), (Event{0, "Tag", "from console"}));
    // Dispose empties the log and ends the core's listening, so the second message leaves no
    // event.
    PerfAnalyzerAgent::Dispose();
    Message_DebugConsole::SetTag::Send("after");
    EXPECT_TRUE(KeyEvents::FrameMessages().empty());
}

TEST_F(PerfKeyEventTest, SetLogFromAWorker) {
    std::thread worker([] {
        for (int i = 0; i < 200; ++i) PerfAnalyzerAgent::SetLog("worker " + std::to_string(i));
    });
    for (int i = 0; i < 50; ++i) {
        PerfAnalyzerAgent::SetTag("main " + std::to_string(i));
        // Runs a tick in the middle of the logging. One 16 ms frame is too short to close a
        // sample.
        if (i == 25)
            P().RunFrame(16);
    }
    worker.join();
    // 200 events from the worker and 50 from the main thread: none may be lost when both write at
    // once.
    EXPECT_EQ(Recorded().size(), 250u);
}

TEST_F(PerfKeyEventTest, DisposeWhileAWorkerLogs) {
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        while (!stop) PerfAnalyzerAgent::SetLog("worker");
    });
    // Lets the worker get going, so that Dispose meets a thread that is already logging.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    PerfAnalyzerAgent::Dispose();
    // Read while the worker is still logging: zero means that calls after Dispose are refused, not
    // only that the log was emptied once.
    const auto afterDispose = KeyEvents::FrameMessages().size();
    stop = true;
    worker.join();
    EXPECT_EQ(afterDispose, 0u);
    // Checked again after the join, since the worker may have logged between the first reading and
    // its end.
    EXPECT_TRUE(KeyEvents::FrameMessages().empty());
}

}  // namespace
}  // namespace perftest
