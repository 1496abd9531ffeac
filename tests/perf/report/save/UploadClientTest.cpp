// The upload's real requests against servers on 127.0.0.1: the worker's
// HTTP client and the web player's engine request.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "tests/perf/report/save/UploadFixture.h"
#include "tests/support/LoopbackServer.h"

namespace perftest {
namespace {

constexpr const char* kUploadPath = "/1.0/report/upload2";

// Sends through the real client to a server on this machine. The base SetUp asks the virtual
// BaseUrl when server_ is already built, so uploads are aimed at it without further setup.
class UploadClientTest : public UploadFixture {
protected:
    std::string BaseUrl() const override { return server_.BaseUrl(); }
    std::string Url() const { return server_.BaseUrl() + kUploadPath; }
    // Sets the answer to the next uploads; a table test calls it again for each row. A delay
    // longer than the request time-out turns the answer into a failed request.
    void Reply(int status, std::string body, std::chrono::milliseconds delay = {}) {
        testsupport::ScriptedResponse r;
        r.status = status;
        r.body = std::move(body);
        r.contentType = "text/plain";
        r.delay = delay;
        server_.Route("POST", kUploadPath, r);
    }
    // The outcome stays in State until the next UploadEvent consumes it. The tests therefore check
    // the state and the log lines first, then tick again for the deletion and the outcome message.
    bool Settled() { return uploader_->State() == UploadState::Success ||
                            uploader_->State() == UploadState::Error; }
    // The texts of every line and status line holding the token.
    std::vector<std::string> TokenLeaks() {
        auto leaks = Logs().Matching(kToken);
        for (const auto& s : bus_->Status())
            if (s.find(kToken) != std::string::npos)
                leaks.push_back(s);
        return leaks;
    }

    testsupport::LoopbackServer server_;
};

TEST_F(UploadClientTest, PostsTheFileBytesWithOnlyItsOwnHeaders) {
    Reply(200, "{\"code\":0}");
    // The length is given because the text holds zero bytes, which would end a C string early. 17
    // takes in the sixteen written bytes and the literal's own closing zero.
    const std::string bytes("\x05\x00\x00\x00gzip\x01\x00v\x00meta", 17);
    const auto path = Save("r.json", bytes);
    MakeQueue();  // read from disk, as after a restart
    queue_->GetReportList();
    uploader_->UploadEvent();
    ASSERT_TRUE(RunUntil([&] { return Settled(); }));
    const auto requests = server_.RequestsTo(kUploadPath);
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.body, bytes);
    EXPECT_EQ(r.Header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(r.Header("Content-Length"), "17");
    EXPECT_EQ(r.Header("Authorization"), kToken);
    EXPECT_EQ(r.Header("Expect"), "");
    const std::string line =
        "[Perfanalyzer] Upload Success " + Url() + " : {\"code\":0} Version: 0.2.8";
    EXPECT_EQ(Logs().Matching(line).size(), 1u);
    EXPECT_EQ(bus_->Status().back(), line);
    uploader_->UploadEvent();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(bus_->Outcomes(), std::vector<bool>{true});
    EXPECT_TRUE(TokenLeaks().empty());
}

// An error status is logged at Info with its code, a request that got no answer at Error with the
// failure's text. The redirect counts as an error just like the 500.
TEST_F(UploadClientTest, ErrorStatusesAndFailedRequestsGiveTheirLines) {
    struct Case {
        const char* name;
        int status;
        std::chrono::milliseconds delay;
        std::string line;
        platform::LogLevel level;
    };
    const Case cases[] = {
        {"server error", 500, {}, "[Perfanalyzer] Upload Error " + Url() + " - StateCode 500 Version: 0.2.8",
         platform::LogLevel::Info},
        {"redirect", 302, {}, "[Perfanalyzer] Upload Error " + Url() + " - StateCode 302 Version: 0.2.8",
         platform::LogLevel::Info},
        {"slow server", 200, std::chrono::milliseconds(3000),
         "[PerfAnalyzer] PostJsonAPI Error :" + Url() + " -- ", platform::LogLevel::Error},
    };
    // 300 ms against the slow row's 3000 ms makes that request time out. TearDown puts the longer
    // time-out back.
    ReportUploader::SetRequestTimeout(std::chrono::milliseconds(300));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reply(c.status, "nope", c.delay);
        Logs().Clear();
        bus_->Clear();
        // A new uploader carries over no pause and no error count, so each row ends with a count
        // of 1.
        MakeQueue();
        Save("r.json", "bytes");
        uploader_->UploadEvent();
        ASSERT_TRUE(RunUntil([&] { return Settled(); }));
        EXPECT_EQ(uploader_->State(), UploadState::Error);
        EXPECT_EQ(uploader_->SendErrorCount(), 1);
        bool found = false;
        // rfind(text, 0) == 0 tests for a prefix, because the slow row's line goes on with the
        // client's own error text.
        for (const auto& l : Logs().Lines())
            found = found || (l.text.rfind(c.line, 0) == 0 && l.level == c.level);
        EXPECT_TRUE(found);
        ASSERT_FALSE(bus_->Status().empty());
        EXPECT_EQ(bus_->Status().back().rfind(c.line, 0), 0u) << bus_->Status().back();
        uploader_->UploadEvent();
        EXPECT_EQ(bus_->Outcomes(), std::vector<bool>{false});
        EXPECT_EQ(queue_->Entries().size(), 1u);
        queue_->DeleteFirstReportList();
    }
    EXPECT_TRUE(TokenLeaks().empty());
}

// Calls the worker's function directly on the test's thread, without queue or uploader, so the
// shared state and the log have to be filled in by hand. The refusal ends like a failed request:
// state Error, one error counted and one log line.
TEST_F(UploadClientTest, AnHttpAddressOffThisMachineIsRefusedBeforeSending) {
    UploadJob job;
    job.shared = std::make_shared<Quorvel::Perf::UploadShared>();
    job.url = "http://perf-report.quorvel.example/1.0/report/upload2";
    job.token = kToken;
    job.bytes = std::make_shared<const std::string>("bytes");
    job.log = &P().Log();
    ReportUploader::SendOnWorker(job);
    EXPECT_EQ(job.shared->upLoadState.load(), UploadState::Error);
    EXPECT_EQ(job.shared->sendErrorCount.load(), 1);
    EXPECT_EQ(Logs().Matching("[PerfAnalyzer] PostJsonAPI Error :" + job.url + " -- refused").size(), 1u);
    EXPECT_TRUE(TokenLeaks().empty());
}

// A server that takes one request, never answers and tells when the
// client closed the connection.
class SilentServer {
public:
    // The zeroed port lets the system pick a free one, which getsockname then reads back.
    // Listening starts before the thread does, so a client can connect as soon as the constructor
    // returns. A failure throws before there is a thread to join.
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 4) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw std::runtime_error("SilentServer: cannot listen");
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0)
                return;
            accepted_ = true;
            char buf[4096];
            // Reads and drops the request. recv returns 0 when the client closes and a negative
            // value on a reset, and both end the loop.
            while (::recv(c, buf, sizeof buf, 0) > 0) {
            }
            closed_ = true;  // the client hung up
            ::close(c);
        });
    }
    // The shutdown wakes a thread still waiting in accept. A thread already serving a client
    // leaves when that client hangs up, so a test has to end its upload before this runs, or the
    // join would wait.
    ~SilentServer() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    bool Accepted() const { return accepted_; }
    bool Closed() const { return closed_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> accepted_{false};
    std::atomic<bool> closed_{false};
    std::thread thread_;
};

// Stop must end the worker and still leave the report for the next run: no outcome is sent, no
// error is logged, and a new queue finds the entry on disk.
TEST_F(UploadClientTest, StopDuringAHangingUploadReturnsAtOnceAndKeepsTheReport) {
    SilentServer silent;
    Quorvel::Perf::PerfAnalyzerURI::SetReportBaseUrl(silent.BaseUrl() + "/");
    const auto path = Save("r.json", "bytes");
    uploader_->UploadEvent();
    ASSERT_TRUE(RunUntil([&] { return silent.Accepted(); }));
    uploader_->Stop();
    EXPECT_EQ(uploader_->RequestsRunning(), 0) << "the worker ended before Stop returned";
    // The server's thread may notice the closed connection a little after Stop has returned, hence
    // the wait.
    ASSERT_TRUE(RunUntil([&] { return silent.Closed(); }));
    EXPECT_TRUE(std::filesystem::exists(path));
    MakeQueue();
    queue_->GetReportList();
    EXPECT_EQ(queue_->Entries(), std::vector<std::string>{path});
    EXPECT_TRUE(Logs().Matching("PostJsonAPI Error").empty()) << "a stopped request logs nothing";
    EXPECT_TRUE(bus_->Outcomes().empty());
}

TEST_F(UploadClientTest, ThePlayersShutdownEndsAHangingUploadWithoutWaitingForItsTimeOut) {
    SilentServer silent;
    Quorvel::Perf::PerfAnalyzerURI::SetReportBaseUrl(silent.BaseUrl() + "/");
    // Far longer than the 20 s limit of the loop below, so a pass shows that cancelling ended the
    // upload and not its time-out.
    ReportUploader::SetRequestTimeout(std::chrono::minutes(10));
    const auto path = Save("r.json", "bytes");
    uploader_->UploadEvent();
    ASSERT_TRUE(RunUntil([&] { return silent.Accepted(); }));
    P().BeginShutdown();
    // The exit's wait for requests in flight ends once the upload is cancelled.
    bool quiet = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!quiet && std::chrono::steady_clock::now() < end) {
        quiet = P().FinishRequestsInFlight(16);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(quiet);
    EXPECT_TRUE(RunUntil([&] { return silent.Closed(); }));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(Logs().Matching("PostJsonAPI Error").empty());
    EXPECT_TRUE(bus_->Outcomes().empty());
}

// The base class's tests are not repeated on the web platform, since TEST_F binds them to that
// class. The platform is set before the base SetUp, so that it is in place when the player is
// built.
class WebPlayerUploadTest : public UploadClientTest {
protected:
    void SetUp() override {
        platform_ = platform::RuntimePlatform::WebGLPlayer;
        UploadClientTest::SetUp();
    }
};

// A failure has the same line start here whatever the status, unlike the worker's line with its
// StateCode, and the result lines go to the log alone.
TEST_F(WebPlayerUploadTest, TheEngineRequestGivesItsLinesAndNoStatusLines) {
    struct Case {
        int status;
        UploadState state;
        std::string line;
        platform::LogLevel level;
    };
    const Case cases[] = {
        {200, UploadState::Success, "[Perfanalyzer] Upload Success " + Url() + " : fine Version: 0.2.8",
         platform::LogLevel::Info},
        {500, UploadState::Error, "[Perfanalyzer] Upload Exception: ", platform::LogLevel::Error},
        {301, UploadState::Error, "[Perfanalyzer] Upload Exception: ", platform::LogLevel::Error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        Reply(c.status, "fine");
        // Requests of the earlier rows would spoil the count of one below.
        server_.ClearRequests();
        Logs().Clear();
        bus_->Clear();
        MakeQueue();
        Save("r.json", "web bytes");
        uploader_->UploadEvent();
        // Logged within the tick, before another frame runs; 9 is the length of "web bytes".
        EXPECT_EQ(Logs().Matching("PostJsonAPIWebGL: Sending data of length 9").size(), 1u);
        ASSERT_TRUE(RunUntil([&] { return Settled(); }));
        EXPECT_EQ(uploader_->State(), c.state);
        bool found = false;
        for (const auto& l : Logs().Lines())
            found = found || (l.text.rfind(c.line, 0) == 0 && l.level == c.level);
        EXPECT_TRUE(found);
        // Only the tick's start line went out as a status line.
        ASSERT_EQ(bus_->Status().size(), 1u);
        EXPECT_NE(bus_->Status()[0].find("IsWebGL ：True"), std::string::npos);
        const auto requests = server_.RequestsTo(kUploadPath);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].body, "web bytes");
        EXPECT_EQ(requests[0].Header("Authorization"), kToken);
        EXPECT_EQ(requests[0].Header("Content-Type"), "application/octet-stream");
        uploader_->UploadEvent();
        EXPECT_EQ(bus_->Outcomes(), std::vector<bool>{c.state == UploadState::Success});
        // Takes out what a failing row leaves. After the success row the tick has already emptied
        // the queue.
        queue_->DeleteFirstReportList();
    }
    EXPECT_TRUE(TokenLeaks().empty());
}

}  // namespace
}  // namespace perftest
