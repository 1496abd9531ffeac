// The live session against a real websocket server on 127.0.0.1, with the
// real serializer on the manual clock (threading off: the drain runs in the
// 100 ms main-thread task). Report saving and upload are stand-ins: the
// test answers "1_4" itself with the "1_25" outcome.
#include "perf/report/live/PerfAnalyzerPerfDog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "perf/MessageDebugConsole.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/PerfAnalyzerHost.h"
#include "perf/PerfAnalyzerURI.h"
#include "perf/capture/PerfAnalyzerFrame.h"
#include "perf/report/ByteBuffer.h"
#include "perf/report/PerfAnalyzerFrameRecord.h"
#include "perf/report/PerfAnalyzerReportFile.h"
#include "perf/report/PerfAnalyzerSaveReport.h"
#include "perf/report/PerfAnalyzerSerialize.h"
#include "tests/perf/capture/CaptureFixture.h"
#include "tests/support/LoopbackWebSocketServer.h"

namespace perftest {
namespace {

using namespace std::chrono_literals;
using namespace Quorvel::Perf;
using M = Message_DebugConsole;
using testsupport::LoopbackWebSocketServer;

// Threading off, every other row open.
constexpr const char* kReply = R"({"feature":"4","device_level":2,"time":1767225600})";

// Every bus message of the session's conversation, in the order sent:
// "1_10:<line>", "1_4", "1_19", "1_21", "1_24", "1_33:<n lines>".
class BusLog {
public:
    // Each handler turns its message into one line of text, so a test can compare a whole
    // conversation as a list of strings. Messages sent before construction are not in the log.
    BusLog() {
        Listen<M::SaveReportState>([](const auto& m) { return "1_10:" + m.state; });
        Listen<M::SaveReport>([](const auto&) { return std::string("1_4"); });
        Listen<M::ClearReport>([](const auto&) { return std::string("1_19"); });
        Listen<M::ClosePerfanalyzerUI>([](const auto&) { return std::string("1_21"); });
        Listen<M::OpenPerfanalyzerUI>([](const auto&) { return std::string("1_24"); });
        Listen<M::SaveReportStateList>(
            [](const auto& m) { return "1_33:" + std::to_string(m.states.size()); });
    }
    // Removal names the same owner and handler name that Listen registered with, once for each
    // stored id, because the handlers capture this.
    ~BusLog() {
        for (const auto& id : ids_) MessageManager::RemoveListener(id, {this, "test.bus", {}});
    }
    std::vector<std::string> Entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    // Counts entries equal to the full text, prefix included: "1_10:Message:close" matches,
    // "close" alone does not.
    int Count(const std::string& entry) const {
        const auto e = Entries();
        return static_cast<int>(std::count(e.begin(), e.end(), entry));
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }
    std::function<void()> onSaveReport;  // main thread, after "1_4" was logged

private:
    // R is the message type and text its formatter. The message reaches the log first and the
    // callback second, so whatever the callback sends is logged after "1_4".
    template <class R, class F>
    void Listen(F text) {
        ids_.emplace_back(R::ID);
        MessageManager::AddListener(R::ID, MakeHandler<R>(this, "test.bus", [this, text](const R& r) {
                                        {
                                            // The lock ends with this block, before onSaveReport
                                            // runs. The callback sends further messages, and one
                                            // that came back to this log on the same thread would
                                            // lock the non-recursive mutex twice.
                                            std::lock_guard lock(mutex_);
                                            entries_.push_back(text(r));
                                        }
                                        // Compiled in just for the "1_4" listener; the other
                                        // message types get a handler that logs and returns.
                                        if constexpr (std::is_same_v<R, M::SaveReport>)
                                            if (onSaveReport)
                                                onSaveReport();
                                    }));
    }
    mutable std::mutex mutex_;  // status lines come from the client's I/O thread too
    std::vector<std::string> entries_;
    std::vector<std::string> ids_;
};

// Drives a session in steps: StartSession starts the analyzer and a fresh bus log, Connect opens
// the socket and waits for the hello, ServerSays delivers one command and runs frames until it was
// applied. The network runs in real time while the analyzer's clock moves with the frames, so each
// wait has to pump frames.
class PerfAnalyzerPerfDogTest : public CaptureFixture {
protected:
    void SetUp() override {
        CaptureFixture::SetUp();
        WebSocketClientSettings settings;
        // Shorter than the 10 s bound of FramesUntil, so a connect that times out can still be
        // reported while a test waits for it.
        settings.socket.connectTimeout = 2s;
        PerfAnalyzerPerfDog::SetClientSettings(settings);
        PerfAnalyzerURI::SetPerfDogHost("127.0.0.1");
    }
    void TearDown() override {
        // The analyzer ends first, while the test's settings still hold. Client settings, host and
        // port are static and outlive the fixture, so they are put back for the tests that follow.
        PerfAnalyzerAgent::Dispose();
        PerfAnalyzerPerfDog::SetClientSettings({});
        PerfAnalyzerURI::SetPerfDogHost(PerfAnalyzerURI::kDefaultPerfDogHost);
        PerfAnalyzerURI::SetPerfDogPort(PerfAnalyzerURI::kPerfDogPort);
        CaptureFixture::TearDown();
    }

    void StartSession(bool showDebugConsole = true, const char* reply = kReply, void (*also)() = nullptr) {
        RegisterStandIns();
        if (also)
            also();
        RegisterSerializeFeature();
        RegisterFrameFeature();
        RegisterPerfDogFeature();
        ASSERT_TRUE(StartAnalyzer(reply, showDebugConsole));
        // Built after the start, so messages of the start itself are not logged. The new log
        // exists before the assignment destroys the old one, so their addresses differ and the old
        // one's removal names its own handlers.
        bus_ = std::make_unique<BusLog>();
    }

    // Frames (16 ms) until done() holds, bounded by 10 s of real time.
    bool FramesUntil(const std::function<bool()>& done) {
        // The bound uses the steady clock because the manual clock advances with the frames,
        // however long the network takes. A condition that already holds returns true without
        // running a frame.
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            P().RunFrame(16);
            // Gives the client's I/O thread and the server real time to work between frames.
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // Samples, then a frame past the 100 ms drain.
    void SamplesDrained(int n) {
        RunSamples(n);
        // One frame of 101 ms passes the 100 ms period of the drain task, so the samples just
        // closed are drained in it.
        P().RunFrame(101);
    }
    // Connections count from 1 in the order they were opened: after a second start the first
    // socket is 1 and the new one 2. Records travel as binary messages, the hello and the outcome
    // as text.
    std::vector<std::string> Binaries(const LoopbackWebSocketServer& server, int connection = 1) const {
        std::vector<std::string> out;
        for (const auto& m : server.Messages())
            if (m.connection == connection && !m.text)
                out.push_back(m.data);
        return out;
    }
    std::vector<std::string> Texts(const LoopbackWebSocketServer& server, int connection = 1) const {
        std::vector<std::string> out;
        for (const auto& m : server.Messages())
            if (m.connection == connection && m.text)
                out.push_back(m.data);
        return out;
    }
    // The period's records in the store, each as its bytes.
    static std::vector<std::string> StoreRecords() {
        // Works on a copy of the store. Reading a record serves here just to move the read index
        // to its end; the bytes between the old and the new index are that record, comparable one
        // to one with a binary message.
        auto store = PerfAnalyzerSerialize::CopyFrameBytes();
        ByteBuffer reader = ByteBuffer::Wrap(store);
        std::vector<std::string> out;
        while (reader.ReadableLength() > 0) {
            const auto from = reader.ReadIndex();
            PerfAnalyzerFrameRecord::Read(reader);
            out.emplace_back(reinterpret_cast<const char*>(store.data()) + from,
                             static_cast<std::size_t>(reader.ReadIndex() - from));
        }
        return out;
    }
    // "1_23", then the hello at the server.
    void Connect(LoopbackWebSocketServer& server, int connection = 1) {
        // The port must be set before the start message, which opens the connection.
        PerfAnalyzerURI::SetPerfDogPort(server.Port());
        M::StartPerfDog::Send();
        ASSERT_TRUE(FramesUntil([&] { return Texts(server, connection).size() >= 1; }));
    }
    void ServerSays(LoopbackWebSocketServer& server, const std::string& command) {
        server.SendText(command);
        // Both conditions are needed: the stack is also empty before the command has arrived, and
        // the status line alone does not show that the stack was worked off. Seen() searches the
        // whole log, so a command repeated without a Clear() in between would match its earlier
        // line.
        ASSERT_TRUE(FramesUntil([&] { return Running() && Running()->PendingCommands() == 0 && Seen(command); }));
    }
    // The command's status line was sent.
    bool Seen(const std::string& command) const {
        return bus_->Count("1_10:Message:" + command) > 0;
    }
    static PerfAnalyzerPerfDog* Running() { return PerfAnalyzerPerfDog::Running(); }

    std::unique_ptr<BusLog> bus_;  // the analyzer's end drops every bus handler: one per start
};

TEST_F(PerfAnalyzerPerfDogTest, RegisteredLastAndOnlyWithTheDebugConsoleFlag) {
    for (const bool flag : {false, true}) {
        SCOPED_TRACE(flag);
        StartSession(flag);
        const auto core = PerfAnalyzer::Running();
        ASSERT_TRUE(core);
        // The empty check comes first because back() on an empty list is undefined.
        const bool last = !core->Features().empty() &&
                          dynamic_cast<PerfAnalyzerPerfDog*>(core->Features().back().get()) != nullptr;
        EXPECT_EQ(last, flag);
        EXPECT_EQ(Running() != nullptr, flag);
        PerfAnalyzerAgent::Dispose();
        EXPECT_EQ(Running(), nullptr);
    }
}

// Runs the whole conversation twice, once for each upload outcome, with samples closed before,
// during and after the streaming window. What the server received must be byte for byte the
// records stored inside that window.
TEST_F(PerfAnalyzerPerfDogTest, StreamsEachRecordBetweenConnectSuccessAndUpReport) {
    for (const bool uploaded : {true, false}) {
        SCOPED_TRACE(uploaded);
        LoopbackWebSocketServer server;
        StartSession();
        PerfAnalyzerAgent::SetPlayerId("player-7");
        bus_->Clear();
        // The stand-in of report saving and upload: "1_4" gives an outcome.
        bus_->onSaveReport = [uploaded] { M::UpReportState::Send(uploaded); };
        SamplesDrained(2);  // before the session: never streamed
        // Read right before the start with no frame in between, since the id is the player id, an
        // underscore and this time in milliseconds.
        const auto startMs = Clock().UtcNowMs();
        Connect(server);

        const std::string id = PerfAnalyzerPerfDog::PerfDogId();
        EXPECT_EQ(id.rfind(PerfAnalyzer::PlayerId() + "_", 0), 0u) << id;
        EXPECT_EQ(id.substr(PerfAnalyzer::PlayerId().size() + 1), std::to_string(startMs)) << id;
        EXPECT_EQ(Texts(server)[0],
                  R"({"protocol_version":"0.4.5","perf_dog_id":")" + id + R"(","project_sign":")" + id + R"("})");
        EXPECT_EQ(server.Targets().at(0), "/client");
        SamplesDrained(2);
        // An open connection with its hello sent is not streaming yet; that begins with
        // "connect_success".
        EXPECT_FALSE(PerfAnalyzerAgent::IsStartPerfDog());

        // The drain runs before the command loop in a frame: the records
        // stored after "connect_success" was applied and up to the frame
        // that applied "up_report" are the streamed ones.
        ServerSays(server, "connect_success");
        EXPECT_TRUE(PerfAnalyzerAgent::IsStartPerfDog());
        // The store keeps the earlier records too, so this count marks where the window begins.
        // With 4 records here and 8 after "up_report", the streamed ones are indexes 4 to 7.
        const auto before = StoreRecords().size();
        SamplesDrained(3);
        ServerSays(server, "up_report");
        EXPECT_FALSE(PerfAnalyzerAgent::IsStartPerfDog());
        const auto records = StoreRecords();
        const std::vector<std::string> streamed(records.begin() + static_cast<std::ptrdiff_t>(before), records.end());
        // At least 3 and not exactly 3, because the frames run while waiting for "up_report" can
        // close further samples.
        ASSERT_GE(streamed.size(), 3u);
        const std::string outcome = uploaded ? "up_report_success" : "up_report_fail";
        // The 2 are the text messages, the hello and the outcome; the rest is one binary message
        // per streamed record.
        ASSERT_TRUE(server.WaitForMessages(2 + streamed.size()));
        EXPECT_EQ(Binaries(server), streamed);
        EXPECT_EQ(Texts(server), (std::vector<std::string>{Texts(server)[0], outcome}));
        SamplesDrained(2);  // after "up_report": stored, not streamed
        EXPECT_GT(StoreRecords().size(), records.size());

        ServerSays(server, "close");
        ASSERT_TRUE(server.WaitForEnded(1));
        ASSERT_TRUE(FramesUntil([&] { return bus_->Count("1_10:WS 关闭成功") == 1; }));
        EXPECT_EQ(Binaries(server), streamed);  // the close came after every send
        ASSERT_EQ(server.Closes().size(), 1u);
        EXPECT_EQ(server.Closes()[0].code, 1000);
        EXPECT_EQ(server.Closes()[0].reason, "手动关闭");
        // "1_33:0" is the emptied status list sent at the start. "connect_success" brings "1_19"
        // and "1_21", "up_report" brings "1_4" and "1_24", and "close" brings "1_24" before the
        // closing line.
        EXPECT_EQ(bus_->Entries(),
                  (std::vector<std::string>{
                      "1_33:0", "1_10:WS 启动~ PerfDogId:" + id + " URL:" + server.Url(),
                      "1_10:Message:connect_success", "1_19", "1_21", "1_10:Message:up_report", "1_4", "1_24",
                      "1_10:Message:close", "1_24", "1_10:WS 关闭成功"}));
        EXPECT_EQ(Running()->SaveState(),
                  (std::vector<std::string>{"WS 启动~ PerfDogId:" + id + " URL:" + server.Url(),
                                            "Message:connect_success", "Message:up_report", "Message:close",
                                            "WS 关闭成功"}));
        // Ends the analyzer while this round's server still exists, and lets the next round start
        // a new one.
        PerfAnalyzerAgent::Dispose();
    }
}

// Threading on: the logic thread streams while the main thread applies
// the commands and closes the client.
TEST_F(PerfAnalyzerPerfDogTest, TheLogicThreadStreamsARunOfTheStoredRecords) {
    LoopbackWebSocketServer server;
    StartSession(true, kAllOpen);
    Connect(server);
    ServerSays(server, "connect_success");
    RunSamples(4);
    // Four samples are closed but three records are enough: the logic thread decides when it
    // drains, so the first one may fall before streaming began.
    ASSERT_TRUE(FramesUntil([&] { return Binaries(server).size() >= 3; }));
    ServerSays(server, "up_report");
    ServerSays(server, "close");
    ASSERT_TRUE(server.WaitForEnded(1));
    const auto binaries = Binaries(server);
    // Copied after the binaries, so each record already received is in this copy as well.
    const auto records = StoreRecords();  // the logic thread only appends meanwhile
    ASSERT_GE(binaries.size(), 3u);
    const auto first = std::find(records.begin(), records.end(), binaries[0]);
    ASSERT_NE(first, records.end());
    ASSERT_LE(static_cast<std::size_t>(records.end() - first), records.size());
    // Guards the range built below: from the first match on, the store must hold at least as many
    // records as were streamed. Equality then shows a run without gaps, repeats or reordering.
    ASSERT_GE(static_cast<std::size_t>(records.end() - first), binaries.size());
    EXPECT_EQ(std::vector<std::string>(first, first + static_cast<std::ptrdiff_t>(binaries.size())), binaries);
    EXPECT_EQ(server.Closes().size(), 1u);
}

TEST_F(PerfAnalyzerPerfDogTest, TheReportHeaderCarriesTheSessionId) {
    LoopbackWebSocketServer server;
    StartSession(true, kReply, &RegisterSaveReportFeature);
    // Moves the clock away from the analyzer's start time, so an id built from that time would
    // differ from the session's.
    Clock().Advance(777);
    Connect(server);
    RunSamples(1);
    const auto id = PerfAnalyzerPerfDog::PerfDogId();
    ASSERT_NE(Texts(server)[0].find(id), std::string::npos);
    ByteBuffer buffer = ByteBuffer::Allocate(PerfAnalyzerSaveReport::kMetaBufferCapacity);
    PerfAnalyzerSaveReport::OnGetMetaData(buffer);
    const auto raw = buffer.RawBuffer();
    // Only the bytes up to the write index are header; the rest of the buffer is unused capacity.
    const std::vector<std::uint8_t> bytes(raw.begin(), raw.begin() + buffer.WriteIndex());
    EXPECT_EQ(PerfAnalyzerReportFile::ReadMetaHeader(bytes).perfDogId, id);
}

TEST_F(PerfAnalyzerPerfDogTest, StartWhileStreamingDoesNothing) {
    LoopbackWebSocketServer server;
    StartSession();
    Connect(server);
    ServerSays(server, "connect_success");
    const auto id = PerfAnalyzerPerfDog::PerfDogId();
    // A newly made id would end in a time 5000 ms later, so an unchanged id shows that neither
    // message below replaced it.
    Clock().Advance(5000);
    M::StartPerfDog::Send();
    M::CheckSaveUID::Send({});  // the id stays while streaming
    for (int i = 0; i < 5; ++i) P().RunFrame(16);
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_EQ(PerfAnalyzerPerfDog::PerfDogId(), id);
    EXPECT_TRUE(PerfAnalyzerAgent::IsStartPerfDog());
}

TEST_F(PerfAnalyzerPerfDogTest, UpReportAndCloseInOneFrameCloseFirstAndNoOutcomeReachesTheServer) {
    LoopbackWebSocketServer server;
    StartSession();
    bus_->onSaveReport = [] { M::UpReportState::Send(true); };
    Connect(server);
    ServerSays(server, "connect_success");
    bus_->Clear();
    server.SendText("up_report");
    server.SendText("close");
    // No frame runs until both wait in the stack.
    const auto end = std::chrono::steady_clock::now() + 10s;
    // Waits without running frames, because a frame now could apply "up_report" alone. The later
    // command is on top of the stack, so "close" is applied first and the outcome finds no open
    // session.
    while (Running()->PendingCommands() < 2 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(Running()->PendingCommands(), 2u);
    P().RunFrame(16);
    const auto entries = bus_->Entries();
    ASSERT_GE(entries.size(), 5u);
    // Compares the first five entries; the line for the finished close may follow at a later time.
    EXPECT_EQ(std::vector<std::string>(entries.begin(), entries.begin() + 5),
              (std::vector<std::string>{"1_10:Message:close", "1_24", "1_10:Message:up_report", "1_4", "1_24"}));
    ASSERT_TRUE(server.WaitForEnded(1));
    for (const auto& text : Texts(server)) EXPECT_EQ(text.find("up_report_"), std::string::npos) << text;
}

TEST_F(PerfAnalyzerPerfDogTest, ConnectionErrorIsOneStatusLineOneErrorLineThenTheEffectsOfClose) {
    int refusedPort = 0;
    {
        LoopbackWebSocketServer gone;
        // Takes a port that was just in use and whose server is gone at the end of this block, so
        // the connection is refused.
        refusedPort = gone.Port();
    }
    StartSession();
    bus_->Clear();
    Logs().Clear();
    PerfAnalyzerURI::SetPerfDogPort(refusedPort);
    M::StartPerfDog::Send();
    // No server sent this "close": the failed connection queues it itself, and it then takes the
    // same path as a received command.
    ASSERT_TRUE(FramesUntil([&] { return Seen("close"); }));
    ASSERT_TRUE(FramesUntil([&] { return bus_->Count("1_10:WS 关闭成功") == 1; }));
    const auto entries = bus_->Entries();
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0], "1_33:0");
    EXPECT_EQ(entries[1].rfind("1_10:WS 启动~ PerfDogId:", 0), 0u);
    // Drops the five characters of "1_10:" to leave the bare status text, which must also be the
    // one error line in the log. Its wording depends on the system, so it is just checked not to
    // be empty.
    const std::string status = entries[2].substr(5);
    EXPECT_FALSE(status.empty());
    EXPECT_EQ(std::vector<std::string>(entries.begin() + 3, entries.end()),
              (std::vector<std::string>{"1_10:Message:close", "1_24", "1_10:WS 关闭成功"}));
    std::vector<std::string> errorLines;
    for (const auto& line : Logs().Lines())
        if (line.level == platform::LogLevel::Error && line.text.find("PerfClose") == std::string::npos)
            errorLines.push_back(line.text);
    EXPECT_EQ(errorLines, std::vector<std::string>{status});
    EXPECT_FALSE(PerfAnalyzerAgent::IsStartPerfDog());
}

TEST_F(PerfAnalyzerPerfDogTest, SecondStartWhileConnectingClosesTheFirstConnection) {
    LoopbackWebSocketServer server;
    StartSession();
    Connect(server);
    // The first session has sent its hello but had no "connect_success", so a second start
    // replaces it. The extra second gives the two hellos different ids.
    Clock().Advance(1000);
    M::StartPerfDog::Send();
    ASSERT_TRUE(server.WaitForConnections(2));
    ASSERT_TRUE(server.WaitForEnded(1));
    ASSERT_TRUE(FramesUntil([&] { return Texts(server, 2).size() == 1; }));
    const auto id = PerfAnalyzerPerfDog::PerfDogId();
    EXPECT_NE(Texts(server, 1)[0], Texts(server, 2)[0]);
    EXPECT_NE(Texts(server, 2)[0].find(id), std::string::npos);
    // The new connection is the session's: its commands act.
    ServerSays(server, "connect_success");
    EXPECT_TRUE(PerfAnalyzerAgent::IsStartPerfDog());
}

TEST_F(PerfAnalyzerPerfDogTest, StatusLinesFromWorkerThreadsKeepTheNewest19) {
    LoopbackWebSocketServer server;
    StartSession();
    Connect(server);  // clears the list; its own start line stays
    {
        std::vector<std::thread> workers;
        for (int t = 0; t < 5; ++t)
            workers.emplace_back([t] {
                for (int i = 0; i < 5; ++i) M::SaveReportState::Send("w" + std::to_string(t) + "-" + std::to_string(i));
            });
        for (auto& w : workers) w.join();
    }
    // Five threads send 25 lines in an order that is not fixed, so just the size is checked here.
    // The content is checked below with a single sender.
    EXPECT_EQ(Running()->SaveState().size(), PerfAnalyzerPerfDog::kSaveStateLines);
    std::thread([] {
        for (int i = 0; i < 25; ++i) M::SaveReportState::Send("line " + std::to_string(i));
    }).join();
    std::vector<std::string> last19;
    for (int i = 6; i < 25; ++i) last19.push_back("line " + std::to_string(i));
    EXPECT_EQ(Running()->SaveState(), last19);
    bus_->Clear();
    M::SetPlayerId::Send("p2");  // the list goes to the console with the id's refresh
    EXPECT_EQ(bus_->Entries(), std::vector<std::string>{"1_33:19"});
}

TEST_F(PerfAnalyzerPerfDogTest, QuitDuringASessionClosesItAndNothingHoldsTheToken) {
    LoopbackWebSocketServer server;
    StartSession();
    Connect(server);
    ServerSays(server, "connect_success");
    SamplesDrained(2);
    P().SendQuit();
    // Checked without another frame: the quit itself must end the streaming state.
    EXPECT_FALSE(PerfAnalyzerAgent::IsStartPerfDog());
    ASSERT_TRUE(server.WaitForEnded(1));
    PerfAnalyzerAgent::Dispose();
    // Searches text and binary messages alike, after the dispose, so anything sent while ending is
    // covered too.
    for (const auto& m : server.Messages())
        EXPECT_EQ(m.data.find(kToken), std::string::npos);
    EXPECT_TRUE(TokenLines().empty());
}

}  // namespace
}  // namespace perftest
