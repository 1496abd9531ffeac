// The whole path over loopback: request object -> envelope -> the Linux
// HttpManager4Engine (libcurl) -> a local server -> decoded answer.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "host/android/HttpManager4Engine.h"
#include "platform/base/Crypto.h"
#include "platform/base/Text.h"
#include "sdk/core/ZeltoSdk.h"
#include "tests/support/sdk/NetworkFixture.h"
#include "tests/support/LoopbackServer.h"

namespace {

using namespace Quorvel::Sdk::Core;
using testsupport::LoopbackServer;
using testsupport::RecordedRequest;
using testsupport::ScriptedResponse;
using namespace std::chrono_literals;

ScriptedResponse Reply(int status, std::string body) {
    ScriptedResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

struct Echo {
    std::string id;
    std::string token;
};
// Found by the JSON library through argument-dependent lookup. The tests' answers carry either id
// or token, and the member that is absent keeps its empty default.
void from_json(const platform::Json& j, Echo& e) {
    ReadMember(j, "id", e.id);
    ReadMember(j, "token", e.token);
}

class LoopbackRequest final : public ZeltoRequestAbstract<Echo> {
public:
    LoopbackRequest(std::string method, std::string path) : method_(method), path_(path) {}
    std::string Method() const override { return method_; }
    std::string Path() const override { return path_; }
    std::chrono::milliseconds TimeOut() const override { return timeout; }
    std::shared_ptr<ZeltoParameters> Parameters() override { return parameters; }
    // Makes the envelope add app_id after the request's own parameters, in the query of a GET and
    // in the body of a POST; the expected texts below rely on that order.
    bool AppID() const override { return true; }
    bool HasToken() const override { return hasToken; }
    bool Signature() const override { return signature; }

    // Longer than the ten seconds RunUntilAnswered waits by default, so an exchange that hangs
    // shows up as a failed wait.
    std::chrono::milliseconds timeout = 15s;
    std::shared_ptr<ZeltoParameters> parameters = std::make_shared<ZeltoParameters>();
    bool hasToken = false;
    bool signature = false;

private:
    std::string method_, path_;
};

// What a callable received, and whether each answer ran on the main thread.
struct Answers {
    int successes = 0;
    int failures = 0;
    bool allOnMainThread = true;
    Echo result;
    ServiceError error;

    // The callbacks keep a pointer to this object, so it must stay at its address until the answer
    // has arrived.
    ResultCallable<Echo> Callable() {
        return ResultCallable<Echo>(
            [this](const Echo& e) {
                ++successes;
                result = e;
                Note();
            },
            [this](const ServiceError& e) {
                ++failures;
                error = e;
                Note();
            });
    }
    // Counts both kinds of answer, so a callable that is answered twice gives 2.
    int Count() const { return successes + failures; }

private:
    void Note() {
        // Once false it stays false: one answer on a worker thread is enough to fail the check,
        // whatever thread later ones use.
        allOnMainThread =
            allOnMainThread && platform::Player::Current().MainThread().IsMainThread();
    }
};

class EndToEndNetworkTest : public testsupport::SdkFixture {
protected:
    platform::PlayerOptions MakeOptions() override {
        auto options = SdkFixture::MakeOptions();
        options.manualClock = false;  // real time: answers come from worker threads
        return options;
    }
    void SetUp() override {
        SdkFixture::SetUp();
        ZeltoInitializer::SetDebugLog(true);
        // Sends API requests to the loopback server. It goes with the DevelopLocal environment set
        // below, which selects this address.
        ServiceApiSettings::SetDevelopLocal(server_.BaseUrl(), "");
        config_ = std::make_shared<ZeltoConfiguration>("app-42", ServiceTarget::Mainland);
        config_->Environment = ServiceEnvironment::DevelopLocal;
        config_->Channel = "official";
        // The start fetches this path by itself, so the route has to exist before Start(); the
        // single pay item lets a test recognise the decoded answer.
        server_.Route("GET", "/v2/app/init_info",
                      Reply(200, R"({"app_pay_item":[{"category":3,"enable":true}]})"));
    }
    void Start(bool withAccount = false) {
        RegisterCoreModules();
        // The account service is registered after the core modules and before the start, so it is
        // already in place when the SDK comes up.
        if (withAccount) {
            account_ = std::make_shared<testsupport::FakeAccountService>();
            ModuleRegister::Service().Register(account_);
        }
        ZeltoInitializer::Start(config_);
        // Waits for the first server configuration, so the test's own requests do not overlap with
        // the fetch that the start makes.
        ASSERT_TRUE(P().RunUntil([&] { return Configuration().IsUpdated(); }, 10000, 2));
    }
    IRegisterConfiguration& Configuration() {
        return *ModuleRegister::Service().Get<IRegisterConfiguration>(
            ServiceIdentifier::Configuration);
    }
    void Send(std::shared_ptr<LoopbackRequest> request, Answers& answers) {
        NetworkService::Main()->Send<Echo>(std::move(request), answers.Callable());
    }
    bool RunUntilAnswered(const std::vector<const Answers*>& all, std::int64_t limitMs = 10000) {
        // Answers are delivered on the main thread, so frames have to run while waiting; blocking
        // here would keep them from arriving.
        return P().RunUntil(
            [&] {
                for (const auto* a : all) {
                    if (a->Count() == 0)
                        return false;
                }
                return true;
            },
            limitMs, 2);
    }

    LoopbackServer server_;
    std::shared_ptr<ZeltoConfiguration> config_;
    std::shared_ptr<testsupport::FakeAccountService> account_;
};

TEST_F(EndToEndNetworkTest, ServerConfigurationArrivesWithTheExpectedQueryAndHeaders) {
    bool postedOnMainThread = false;
    NotificationObserver observer;
    // Subscribed before Start(), because the notification is posted while Start() is still
    // waiting.
    NotificationCenter::Default().AddObserver(
        observer, NotificationSdkKeys::ServerConfigUpdated,
        [&](const AppServerConfigPtr&) { postedOnMainThread = P().MainThread().IsMainThread(); });
    Start();
    EXPECT_TRUE(postedOnMainThread);
    ASSERT_EQ(Configuration().ServerConfig()->PayItems.size(), 1u);
    EXPECT_EQ(Configuration().ServerConfig()->PayItems[0].Category, 3);

    const auto requests = server_.RequestsTo("/v2/app/init_info");
    // Exactly one request: the start may not fetch the configuration twice.
    ASSERT_EQ(requests.size(), 1u);
    const RecordedRequest& r = requests[0];
    const auto info = ModuleRegister::Service().Get<IRegisterNativePlatformInfo>(
        ServiceIdentifier::NativePlatformInfo);
    EXPECT_EQ(r.method, "GET");
    // The order of the query is part of the check: the request's own parameters first, then app_id
    // and channel. The package name is escaped in the expected text as it must be in the query.
    EXPECT_EQ(r.query, "device_category=android&package_name=" +
                           platform::EscapeDataString(info->PackageName()) +
                           "&app_id=app-42&channel=official");
    EXPECT_EQ(r.Header("app_id"), "app-42");
    EXPECT_EQ(r.Header("mainland"), "true");
    EXPECT_EQ(r.Header("device_category"), "android");
    EXPECT_EQ(r.Header("Accept-Language"), "en");
    EXPECT_EQ(r.Header("Content-Type"), "application/json");
    // No account service is registered in this run, so the request carries no bearer token.
    EXPECT_EQ(r.Header("Authorization"), "");
    EXPECT_EQ(r.body, "");
}

TEST_F(EndToEndNetworkTest, SignedPostIsVerifiableByTheServerAndDecoded) {
    Start();
    server_.Route("POST", "/v1/pay/create_order", [](const RecordedRequest& r) {
        // The signature is the hex SHA-256 of timestamp, nonce and body, joined without
        // separators. The server computes it from what it received, so a change to the body after
        // signing would give a 400 and a failed request.
        const std::string expected =
            platform::ToHex(platform::Sha256(r.Header("timestamp") + r.Header("nonce") + r.body));
        return Reply(expected == r.Header("sign") ? 200 : 400,
                     R"({"id":")" + r.Header("nonce") + R"("})");
    });
    // The method is given in lower case and the path without a version; the request must still
    // reach the route "POST" "/v1/pay/create_order".
    auto request = std::make_shared<LoopbackRequest>("post", "/pay/create_order");
    request->signature = true;
    request->parameters->Set("product_id", "gem_100");
    // A non-ASCII character and an ampersand: both must arrive in the JSON body unescaped, with
    // the same bytes that were signed.
    request->parameters->Set("note", "雪 & ice");
    Answers answers;
    Send(request, answers);
    ASSERT_TRUE(RunUntilAnswered({&answers}));
    ASSERT_EQ(answers.successes, 1) << answers.error.Message();
    const auto sent = server_.RequestsTo("/v1/pay/create_order").at(0);
    // The server returned the nonce as the id, so equality shows that the decoded answer belongs
    // to this very request.
    EXPECT_EQ(answers.result.id, sent.Header("nonce"));
    EXPECT_EQ(sent.body, R"({"product_id":"gem_100","note":"雪 & ice","app_id":"app-42"})");
}

TEST_F(EndToEndNetworkTest, ErrorAnswerKeepsTheServersCodeMessageAndTraceId) {
    Start();
    // The body's code 1001 has to win over the HTTP status 500, while the trace id comes from a
    // response header and not from the body.
    server_.Route("GET", "/v1/broken",
                  ScriptedResponse{500,
                                   R"({"code":1001,"message":"bad input"})",
                                   "application/json",
                                   {{"Trace-Id", "trace-77"}}});
    Answers answers;
    Send(std::make_shared<LoopbackRequest>("get", "/broken"), answers);
    ASSERT_TRUE(RunUntilAnswered({&answers}));
    ASSERT_EQ(answers.failures, 1);
    EXPECT_EQ(answers.error.Code(), 1001);
    EXPECT_EQ(answers.error.Message(), "bad input");
    EXPECT_EQ(answers.error.TraceID(), "trace-77");
}

TEST_F(EndToEndNetworkTest, TheEnvelopesTimeOutIsEnforcedAndAnsweredOnce) {
    Start();
    // The server would answer after 10 s and the request allows 300 ms, so an answer within 5 s
    // can only come from the request's own limit; the wide margin keeps a busy machine from
    // failing the test.
    server_.Route("GET", "/v1/slow", ScriptedResponse{200, "{}", "application/json", {}, 10s});
    auto request = std::make_shared<LoopbackRequest>("get", "/slow");
    request->timeout = 300ms;
    Answers answers;
    const auto start = std::chrono::steady_clock::now();
    Send(request, answers);
    ASSERT_TRUE(RunUntilAnswered({&answers}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    // A few more frames after the first answer, so that a second one would be delivered and
    // counted.
    P().RunFrames(5, 2);
    EXPECT_EQ(answers.failures, 1);
    EXPECT_EQ(answers.successes, 0);
    EXPECT_EQ(answers.error.Code(), host::android::http_failure::kTimedOut);
}

TEST_F(EndToEndNetworkTest, RefusedPortAnswersTheFailureOnce) {
    Start();
    // Changed only after Start(), which needs the working server. The next request must pick up
    // the new address, where nothing listens.
    ServiceApiSettings::SetDevelopLocal(
        "http://127.0.0.1:" + std::to_string(LoopbackServer::UnusedPort()), "");
    Answers answers;
    Send(std::make_shared<LoopbackRequest>("get", "/x"), answers);
    ASSERT_TRUE(RunUntilAnswered({&answers}));
    P().RunFrames(5, 2);
    EXPECT_EQ(answers.failures, 1);
    EXPECT_EQ(answers.successes, 0);
    EXPECT_EQ(answers.error.Code(), host::android::http_failure::kConnectFailed);
    EXPECT_TRUE(answers.allOnMainThread);
}

TEST_F(EndToEndNetworkTest, ManyConcurrentRequestsAreEachAnsweredOnceOnTheMainThread) {
    Start();
    // Returns the query as the id, which ties each answer to its own request.
    server_.Route("GET", "/v1/echo", [](const RecordedRequest& r) {
        return Reply(200, R"({"id":")" + r.query + R"("})");
    });
    constexpr int kCount = 48;
    // Held by pointer because the vector grows while earlier requests are under way; Answers
    // stored by value would move and leave their callbacks with a dangling pointer.
    std::vector<std::unique_ptr<Answers>> answers;
    std::vector<const Answers*> all;
    for (int i = 0; i < kCount; ++i) {
        answers.push_back(std::make_unique<Answers>());
        all.push_back(answers.back().get());
        auto request = std::make_shared<LoopbackRequest>("get", "/echo");
        request->parameters->Set("n", i);
        Send(request, *answers.back());
    }
    // Twice the usual limit, since 48 exchanges share the wait.
    ASSERT_TRUE(RunUntilAnswered(all, 20000));
    P().RunFrames(5, 2);
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(answers[i]->successes, 1);
        EXPECT_EQ(answers[i]->failures, 0);
        EXPECT_TRUE(answers[i]->allOnMainThread);
        // For i = 7 the id must be "n=7&app_id=app-42"; an answer handed to the wrong callable
        // would carry another number.
        EXPECT_EQ(answers[i]->result.id, "n=" + std::to_string(i) + "&app_id=app-42");
    }
}

TEST_F(EndToEndNetworkTest, A401IsRefreshedOnceAndResentWithTheNewToken) {
    Start(/*withAccount=*/true);
    // Replaced after the start, so the first attempt goes out with a token the server below
    // refuses.
    account_->token = std::make_shared<testsupport::FakeInnerToken>("expired");
    // Accepts only "fresh-token", the token in use after the fake account service's refresh; with
    // any other it answers 401, so success is possible only after a refresh and a resend.
    server_.Route("GET", "/v1/me", [](const RecordedRequest& r) {
        if (r.Header("Authorization") != "Bearer fresh-token")
            return Reply(401, R"({"message":"expired"})");
        return Reply(200, R"({"token":"ok"})");
    });
    auto request = std::make_shared<LoopbackRequest>("get", "/me");
    request->hasToken = true;
    Answers answers;
    Send(request, answers);
    ASSERT_TRUE(RunUntilAnswered({&answers}));
    // The caller sees one success and nothing of the 401 in between.
    EXPECT_EQ(answers.successes, 1);
    EXPECT_EQ(account_->refreshes, 1);
    const auto sent = server_.RequestsTo("/v1/me");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].Header("Authorization"), "Bearer expired");
    EXPECT_EQ(sent[1].Header("Authorization"), "Bearer fresh-token");
}

// Each planted value contains "SECRET", so one search covers the bearer token, the request's body
// and query, the answer's tokens and the cookie header.
TEST_F(EndToEndNetworkTest, NoSecretInAnyLogLineOfARun) {
    Start(/*withAccount=*/true);
    account_->token = std::make_shared<testsupport::FakeInnerToken>("SECRET-bearer");
    server_.Route("POST", "/v1/account/login_by_password",
                  ScriptedResponse{200,
                                   R"({"id":"1","token":"SECRET-token",)"
                                   R"("refresh_token":"SECRET-refresh"})",
                                   "application/json",
                                   {{"Set-Cookie", "sid=SECRET-cookie"}}});
    server_.Route("GET", "/v1/account/verify_code",
                  Reply(400, R"({"code":2,"message":"wrong code"})"));
    auto login = std::make_shared<LoopbackRequest>("post", "/account/login_by_password");
    login->hasToken = login->signature = true;
    login->parameters->Set("account", "someone@example.com");
    // The password travels as an MD5 digest, which no longer contains "SECRET"; that is why the
    // digest is searched for separately below.
    login->parameters->Set("password", CryptoHelper::ComputeMD5Hash("SECRET-typed", false));
    login->parameters->Set("id_number", "SECRET-id");
    // A GET that fails: its parameters go into the query instead of a body, and its answer takes
    // the error path, so the logging of both is covered too.
    auto code = std::make_shared<LoopbackRequest>("get", "/account/verify_code");
    code->parameters->Set("sms_code", "SECRET-sms");
    code->parameters->Set("access_token", "SECRET-query-token");
    Answers a, b;
    Send(login, a);
    Send(code, b);
    // Both exchanges must have ended before the log is read, or the lines about their answers
    // could be missing from the search.
    ASSERT_TRUE(RunUntilAnswered({&a, &b}));
    EXPECT_EQ(a.successes, 1);
    EXPECT_EQ(b.failures, 1);

    const std::string digest = CryptoHelper::ComputeMD5Hash("SECRET-typed", false);
    const auto lines = Logs().Texts();
    // These three checks make sure the requests and answers were logged at all; with logging off
    // the loop below would pass without proving anything.
    EXPECT_FALSE(Logs().Matching("发起请求: POST -> ").empty());
    EXPECT_FALSE(Logs().Matching("发起请求: GET -> ").empty());
    EXPECT_FALSE(Logs().Matching("AndroidBridgeCallable - Success - ").empty());
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
        EXPECT_EQ(line.find(digest), std::string::npos) << line;
    }
}

// The first server-configuration fetch still on its way when the player
// goes: the shutdown's -8 is one Info line, and no module reacts to it (no
// refetch, which the Android side could no longer take).
TEST_F(EndToEndNetworkTest, AFetchPendingAtShutdownEndsQuietly) {
    auto slow = Reply(200, "{}");
    slow.delay = std::chrono::milliseconds(1500);
    // Takes the place of the quick route from SetUp; the delay leaves time to destroy the player
    // while the answer is still due.
    server_.Route("GET", "/v2/app/init_info", slow);
    // The steps of Start() without its wait, which would last until the configuration had arrived
    // and leave nothing pending.
    RegisterCoreModules();
    ZeltoInitializer::Start(config_);
    // Once the server has recorded the request, the fetch is known to be under way and not merely
    // queued.
    ASSERT_TRUE(P().RunUntil([&] { return !server_.RequestsTo("/v2/app/init_info").empty(); },
                             10000, 2));
    DestroyPlayer();
    EXPECT_EQ(Logs().Matching("AndroidBridgeCallable - Ended by shutdown - [code = -8").size(), 1u);
    for (const auto& line : Logs().Lines()) {
        EXPECT_NE(line.level, platform::LogLevel::Error) << line.text;
        EXPECT_EQ(line.text.find("IllegalStateException"), std::string::npos) << line.text;
    }
    EXPECT_EQ(server_.RequestsTo("/v2/app/init_info").size(), 1u) << "no refetch";
}

}  // namespace
