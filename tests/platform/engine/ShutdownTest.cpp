// The Player's way out: the shutting-down state, and the wait for the
// requests still on their way (engine web requests and HttpClient
// exchanges) against a real loopback server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "platform/engine/Awaitables.h"
#include "platform/engine/Player.h"
#include "platform/engine/Scheduler.h"
#include "platform/engine/Task.h"
#include "platform/net/HttpClient.h"
#include "platform/net/InFlightRequests.h"
#include "platform/net/WebRequest.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/PlayerFixture.h"

namespace {

using platform::InFlightRequests;
using platform::Player;
using testsupport::LoopbackServer;
using testsupport::ScriptedResponse;

class ShutdownTest : public testsupport::PlayerFixture {};

// Real frames (sleeping between them), for waits on a server's threads.
class ShutdownThreads : public ShutdownTest {
protected:
    platform::PlayerOptions MakeOptions() override {
        auto options = PlayerFixture::MakeOptions();
        options.manualClock = false;
        return options;
    }
};

// A route that answers only once released (or at the gate's end).
class Gate {
public:
    ~Gate() { Open(); }
    ScriptedResponse Hold() {
        std::unique_lock lock(mutex_);
        open_.wait_for(lock, std::chrono::seconds(20), [this] { return opened_; });
        ScriptedResponse response;
        response.body = "late";
        return response;
    }
    void Open() {
        {
            std::lock_guard lock(mutex_);
            opened_ = true;
        }
        open_.notify_all();
    }

private:
    std::mutex mutex_;  // server thread and test thread
    std::condition_variable open_;
    bool opened_ = false;
};

ScriptedResponse SlowReply(std::string body) {
    ScriptedResponse response;
    response.body = std::move(body);
    response.delay = std::chrono::milliseconds(300);
    return response;
}

// POSTs like the launch reporter and records what its owner saw.
platform::Task<void> PostAndRecord(std::string url, std::string* seen) {
    auto request = std::make_unique<platform::WebRequest>(std::move(url), "POST");
    request->SetUploadBody("{}", "application/json");
    request->SendWebRequest();
    const platform::WebRequest* pending = request.get();
    co_await platform::WaitUntil([pending] { return pending->IsDone(); });
    *seen = request->DownloadedBytes();
}

TEST_F(ShutdownTest, ShuttingDownFromBeginShutdownAndInsideTheDestructorUntilTheNextPlayer) {
    EXPECT_FALSE(Player::ShuttingDown());
    P().BeginShutdown();
    EXPECT_TRUE(Player::ShuttingDown());
    RestartPlayer();
    EXPECT_FALSE(Player::ShuttingDown()) << "a new Player starts afresh";

    bool seenInDestroy = false;
    platform::CancellationRegistration hook =
        P().Scheduler().ShutdownToken().Register([&] { seenInDestroy = Player::ShuttingDown(); });
    DestroyPlayer();
    EXPECT_TRUE(seenInDestroy);
}

TEST_F(ShutdownThreads, WaitsForAWebRequestUntilItsOwnerHasSeenTheAnswer) {
    LoopbackServer server;
    server.Route("POST", "/v1/report", SlowReply("accepted"));
    std::string seen;
    platform::Spawn(PostAndRecord(server.BaseUrl() + "/v1/report", &seen));
    EXPECT_EQ(InFlightRequests::Count(), 1u);
    P().BeginShutdown();
    EXPECT_TRUE(P().FinishRequestsInFlight(15000, 5));
    EXPECT_EQ(seen, "accepted");
    EXPECT_EQ(InFlightRequests::Count(), 0u);
}

TEST_F(ShutdownThreads, WaitsForAnHttpClientExchangeAndWhatItsCompletionPosted) {
    LoopbackServer server;
    server.Route("GET", "/v2/app/init_info", SlowReply("{}"));
    platform::HttpClient client;
    std::string delivered;
    platform::Dispatcher& mainThread = P().MainThread();
    platform::HttpRequest request;
    request.url = server.BaseUrl() + "/v2/app/init_info";
    client.SendAsync(std::move(request), [&](platform::HttpResponse response) {
        // Handed to the main thread as the SDK's transports do.
        mainThread.Post([&delivered, body = response.body] { delivered = body; });
    });
    EXPECT_TRUE(P().FinishRequestsInFlight(15000, 5));
    EXPECT_EQ(delivered, "{}");
}

TEST_F(ShutdownTest, GivesUpAfterTheLimitWhileARequestIsStillOnItsWay) {
    LoopbackServer server;
    Gate gate;
    server.Route("POST", "/v1/report",
                 [&](const testsupport::RecordedRequest&) { return gate.Hold(); });
    std::string seen = "nothing";
    platform::Spawn(PostAndRecord(server.BaseUrl() + "/v1/report", &seen));
    // Manual clock: the limit passes in frames, not in real time.
    EXPECT_FALSE(P().FinishRequestsInFlight(2000));
    EXPECT_EQ(seen, "nothing");
    EXPECT_EQ(InFlightRequests::Count(), 1u);
    gate.Open();
    DestroyPlayer();  // the request's owner goes, the exchange ends
    EXPECT_EQ(InFlightRequests::Count(), 0u);
}

TEST_F(ShutdownTest, NothingInFlightEndsAfterOneQuietFrame) {
    const auto frames = P().FrameCount();
    EXPECT_TRUE(P().FinishRequestsInFlight(2000));
    EXPECT_EQ(P().FrameCount(), frames + 1);
}

}  // namespace
