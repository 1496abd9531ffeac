// The live session's websocket clients against a real websocket server on
// 127.0.0.1. Every behaviour runs through both entry points:
// PrefWSSocketClientStandard (Connect) and WSocketClientHelp (URL at
// construction, Open by the owner).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "perf/report/live/PrefWSSocketClientStandard.h"
#include "perf/report/live/PrefWebSocketClient.h"
#include "perf/report/live/WSocketClientHelp.h"
#include "platform/engine/Log.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/LoopbackWebSocketServer.h"

namespace {

using namespace std::chrono_literals;
using Quorvel::Perf::PrefWebSocketClient;
using Quorvel::Perf::PrefWSSocketClientStandard;
using Quorvel::Perf::WebSocketClientSettings;
using Quorvel::Perf::WebSocketSender;
using Quorvel::Perf::WSocketClientHelp;
using platform::WebSocketError;
using platform::WebSocketErrorCode;
using platform::WebSocketState;
using testsupport::LoopbackWebSocketServer;

// Sent as the open message in nearly every test here. The server records it as message 0, so
// whatever a test sends itself starts at index 1.
const std::string kHello = R"({"protocol_version":"0.4.5"})";

// What a client raised, in order (events come on its I/O thread).
class EventRecord {
public:
    // The lock is released before the notify, so a woken waiter does not run straight into a mutex
    // the writer still holds.
    void Add(std::string event) {
        {
            std::lock_guard lock(mutex_);
            events_.push_back(std::move(event));
        }
        changed_.notify_all();
    }
    // The error object is stored before the "error" event is added. A test that has waited for
    // "error" can therefore read Errors()[0] at once; in the other order the event could be seen
    // while errors_ is still empty.
    void AddError(const WebSocketError& error) {
        {
            std::lock_guard lock(mutex_);
            errors_.push_back(error);
        }
        Add("error");
    }
    // Returns a copy taken under the lock, so a test can compare the list while the I/O thread
    // keeps adding to it.
    std::vector<std::string> Events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<WebSocketError> Errors() const {
        std::lock_guard lock(mutex_);
        return errors_;
    }
    // Matches the whole string: "message:hi" does not count "message:hi there", nor a message that
    // arrived cut short.
    int Count(const std::string& event) const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(std::count(events_.begin(), events_.end(), event));
    }
    // Bounded wait (real time) for `count` events named `event`.
    bool WaitFor(const std::string& event, int count = 1) {
        std::unique_lock lock(mutex_);
        // The predicate counts everything recorded since the start, so an event that came before
        // the wait satisfies it immediately and no wake-up can be missed. Returns false once the
        // 10 s are over, which callers turn into a test failure.
        return changed_.wait_for(lock, 10s, [&] {
            return std::count(events_.begin(), events_.end(), event) >= count;
        });
    }

private:
    mutable std::mutex mutex_;  // the client's I/O thread writes, the test reads
    std::condition_variable changed_;
    std::vector<std::string> events_;  // "open", "message:<text>", "error", "close"
    std::vector<WebSocketError> errors_;
};

// One entry point of the client, with the events recorded.
class ClientUnderTest {
public:
    // Tests hold the wrapper through this base, so the virtual destructor is what destroys the
    // derived class and the client in it.
    virtual ~ClientUnderTest() = default;
    virtual void Start(const std::string& url, const std::string& openMessage) = 0;
    virtual bool Send(std::string_view text) = 0;
    virtual bool Send(const std::uint8_t* bytes, std::int32_t count) = 0;
    virtual void Close() = 0;
    virtual void Close(std::uint16_t status, std::string_view description) = 0;
    virtual std::optional<WebSocketState> State() const = 0;
    virtual std::uint64_t DroppedSends() const = 0;
    virtual void Destroy() = 0;

    // Belongs to the wrapper and not to the client, so the events can still be read after
    // Destroy().
    EventRecord record;

protected:
    // Hooks all four events of either client type up to record. It has to run before the
    // connection is started, or an early "open" or "error" could go unrecorded. The handlers
    // capture this, so the wrapper must stay at its address and outlive the client; tests keep it
    // behind a unique_ptr.
    template <class Client>
    void Subscribe(Client& client) {
        subs_.push_back(client.OnOpen().Add([this] { record.Add("open"); }));
        subs_.push_back(client.OnMessage().Add(
            [this](WebSocketSender sender, std::string text) {
                EXPECT_NE(sender, nullptr);
                record.Add("message:" + text);
            }));
        subs_.push_back(client.OnError().Add([this](WebSocketSender, WebSocketError error) { record.AddError(error); }));
        subs_.push_back(client.OnClose().Add([this] { record.Add("close"); }));
    }
    // Keeps the returned subscriptions together with the wrapper. As a base member it is destroyed
    // after the derived class's client_, and before record, which is declared above it.
    std::vector<platform::Subscription> subs_;
};

// Builds the client and subscribes in the constructor, since the URL is needed only at Connect.
// The client exists from construction until Destroy(); after that no method except Destroy() may
// be called, because the others dereference client_ unchecked.
class StandardClient final : public ClientUnderTest {
public:
    StandardClient(const WebSocketClientSettings& settings, platform::EngineLog& log)
        : client_(std::make_unique<PrefWSSocketClientStandard>(settings, &log)) {
        Subscribe(*client_);
    }
    void Start(const std::string& url, const std::string& openMessage) override { client_->Connect(url, openMessage); }
    bool Send(std::string_view text) override { return client_->Send(text); }
    bool Send(const std::uint8_t* bytes, std::int32_t count) override { return client_->Send(bytes, count); }
    void Close() override { client_->Close(); }
    void Close(std::uint16_t status, std::string_view description) override { client_->Close(status, description); }
    std::optional<WebSocketState> State() const override { return client_->State(); }
    std::uint64_t DroppedSends() const override { return client_->DroppedSends(); }
    void Destroy() override { client_.reset(); }

private:
    std::unique_ptr<PrefWSSocketClientStandard> client_;
};

// The URL is a constructor argument of the client, so the client cannot exist until Start.
// Settings are therefore copied and the log is kept by reference until then. Start subscribes
// between construction and Open, so that no event is lost. Send and State tolerate a missing
// client; Close and DroppedSends need Start to have run and Destroy not to have.
class HelpClient final : public ClientUnderTest {
public:
    HelpClient(const WebSocketClientSettings& settings, platform::EngineLog& log) : settings_(settings), log_(log) {}
    void Start(const std::string& url, const std::string& openMessage) override {
        client_ = std::make_unique<WSocketClientHelp>(url, settings_, &log_);
        Subscribe(*client_);
        client_->Open(openMessage);
    }
    // With no client yet the result is false, the same answer StandardClient must give before
    // Connect, so one test body can check both entry points.
    bool Send(std::string_view text) override { return client_ && client_->Send(text); }
    bool Send(const std::uint8_t* bytes, std::int32_t count) override { return client_ && client_->Send(bytes, count); }
    void Close() override { client_->Close(); }
    void Close(std::uint16_t status, std::string_view description) override { client_->Close(status, description); }
    std::optional<WebSocketState> State() const override {
        return client_ ? client_->State() : std::nullopt;
    }
    std::uint64_t DroppedSends() const override { return client_->DroppedSends(); }
    void Destroy() override { client_.reset(); }

private:
    WebSocketClientSettings settings_;
    platform::EngineLog& log_;
    std::unique_ptr<WSocketClientHelp> client_;
};

enum class EntryPoint { Standard, Help };

// The parameter picks the entry point, and each TEST_P body runs once per value. Test bodies talk
// to ClientUnderTest alone, except where the two entry points log different first lines.
class WebSocketClientTest : public ::testing::TestWithParam<EntryPoint> {
protected:
    std::unique_ptr<ClientUnderTest> MakeClient(const WebSocketClientSettings& settings = {}) {
        if (GetParam() == EntryPoint::Standard)
            return std::make_unique<StandardClient>(settings, log_);
        return std::make_unique<HelpClient>(settings, log_);
    }
    // A client connected to the server, its hello received.
    std::unique_ptr<ClientUnderTest> Connected(LoopbackWebSocketServer& server,
                                               const WebSocketClientSettings& settings = {}) {
        auto client = MakeClient(settings);
        client->Start(server.Url(), kHello);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a function that returns a client. After a failure here the test goes on and may
        // report more failures caused by this one.
        EXPECT_TRUE(client->record.WaitFor("open"));
        EXPECT_TRUE(server.WaitForMessages(1));
        return client;
    }
    // Filters on the level, not on the text, so a test can demand that an ordinary close logs
    // nothing at Error level whatever the wording.
    std::vector<std::string> ErrorLines() const {
        std::vector<std::string> out;
        for (const auto& line : capture_.Lines()) {
            if (line.level == platform::LogLevel::Error)
                out.push_back(line.text);
        }
        return out;
    }

    platform::EngineLog log_;
    // Declared after log_ because it is built from it; members are destroyed in reverse order, so
    // the capture goes before the log does. Clients are locals of the test body and are gone
    // before either.
    testsupport::LogCapture capture_{log_};
};

// The lambda turns the parameter into the test name suffix, so a failure reads ".../Standard" or
// ".../Help" in place of an index.
INSTANTIATE_TEST_SUITE_P(EntryPoints, WebSocketClientTest,
                         ::testing::Values(EntryPoint::Standard, EntryPoint::Help),
                         [](const auto& info) { return info.param == EntryPoint::Standard ? "Standard" : "Help"; });

TEST_P(WebSocketClientTest, OpensWithTheHelloAsFirstTextAndLogsItsLines) {
    LoopbackWebSocketServer server;
    auto client = Connected(server);
    const auto messages = server.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text);
    EXPECT_EQ(messages[0].data, kHello);
    EXPECT_EQ(server.Targets(), std::vector<std::string>{"/client"});
    EXPECT_EQ(client->State(), WebSocketState::Open);
    EXPECT_EQ(client->record.Events(), std::vector<std::string>{"open"});
    const std::string first = GetParam() == EntryPoint::Standard
                                  ? "[WEB]WSSocketClientStandard Connect to: " + server.Url()
                                  : "WS Url:" + server.Url();
    const auto texts = capture_.Texts();
    // At least two, since further lines may follow; the size has to be asserted before texts[0]
    // and texts[1] are read. The order matters: the URL line comes before the opening line.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], first);
    EXPECT_EQ(texts[1], "WS Opening:" + kHello);
}

TEST_P(WebSocketClientTest, TextInFramesArrivesOnceWholeAfterItsLastFrame) {
    struct Case {
        std::size_t size;
        std::size_t frameBytes;  // 0: one frame
    };
    // The sizes sit on and just past 4096 and mix frame counts: 10000 in frames of 4096 makes 4096
    // + 4096 + 1808, 12000 in frames of 5000 makes three, and 20000 in frames of 100 makes 200.
    // The empty text must still raise one event, "message:" with nothing after it.
    const Case cases[] = {{10, 0}, {4096, 0}, {4097, 0}, {10000, 4096}, {12000, 5000}, {20000, 100}, {0, 0}};
    LoopbackWebSocketServer server;
    auto client = Connected(server);
    std::vector<std::string> expected{"open"};
    for (const auto& c : cases) {
        std::string text;
        // The letter depends on the position, so a lost or swapped piece changes the text. Losing
        // 4096 bytes shifts the alphabet by 14 letters, as 4096 % 26 is 14.
        for (std::size_t i = 0; i < c.size; ++i) text.push_back(static_cast<char>('a' + i % 26));
        server.SendText(text, c.frameBytes);
        expected.push_back("message:" + text);
    }
    // A marker sent last. Messages arrive in order, so once it is recorded all earlier ones have
    // been handled, and comparing the full list also catches duplicates and partial deliveries.
    server.SendText("end");
    expected.push_back("message:end");
    ASSERT_TRUE(client->record.WaitFor("message:end"));
    EXPECT_EQ(client->record.Events(), expected);
}

TEST_P(WebSocketClientTest, MultiByteCharactersSplitAcrossReceivesDecodeWhole) {
    LoopbackWebSocketServer server;
    auto client = Connected(server);
    std::string text = "x";  // shifts every three-byte character across the 4096-byte receives
    while (text.size() < 9000) text += "关闭";
    // The text is 1 + 1500 * 6 = 9001 bytes, sent in ten frames. The frame boundary at byte 2000
    // lies 1999 bytes into the characters, which is 666 whole ones and one byte of the next, so
    // decoding frame by frame would garble it.
    server.SendText(text, 1000);
    ASSERT_TRUE(client->record.WaitFor("message:" + text));
}

TEST_P(WebSocketClientTest, BinaryFromTheServerRaisesNothing) {
    LoopbackWebSocketServer server;
    auto client = Connected(server);
    server.SendBinary(std::string(10000, '\x01'));
    server.SendBinary(std::string(17u << 20, '\x02'));  // beyond Beast's default message limit
    server.SendBinary("tiny");
    // The text after the binaries proves two things: the connection survived them, and they had
    // been passed over by the time the event list is compared.
    server.SendText("after");
    ASSERT_TRUE(client->record.WaitFor("message:after"));
    EXPECT_EQ(client->record.Events(), (std::vector<std::string>{"open", "message:after"}));
}

TEST_P(WebSocketClientTest, ServerCloseIsAnsweredWithItsStatusThenOnCloseOnce) {
    LoopbackWebSocketServer server;
    auto client = Connected(server);
    server.Close(4001, "server bye");
    ASSERT_TRUE(client->record.WaitFor("close"));
    ASSERT_TRUE(server.WaitForEnded(1));
    // The server's list of closes holds the client's answer, which must echo 4001 and not a status
    // of the client's own. WaitForEnded comes first so that the answer has arrived before the list
    // is read.
    const auto closes = server.Closes();
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].code, 4001);
    client->Close();  // the owner's close after the server's does nothing
    client->Destroy();
    EXPECT_EQ(client->record.Events(), (std::vector<std::string>{"open", "close"}));
    EXPECT_TRUE(ErrorLines().empty());
}

// A failed connect raises "error" and stops there; "close" is raised when the owner calls Close.
// That Close also writes the single Error-level line, so the log is checked both before and after
// it.
TEST_P(WebSocketClientTest, RefusedPortGivesOneErrorAndNoCloseUntilTheOwnerCloses) {
    auto client = MakeClient();
    client->Start("ws://127.0.0.1:" + std::to_string(testsupport::LoopbackServer::UnusedPort()) + "/client", kHello);
    ASSERT_TRUE(client->record.WaitFor("error"));
    EXPECT_EQ(client->record.Errors()[0].code, WebSocketErrorCode::ConnectFailed);
    EXPECT_EQ(client->record.Count("close"), 0);
    EXPECT_TRUE(ErrorLines().empty());
    client->Close();
    ASSERT_TRUE(client->record.WaitFor("close"));
    client->Destroy();
    EXPECT_EQ(client->record.Events(), (std::vector<std::string>{"error", "close"}));
    const auto errors = ErrorLines();
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 can match only at the start, which makes this a starts-with test. The
    // rest of the line is left open and printed on failure.
    EXPECT_EQ(errors[0].rfind("[Error] PerfClose:WebSocketException", 0), 0u) << errors[0];
}

TEST_P(WebSocketClientTest, ConnectionErrorsRaiseOneErrorEach) {
    struct Case {
        const char* name;
        // A function and not a string, because the server's port is known only once the case's
        // server has been constructed.
        std::function<std::string(LoopbackWebSocketServer&)> url;
        LoopbackWebSocketServer::Mode mode;
        WebSocketErrorCode code;
    };
    const Case cases[] = {
        {"handshake never answered", [](auto& s) { return s.Url(); },
         LoopbackWebSocketServer::Mode::NeverAnswerHandshake, WebSocketErrorCode::TimedOut},
        {"not a websocket URL", [](auto& s) { return "http://127.0.0.1:" + std::to_string(s.Port()) + "/client"; },
         LoopbackWebSocketServer::Mode::Normal, WebSocketErrorCode::InvalidUri},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own server and client, so the events of one case cannot count towards
        // the next. The second case uses the port of a normally working server, so the http scheme
        // is what must be refused.
        LoopbackWebSocketServer server(c.mode);
        WebSocketClientSettings settings;
        settings.socket.connectTimeout = 300ms;  // short, so the test does not wait 10 s
        auto client = MakeClient(settings);
        client->Start(c.url(server), kHello);
        ASSERT_TRUE(client->record.WaitFor("error"));
        EXPECT_EQ(client->record.Errors().at(0).code, c.code);
        client->Close();
        ASSERT_TRUE(client->record.WaitFor("close"));
        client->Destroy();
        EXPECT_EQ(client->record.Events(), (std::vector<std::string>{"error", "close"}));
    }
}

// Losing the connection without a close handshake leaves the client Aborted: sends are refused,
// but "close" is still left to the owner. State and Send are checked before Close, while the
// client is in that state.
TEST_P(WebSocketClientTest, DroppedConnectionGivesOneErrorThenTheOwnerCloses) {
    LoopbackWebSocketServer server;
    auto client = Connected(server);
    server.Drop();
    ASSERT_TRUE(client->record.WaitFor("error"));
    EXPECT_EQ(client->record.Errors()[0].code, WebSocketErrorCode::ConnectionLost);
    EXPECT_EQ(client->State(), WebSocketState::Aborted);
    EXPECT_FALSE(client->Send("lost"));
    client->Close();
    ASSERT_TRUE(client->record.WaitFor("close"));
    client->Destroy();
    EXPECT_EQ(client->record.Events(), (std::vector<std::string>{"open", "error", "close"}));
}

// Covers two moments: before Start, where HelpClient has no client at all, and during the
// handshake. A server that never answers holds the client in Connecting, so the second half does
// not race with the opening.
TEST_P(WebSocketClientTest, SendBeforeOpenIsFalseAndSendsNothing) {
    LoopbackWebSocketServer server(LoopbackWebSocketServer::Mode::NeverAnswerHandshake);
    auto client = MakeClient();
    const std::uint8_t bytes[] = {1, 2, 3};
    EXPECT_FALSE(client->Send("early"));
    EXPECT_FALSE(client->Send(bytes, 3));
    client->Start(server.Url(), kHello);
    // Waiting for the TCP connection makes sure the client has really begun to connect before the
    // sends and the state are checked.
    ASSERT_TRUE(server.WaitForConnections(1));
    EXPECT_FALSE(client->Send("connecting"));
    EXPECT_FALSE(client->Send(bytes, 3));
    EXPECT_EQ(client->State(), WebSocketState::Connecting);
    client->Destroy();
    // The hello must be missing as well: it goes out after the handshake, which never completed.
    EXPECT_TRUE(server.Messages().empty());
}

// The first Close decides: its status 1000 and its default description reach the server, and the
// later 4000 "again" is ignored although it carries other values. The event list must also hold a
// single "close".
TEST_P(WebSocketClientTest, CloseTwiceSendsOneCloseFrame) {
    LoopbackWebSocketServer server;
    auto client = Connected(server);
    client->Close();
    client->Close();
    client->Close(4000, "again");
    ASSERT_TRUE(client->record.WaitFor("close"));
    ASSERT_TRUE(server.WaitForEnded(1));
    client->Destroy();
    const auto closes = server.Closes();
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].code, 1000);
    EXPECT_EQ(closes[0].reason, "手动关闭");
    EXPECT_EQ(client->record.Count("close"), 1);
    EXPECT_EQ(client->record.Count("error"), 0);
    EXPECT_TRUE(ErrorLines().empty());
}

TEST_P(WebSocketClientTest, LongCloseDescriptionIsCutAt123BytesWithoutSplittingACharacter) {
    LoopbackWebSocketServer server;
    auto client = Connected(server);
    // A close frame carries at most 125 bytes, two of which are the status, leaving 123. Cutting
    // there would keep two of the three bytes of "关", so the cut moves back to 121.
    client->Close(1000, std::string(121, 'x') + "关闭");  // 127 bytes; the cut falls inside "关"
    ASSERT_TRUE(client->record.WaitFor("close"));
    ASSERT_TRUE(server.WaitForEnded(1));
    const auto closes = server.Closes();
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].reason, std::string(121, 'x'));
}

// Order is guaranteed within one thread's sends, not between the two threads. The texts and the
// binaries are therefore numbered separately and checked with a counter each, whatever way they
// interleave.
TEST_P(WebSocketClientTest, SendsFromTwoThreadsArriveWholeAndInCallOrder) {
    LoopbackWebSocketServer server;
    auto client = Connected(server);
    constexpr int kEach = 300;
    std::thread texts([&] {
        for (int i = 0; i < kEach; ++i) EXPECT_TRUE(client->Send("t" + std::to_string(i) + std::string(3000, 't')));
    });
    std::thread binaries([&] {
        for (int i = 0; i < kEach; ++i) {
            std::vector<std::uint8_t> bytes(1200, static_cast<std::uint8_t>(i % 251));
            // The index is stored low byte first, since it passes 255: 299 becomes 43 and 1, and
            // 43 + 1 * 256 gives 299 again. The remaining 1198 bytes hold i % 251, so a message
            // mixed from two buffers shows up.
            bytes[0] = static_cast<std::uint8_t>(i & 0xFF);
            bytes[1] = static_cast<std::uint8_t>(i >> 8);
            EXPECT_TRUE(client->Send(bytes.data(), static_cast<std::int32_t>(bytes.size())));
            bytes.assign(bytes.size(), 0xEE);  // the client copied them already
        }
    });
    texts.join();
    binaries.join();
    ASSERT_TRUE(server.WaitForMessages(1 + 2 * kEach));
    int nextText = 0;
    int nextBinary = 0;
    const auto messages = server.Messages();
    // Starts at 1 to skip the hello, which is also the extra 1 in the wait above.
    for (std::size_t m = 1; m < messages.size(); ++m) {
        const auto& msg = messages[m];
        if (msg.text) {
            ASSERT_EQ(msg.data, "t" + std::to_string(nextText) + std::string(3000, 't'));
            ++nextText;
        } else {
            ASSERT_EQ(msg.data.size(), 1200u);
            // The cast to unsigned comes first because char may be signed: a byte of 200 would
            // otherwise widen to -56 and spoil the index.
            const int index = static_cast<std::uint8_t>(msg.data[0]) | (static_cast<std::uint8_t>(msg.data[1]) << 8);
            ASSERT_EQ(index, nextBinary);
            ASSERT_EQ(msg.data.substr(2), std::string(1198, static_cast<char>(nextBinary % 251)));
            ++nextBinary;
        }
    }
    EXPECT_EQ(nextText, kEach);
    EXPECT_EQ(nextBinary, kEach);
    EXPECT_EQ(client->DroppedSends(), 0u);
}

// The bound is inclusive: 65536 bytes are delivered, 66560 are not. Here the client closes on its
// own, without the owner calling Close, and the error is expected to be recorded by the time
// "close" is.
TEST_P(WebSocketClientTest, TextBeyond64KiBClosesWith1009AndRaisesAnError) {
    LoopbackWebSocketServer server;
    auto client = Connected(server);
    server.SendText(std::string(64 * 1024, 'k'), 4096);  // exactly the bound: delivered
    ASSERT_TRUE(client->record.WaitFor("message:" + std::string(64 * 1024, 'k')));
    server.SendText(std::string(65 * 1024, 'k'), 4096);
    ASSERT_TRUE(client->record.WaitFor("close"));
    ASSERT_TRUE(server.WaitForEnded(1));
    const auto closes = server.Closes();
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].code, 1009);
    ASSERT_EQ(client->record.Errors().size(), 1u);
    EXPECT_EQ(client->record.Errors()[0].code, WebSocketErrorCode::MessageTooBig);
    // Both texts consist of the same letter, so the first 64 KiB of the second would equal the
    // first message. A count of one shows that the oversized text was not delivered cut to the
    // bound.
    EXPECT_EQ(client->record.Count("message:" + std::string(64 * 1024, 'k')), 1);
}

TEST_P(WebSocketClientTest, FullSendQueueDropsAndCountsSends) {
    LoopbackWebSocketServer server;
    WebSocketClientSettings settings;
    settings.socket.maxSendQueueBytes = 64 * 1024;
    auto client = Connected(server, settings);
    server.StopReading();
    // At 1200 bytes each, at most 54 records fit into the 65536-byte queue. The loop ends at the
    // first drop, and the send that caused it must return true too: a drop shows in DroppedSends,
    // not in the return value.
    const std::vector<std::uint8_t> record(1200, 7);
    // Far more than the queue and both TCP buffers hold: some must be dropped.
    for (int i = 0; i < 20000 && client->DroppedSends() == 0; ++i)
        EXPECT_TRUE(client->Send(record.data(), static_cast<std::int32_t>(record.size())));
    // Read before Destroy, because the counter lives in the client.
    EXPECT_GT(client->DroppedSends(), 0u);
    client->Destroy();  // returns although the server reads nothing
}

// Destroying is not closing: the server sees the connection end, but the owner gets no "close"
// event. Code that waits for "close" has to call Close before it lets go of the client.
TEST_P(WebSocketClientTest, DestroyingAnOpenClientEndsTheConnectionWithoutEvents) {
    LoopbackWebSocketServer server;
    auto client = Connected(server);
    client->Destroy();
    ASSERT_TRUE(server.WaitForEnded(1));
    EXPECT_EQ(client->record.Events(), std::vector<std::string>{"open"});
}

TEST_P(WebSocketClientTest, CloseBeforeTheConnectionTaskRanNeverConnects) {
    LoopbackWebSocketServer server;
    auto client = MakeClient();
    client->Start(server.Url(), kHello);
    client->Close();
    ASSERT_TRUE(client->record.WaitFor("close"));
    client->Destroy();
    // Either the close came first (nothing connects) or the connection was
    // already open and is closed; it never stays open.
    if (server.Connections() > 0) {
        EXPECT_TRUE(server.WaitForEnded(1));
    }
    // Whether "open" was raised depends on which side won, so the full event list is not compared.
    // What holds either way is exactly one "close".
    EXPECT_EQ(client->record.Count("close"), 1);
}

// Uses the outer class directly, so it repeats the subscriptions by hand. The record is declared
// before the client and so outlives it, which the handlers need as they capture it by reference.
TEST(PrefWebSocketClient, RaisesTheInnerClientsEventsAsItsOwn) {
    platform::EngineLog log;
    testsupport::LogCapture capture(log);
    LoopbackWebSocketServer server;
    EventRecord record;
    PrefWebSocketClient client({}, &log);
    std::vector<platform::Subscription> subs;
    subs.push_back(client.OnOpen().Add([&] { record.Add("open"); }));
    subs.push_back(client.OnMessage().Add([&](WebSocketSender sender, std::string text) {
        // Puts the presence of the sender into the event text, so waiting for "socket message:hi"
        // also checks that the sender passed on is not null.
        record.Add(std::string(sender ? "socket " : "none ") + "message:" + text);
    }));
    subs.push_back(client.OnError().Add([&](WebSocketSender, WebSocketError error) { record.AddError(error); }));
    subs.push_back(client.OnClose().Add([&] { record.Add("close"); }));

    EXPECT_FALSE(client.Send("early"));
    client.Connect(server.Url(), kHello);
    ASSERT_TRUE(record.WaitFor("open"));
    ASSERT_TRUE(server.WaitForMessages(1));
    EXPECT_TRUE(client.Send("text"));
    const std::uint8_t bytes[] = {9, 8, 7};
    EXPECT_TRUE(client.Send(bytes, 3));
    ASSERT_TRUE(server.WaitForMessages(3));
    server.SendText("hi");
    ASSERT_TRUE(record.WaitFor("socket message:hi"));
    server.Drop();
    ASSERT_TRUE(record.WaitFor("error"));
    client.Close();
    ASSERT_TRUE(record.WaitFor("close"));
    EXPECT_EQ(record.Events(), (std::vector<std::string>{"open", "socket message:hi", "error", "close"}));
    const auto messages = server.Messages();
    // Index 0 is the hello. Three messages were waited for above, so indexes 1 and 2 exist.
    EXPECT_EQ(messages[1].data, "text");
    EXPECT_FALSE(messages[2].text);
    EXPECT_EQ(messages[2].data, std::string("\x09\x08\x07"));
    EXPECT_TRUE(capture.Contains("[WEB]WSSocketClientStandard Connect to: " + server.Url()));
}

// The declared result type does not tell which client was made, so the concrete type is checked
// with dynamic_cast, which gives null for any other class.
TEST(PrefWebSocketClient, CreateGivesTheStandardClient) {
    platform::EngineLog log;
    auto inner = PrefWebSocketClient::Create({}, &log);
    EXPECT_NE(dynamic_cast<PrefWSSocketClientStandard*>(inner.get()), nullptr);
}

}  // namespace
