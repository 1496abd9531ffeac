// The backend's live profiling server against the analyzer's websocket
// client, both on 127.0.0.1.
#include "devserver/LiveSessionServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "perf/report/live/PrefWSSocketClientStandard.h"
#include "platform/engine/Log.h"

namespace {

using namespace std::chrono_literals;
using Quorvel::Perf::PrefWSSocketClientStandard;
using Quorvel::Perf::WebSocketSender;

// The texts the client received (its I/O thread writes, the test reads).
class Inbox {
public:
    // The lock is released before the notification, so a woken reader does not at once block on a
    // mutex that is still held.
    void Add(const std::string& text) {
        {
            std::lock_guard lock(mutex_);
            texts_.push_back(text);
        }
        changed_.notify_all();
    }
    // Searches all texts received so far, so one that arrived before the call counts too. Returns
    // false when 10 seconds pass without it.
    bool WaitFor(const std::string& text) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return std::find(texts_.begin(), texts_.end(), text) != texts_.end(); });
    }
    std::vector<std::string> Texts() const {
        std::lock_guard lock(mutex_);
        return texts_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> texts_;
};

// Polls up to 1000 times with a pause of 10 ms, so it gives up after roughly 10 seconds. It serves
// conditions that have no condition variable to wait on.
bool WaitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 1000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

class LiveSessionServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        log_.SetSink([](platform::LogLevel, const std::string&) {});
        devserver::LiveSessionOptions options;
        // The third record makes the server ask for the report, so the tests send exactly three
        // before they wait for "up_report".
        options.recordsBeforeReport = 3;
        options.out = [this](const std::string& line) {
            std::lock_guard lock(linesMutex_);
            lines_.push_back(line);
        };
        server_ = std::make_unique<devserver::LiveSessionServer>(options);
        server_->Start();
        client_ = std::make_unique<PrefWSSocketClientStandard>(Quorvel::Perf::WebSocketClientSettings{}, &log_);
        sub_ = client_->OnMessage().Add([this](WebSocketSender, std::string text) { inbox_.Add(text); });
    }
    void TearDown() override {
        // The subscription goes before the client it was made on, and the server stops last. One
        // test has already called Stop() by then, so a second Stop() must be harmless.
        sub_.Reset();
        client_.reset();
        server_->Stop();
    }
    std::vector<std::string> Lines() {
        std::lock_guard lock(linesMutex_);
        return lines_;
    }
    bool SendRecord(int i) {
        // Size and content both depend on i, which makes records distinguishable: i = 1 gives 101
        // bytes of value 1, i = 9 gives 109 bytes of value 9.
        const std::vector<std::uint8_t> record(100 + static_cast<std::size_t>(i), static_cast<std::uint8_t>(i));
        return client_->Send(record.data(), static_cast<std::int32_t>(record.size()));
    }

    platform::EngineLog log_;
    std::mutex linesMutex_;  // server threads print, the test reads
    std::vector<std::string> lines_;
    std::unique_ptr<devserver::LiveSessionServer> server_;
    Inbox inbox_;
    std::unique_ptr<PrefWSSocketClientStandard> client_;
    platform::Subscription sub_;
};

TEST_F(LiveSessionServerTest, RunsTheSessionStepByStep) {
    const std::string hello = R"({"protocol_version":"0.4.5","perf_dog_id":"p_1","project_sign":"p_1"})";
    client_->Connect(server_->Url(), hello);
    ASSERT_TRUE(inbox_.WaitFor("connect_success"));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(SendRecord(i));
    // Waiting here fixes the order: the next record is sure to be sent after the server has left
    // the streaming step.
    ASSERT_TRUE(inbox_.WaitFor("up_report"));
    ASSERT_TRUE(SendRecord(9));  // after "up_report": counted apart
    ASSERT_TRUE(client_->Send("up_report_success"));
    ASSERT_TRUE(inbox_.WaitFor("close"));
    client_->Close();
    // The server notices the close on its own time, so the end of the session is polled for. The
    // list is tested for being empty before its first element is read.
    ASSERT_TRUE(WaitUntil([&] { return !server_->Sessions().empty() && server_->Sessions()[0].ended; }));

    const auto sessions = server_->Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    const auto& s = sessions[0];
    EXPECT_EQ(s.target, "/client");
    EXPECT_EQ(s.hello, hello);
    EXPECT_EQ(s.records, 3);
    EXPECT_EQ(s.recordsAfterReport, 1);
    // The late record is counted apart but its bytes are kept with the others: 3 + 1 = 4 entries.
    ASSERT_EQ(s.recordBytes.size(), 4u);
    EXPECT_EQ(s.recordBytes[1], std::string(101, '\x01'));
    EXPECT_EQ(s.outcome, "up_report_success");
    EXPECT_TRUE(s.sentClose);
    EXPECT_EQ(s.closeCode, 1000);
    // Compares the complete list, so an extra or repeated text from the server would fail as well.
    EXPECT_EQ(inbox_.Texts(), (std::vector<std::string>{"connect_success", "up_report", "close"}));
    const auto lines = Lines();
    const std::vector<std::string> expected = {
        "[devserver] live #1: connected (/client)",
        "[devserver] live #1: hello " + hello,
        "[devserver] live #1: sent connect_success",
        "[devserver] live #1: 3 record(s) received",
        "[devserver] live #1: sent up_report",
        "[devserver] live #1: binary message outside the streaming step (109 bytes)",
        "[devserver] live #1: text up_report_success",
        "[devserver] live #1: sent close",
        "[devserver] live #1: closed by the client (1000), 3 record(s)",
    };
    // The whole log can be compared in order because the test waits for the server's answer
    // between the steps. The 109 bytes are the record sent with i = 9.
    EXPECT_EQ(lines, expected);
}

TEST_F(LiveSessionServerTest, AFailedUploadIsRecordedAndOtherTextsDoNotEndTheSession) {
    client_->Connect(server_->Url(), "{}");
    ASSERT_TRUE(inbox_.WaitFor("connect_success"));
    // Sent before the records to show that an unknown text is kept but neither ends the session
    // nor becomes its outcome.
    ASSERT_TRUE(client_->Send("noise"));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(SendRecord(i));
    ASSERT_TRUE(inbox_.WaitFor("up_report"));
    ASSERT_TRUE(client_->Send("up_report_fail"));
    ASSERT_TRUE(inbox_.WaitFor("close"));
    // at() throws on an empty list, so a missing session fails the test instead of reading out of
    // bounds.
    const auto s = server_->Sessions().at(0);
    EXPECT_EQ(s.texts, (std::vector<std::string>{"noise", "up_report_fail"}));
    EXPECT_EQ(s.outcome, "up_report_fail");
}

TEST_F(LiveSessionServerTest, StopEndsOpenConnections) {
    client_->Connect(server_->Url(), "{}");
    ASSERT_TRUE(inbox_.WaitFor("connect_success"));
    server_->Stop();  // returns although the client keeps its connection
    // Read without polling: Stop() must have marked the session as ended by the time it returns.
    EXPECT_TRUE(server_->Sessions().at(0).ended);
}

}  // namespace
