#pragma once
// A fixture for the in-process transports (NativeCoreNetwork, EngineNetwork):
// a Player on the real clock (exchanges run on worker threads; waits are
// bounded frame loops), a loopback server as the API gateway, the
// configuration (mainland, DevelopLocal pointing at the server), fixed device
// facts, and the core log lines switched on.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/base/Text.h"
#include "sdk/core/ZeltoSdk.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/sdk/NetworkFixture.h"

namespace testsupport {

struct Thing {
    std::string value;
};
inline void from_json(const platform::Json& j, Thing& t) {
    Quorvel::Sdk::Core::ReadMember(j, "value", t.value);
}
using ThingPtr = std::shared_ptr<Thing>;

// A request whose members the test sets.
class ScriptedRequest final : public Quorvel::Sdk::Core::ZeltoRequestAbstract<ThingPtr> {
public:
    ScriptedRequest(std::string method, std::string path)
        : method_(std::move(method)), path_(std::move(path)) {}
    std::string BaseURL() const override { return baseUrl; }
    std::string Method() const override { return method_; }
    std::string Path() const override { return path_; }
    std::chrono::milliseconds TimeOut() const override { return timeout; }
    std::shared_ptr<Quorvel::Sdk::Core::ZeltoHeaders> Headers() override { return headers; }
    std::shared_ptr<Quorvel::Sdk::Core::ZeltoParameters> Parameters() override {
        return parameters;
    }
    bool AppID() const override { return appId; }
    bool DeviceInfo() const override { return deviceInfo; }
    bool HasToken() const override { return hasToken; }
    bool RetryFromNetworkError() const override { return retry; }
    bool Signature() const override { return signature; }

    std::string baseUrl;
    std::chrono::milliseconds timeout = std::chrono::seconds(15);
    std::shared_ptr<Quorvel::Sdk::Core::ZeltoHeaders> headers =
        std::make_shared<Quorvel::Sdk::Core::ZeltoHeaders>();
    std::shared_ptr<Quorvel::Sdk::Core::ZeltoParameters> parameters =
        std::make_shared<Quorvel::Sdk::Core::ZeltoParameters>();
    bool appId = false, deviceInfo = false, hasToken = false, retry = false, signature = false;

private:
    std::string method_, path_;
};

// A row of a transport's code table.
struct TransportCase {
    const char* name;
    std::vector<ScriptedResponse> responses{};  // in turn, the last repeats
    bool retry = false;
    bool signedIn = false;  // an account service and a HasToken request
    std::chrono::milliseconds timeout = std::chrono::seconds(15);
    bool refused = false;
    bool offline = false;

    bool success = false;
    std::string value{};  // of the result; "" for none
    int code = 0;
    std::string message{};  // the end of the message with messageSuffix
    bool messageSuffix = false;
    std::string traceId{};
    std::size_t requests = 1;  // reaching the server
    std::size_t sends = 1;     // built and sent
    // Network lines written in this order (others may come between);
    // "<message>" stands for the failure's message.
    std::vector<std::string> lines{};
};

inline void PrintTo(const TransportCase& c, std::ostream* out) {
    *out << c.name;
}

inline ScriptedResponse Delayed(ScriptedResponse response, std::chrono::milliseconds delay) {
    response.delay = delay;
    return response;
}

class DirectTransportFixture : public SdkFixture {
protected:
    // The transport under test.
    virtual void SendErased(std::shared_ptr<Quorvel::Sdk::Core::ZeltoRequestBase> request,
                            Quorvel::Sdk::Core::ErasedResultCallable callable) = 0;
    // Network lines that each send writes once.
    virtual std::size_t Sends() const = 0;

    std::shared_ptr<ScriptedRequest> Request(const std::string& method = "post",
                                             const std::string& path = "/things") {
        return std::make_shared<ScriptedRequest>(method, path);
    }
    void Send(const std::shared_ptr<ScriptedRequest>& request, Outcome<ThingPtr>& outcome) {
        SendErased(request, Quorvel::Sdk::Core::ErasedResultCallable(outcome.Callable()));
    }
    // Sends and runs frames until the answer, then a little longer so that a
    // second answer or a stray resend would show.
    void SendAndWait(const std::shared_ptr<ScriptedRequest>& request, Outcome<ThingPtr>& outcome) {
        Send(request, outcome);
        ASSERT_TRUE(RunUntil([&] { return outcome.Answers() > 0; }));
        RunUntil([] { return false; }, 150);
    }

    // Sends a POST to "/v1/things" as the row says and checks its outcome.
    void RunCase(const TransportCase& c) {
        if (c.signedIn)
            RegisterAccount("old-token");
        if (c.refused)
            PointAt("http://127.0.0.1:" + std::to_string(LoopbackServer::UnusedPort()));
        if (c.offline)
            P().Facts().reachability = platform::InternetReachability::NotReachable;
        if (!c.responses.empty())
            server_.RouteSequence("POST", "/v1/things", c.responses);

        auto request = Request();
        request->retry = c.retry;
        request->hasToken = c.signedIn;
        request->timeout = c.timeout;
        Outcome<ThingPtr> outcome;
        SendAndWait(request, outcome);

        EXPECT_EQ(outcome.Answers(), 1);
        EXPECT_EQ(outcome.finallies, 1);
        if (c.success) {
            EXPECT_EQ(outcome.successes, 1)
                << outcome.error.Code() << " " << outcome.error.Message();
            if (c.value.empty()) {
                EXPECT_EQ(outcome.result, nullptr);
            } else {
                ASSERT_NE(outcome.result, nullptr);
                EXPECT_EQ(outcome.result->value, c.value);
            }
        } else {
            EXPECT_EQ(outcome.failures, 1);
            EXPECT_EQ(outcome.error.Code(), c.code);
            if (c.messageSuffix) {
                EXPECT_TRUE(platform::EndsWith(outcome.error.Message(), c.message))
                    << outcome.error.Message();
            } else {
                EXPECT_EQ(outcome.error.Message(), c.message);
            }
            EXPECT_EQ(outcome.error.TraceID(), c.traceId);
        }
        EXPECT_EQ(server_.RequestsTo("/v1/things").size(), c.requests);
        EXPECT_EQ(Sends(), c.sends);
        ExpectNetworkLinesInOrder(c.lines, outcome.error.Message());
        if (c.signedIn) {
            EXPECT_EQ(account_->refreshes, 1);
            const auto requests = server_.RequestsTo("/v1/things");
            EXPECT_EQ(requests.front().Header("Authorization"), "Bearer old-token");
            EXPECT_EQ(requests.back().Header("Authorization"), "Bearer fresh-token");
        }
    }

    platform::PlayerOptions MakeOptions() override {
        platform::PlayerOptions options = SdkFixture::MakeOptions();
        options.manualClock = false;
        return options;
    }

    void SetUp() override {
        SdkFixture::SetUp();
        Quorvel::Sdk::Core::Logger::SetEnable(true);
        auto config = std::make_shared<Quorvel::Sdk::Core::ZeltoConfiguration>(
            "app-42", Quorvel::Sdk::Core::ServiceTarget::Mainland);
        config->Environment = Quorvel::Sdk::Core::ServiceEnvironment::DevelopLocal;
        config->Channel = "official";
        PointAt(server_.BaseUrl());
        auto& registry = Quorvel::Sdk::Core::ModuleRegister::Service();
        registry.Register(std::make_shared<Quorvel::Sdk::Core::InternalConfiguration>(config));
        registry.Register(std::make_shared<FakePlatformInfo>());
    }

    // The API gateway's address.
    static void PointAt(const std::string& baseUrl) {
        Quorvel::Sdk::Core::ServiceApiSettings::SetDevelopLocal(baseUrl, baseUrl);
    }
    // An account service signed in with `token`; call before the transport's Init.
    void RegisterAccount(const std::string& token) {
        account_ = std::make_shared<FakeAccountService>();
        account_->token = std::make_shared<FakeInnerToken>(token);
        Quorvel::Sdk::Core::ModuleRegister::Service().Register(account_);
    }

    // Runs frames until `done` holds or 8 s of real time have passed.
    bool RunUntil(const std::function<bool()>& done, std::int64_t limitMs = 8000) {
        return P().RunUntil(done, limitMs, 2);
    }

    // Every log line (engine and SDK) that contains `part`.
    std::vector<std::string> LinesContaining(const std::string& part) const {
        return logs_->Matching(part);
    }

    std::string Address(const std::string& pathAndQuery) const {
        return server_.BaseUrl() + pathAndQuery;
    }

    LoopbackServer server_;
    std::shared_ptr<FakeAccountService> account_;
};

// A JSON response.
inline ScriptedResponse Reply(int status, std::string body,
                              std::vector<std::pair<std::string, std::string>> headers = {}) {
    ScriptedResponse response;
    response.status = status;
    response.body = std::move(body);
    response.headers = std::move(headers);
    return response;
}

inline ScriptedResponse HtmlReply(int status, std::string body) {
    ScriptedResponse response = Reply(status, std::move(body));
    response.contentType = "text/html";
    return response;
}

}  // namespace testsupport
