/*
 * Runs NativeCoreNetwork against a loopback server and checks both ends: the request that arrives
 * and the answer the caller gets. A table maps statuses, time-outs and connection failures to
 * error codes, with the number of requests and resends each may cost. Single tests then cover the
 * resend rules, the thread an answer arrives on, the rule that a caller is answered once, the
 * headers, query and body, and the masking of log lines. Answers to requests sent from the main
 * thread need frames to run, so those tests pump frames with RunUntil or SendAndWait after
 * sending.
 */
#include "sdk/core/NativeCoreNetwork.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Json.h"
#include "platform/base/Text.h"
#include "sdk/core/ZeltoSdk.h"
#include "tests/sdk/core/DirectTransportFixture.h"

namespace {

using namespace Quorvel::Sdk::Core;
using namespace std::chrono_literals;
using testsupport::Delayed;
using testsupport::HtmlReply;
using testsupport::LoopbackServer;
using testsupport::Outcome;
using testsupport::Reply;
using testsupport::ScriptedRequest;
using testsupport::ScriptedResponse;
using testsupport::ThingPtr;
using testsupport::TransportCase;

class NativeCoreNetworkTest : public testsupport::DirectTransportFixture {
protected:
    // Builds and initialises the client on first use, on whichever thread calls it. The check has
    // no lock, so a test that sends from a worker calls this on the main thread beforehand.
    NativeCoreNetwork& Network() {
        if (!network_) {
            network_ = std::make_shared<NativeCoreNetwork>();
            network_->Init();
        }
        return *network_;
    }

    // Lets the shared fixture's send helpers and table runner work with this client.
    void SendErased(std::shared_ptr<ZeltoRequestBase> request,
                    ErasedResultCallable callable) override {
        Network().Send(std::move(request), std::move(callable));
    }
    // Counts attempts from the log, one line for each, so a resend counts again. It is independent
    // of what the server received: an attempt whose connection is refused never becomes a server
    // request.
    std::size_t Sends() const override { return CountNetworkLines("发起请求: "); }

    std::shared_ptr<NativeCoreNetwork> network_;
};

// --- The code table

const std::vector<TransportCase>& CodeCases() {
    // Each row names just the fields that differ from the defaults. With retry set, a 408 or 404
    // is resent once at most, while a 500 or the client's own time-out is not resent. A 401 is
    // resent once after a token refresh if signed in. A single scripted response also answers the
    // resend: Status408TwiceAtMostOneResend lists one reply and expects two requests. Error bodies
    // that are JSON objects supply code and message; HTML pages end as -1003 with the page in the
    // message. Offline, nothing is attempted, hence zero sends.
    static const std::vector<TransportCase> cases = {
        {.name = "ConnectionRefused",
         .retry = true,
         .refused = true,
         .code = -1,
         .message = "Couldn't connect to server",
         .messageSuffix = true,
         .requests = 0},
        {.name = "TimeOutIsNotResent",
         .responses = {Delayed(Reply(200, R"({"value":"late"})"), 3s)},
         .retry = true,
         .timeout = 300ms,
         .code = -1001,
         .message = "Request timeout"},
        {.name = "Status408WithoutResend",
         .responses = {Reply(408, "{}")},
         .code = -1001,
         .message = "Request timeout"},
        {.name = "Status408ResentOnce",
         .responses = {Reply(408, "{}"), Reply(200, R"({"value":"second"})")},
         .retry = true,
         .success = true,
         .value = "second",
         .requests = 2,
         .sends = 2},
        {.name = "Status408TwiceAtMostOneResend",
         .responses = {Reply(408, "{}")},
         .retry = true,
         .code = -1001,
         .message = "Request timeout",
         .requests = 2,
         .sends = 2,
         .lines = {"Response: /v1/things | RequestTimeout - {}",
                   "Response: /v1/things | RequestTimeout - {}"}},
        {.name = "Status500ErrorObject",
         .responses = {Reply(500, R"({"code":1001,"message":"busy"})", {{"trace-id", "tr-500"}})},
         .retry = true,
         .code = 1001,
         .message = "busy",
         .traceId = "tr-500"},
        {.name = "Status500HtmlPage",
         .responses = {Reply(500, "<html>down</html>",
                             {{"Content-Type", "text/html"}, {"Trace-Id", "tr-page"}})},
         .retry = true,
         .code = -1003,
         .message = "InternalServerError - <html>down</html>",
         .traceId = "tr-page",
         .lines = {"Response: /v1/things | InternalServerError - <html>down</html>"}},
        {.name = "Status401WithoutRefresh",
         .responses = {Reply(401, "{}")},
         .code = 401,
         .message = "Unauthorized"},
        {.name = "Status401RefreshedAndResent",
         .responses = {Reply(401, "{}"), Reply(200, R"({"value":"fresh"})")},
         .signedIn = true,
         .success = true,
         .value = "fresh",
         .requests = 2,
         .sends = 2},
        {.name = "Status401AgainAfterRefresh",
         .responses = {Reply(401, "{}")},
         .signedIn = true,
         .code = 401,
         .message = "Unauthorized",
         .requests = 2,
         .sends = 2},
        {.name = "Status201IsSuccess",
         .responses = {Reply(201, R"({"value":"made"})")},
         .retry = true,
         .success = true,
         .value = "made",
         .lines = {R"(Response: /v1/things | Created - {"value":"made"})"}},
        {.name = "Status204IsSuccess",
         .responses = {Reply(204, "")},
         .retry = true,
         .success = true},
        {.name = "Status404ResentThenErrorObject",
         .responses = {Reply(404, R"({"code":2001,"message":"gone"})", {{"Trace-Id", "tr-404"}})},
         .retry = true,
         .code = 2001,
         .message = "gone",
         .traceId = "tr-404",
         .requests = 2,
         .sends = 2},
        // Code 0 would read as success: the status stands in for it.
        {.name = "Status404CodeZero",
         .responses = {Reply(404, R"({"code":0,"message":"gone"})", {{"trace-id", "tr-0"}})},
         .code = 404,
         .message = "gone",
         .traceId = "tr-0"},
        {.name = "Status502HtmlPage",
         .responses = {HtmlReply(502, "<html>bad gateway</html>")},
         .code = -1003,
         .message = "<html>bad gateway</html>"},
        {.name = "NoNetwork",
         .retry = true,
         .offline = true,
         .code = -1000,
         .message = "Connection error",
         .requests = 0,
         .sends = 0},
    };
    // The table is a function-local static, so the returned reference stays valid while the suite
    // is being instantiated.
    return cases;
}

// Adds the table row as parameter; each row runs with a fixture, server and client of its own.
class NativeCoreNetworkCodeTest : public NativeCoreNetworkTest,
                                  public ::testing::WithParamInterface<TransportCase> {};

TEST_P(NativeCoreNetworkCodeTest, MapsTheOutcome) {
    RunCase(GetParam());
}

// The row's name becomes part of the test name, so names must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(CodeTable, NativeCoreNetworkCodeTest, ::testing::ValuesIn(CodeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Resends and time-outs

TEST_F(NativeCoreNetworkTest, ResendAfterRefreshMayItselfBeResentOnceForTheNetwork) {
    RegisterAccount("old-token");
    // Answers in turn: the 401 triggers the refresh and a first resend, the 408 to that one
    // triggers a second, and the 200 ends it. The two kinds of resend are counted separately,
    // which is why three requests are allowed where retry alone would stop at two.
    server_.RouteSequence("POST", "/v1/things",
                          {Reply(401, "{}"), Reply(408, "{}"), Reply(200, R"({"value":"third"})")});
    auto request = Request();
    request->hasToken = true;
    request->retry = true;
    Outcome<ThingPtr> outcome;
    SendAndWait(request, outcome);

    ASSERT_EQ(outcome.successes, 1);
    EXPECT_EQ(outcome.result->value, "third");
    EXPECT_EQ(server_.RequestsTo("/v1/things").size(), 3u);
    // One refresh for the whole chain; the later 408 does not cause another.
    EXPECT_EQ(account_->refreshes, 1);
}

TEST_F(NativeCoreNetworkTest, ClientTimeOutAppliesWhenShorterThanTheRequests) {
    server_.Route("POST", "/v1/things", Delayed(Reply(200, R"({"value":"late"})"), 3s));
    // The reply takes 3 s. The client's 300 ms ends the wait long before the request's own 10 s;
    // if the request's value won, the late reply would arrive in time and count as a success.
    Network().HttpClient().SetTimeout(300ms);
    auto request = Request();
    request->timeout = 10s;
    Outcome<ThingPtr> outcome;
    SendAndWait(request, outcome);

    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.error.Code(), -1001);
    EXPECT_EQ(outcome.error.Message(), "Request timeout");
}

// --- Threads

TEST_F(NativeCoreNetworkTest, ContinuationsRunOnTheMainThreadInAFrame) {
    server_.Route("POST", "/v1/things", Reply(200, R"({"value":"v"})"));
    server_.Route("POST", "/v1/broken", Reply(503, R"({"code":7,"message":"down"})"));
    std::vector<bool> onMain;
    std::vector<std::int64_t> frames;
    // Called from the success of one request and the failure of the other, so both paths are
    // covered. If the opposite callback ran, nothing would be recorded and the wait below would
    // fail.
    const auto record = [&] {
        onMain.push_back(P().MainThread().IsMainThread());
        frames.push_back(P().FrameCount());
    };
    const std::int64_t sentIn = P().FrameCount();
    Network().Send(Request(),
                   ErasedResultCallable(ResultCallable<ThingPtr>([&](const ThingPtr&) { record(); },
                                                                 [&](const ServiceError&) {})));
    Network().Send(Request("post", "/broken"),
                   ErasedResultCallable(ResultCallable<ThingPtr>(
                       [&](const ThingPtr&) {}, [&](const ServiceError&) { record(); })));
    // Nothing may run inside Send itself, even if the server has already replied: the answers wait
    // for a frame.
    EXPECT_TRUE(onMain.empty());
    ASSERT_TRUE(RunUntil([&] { return onMain.size() == 2; }));

    EXPECT_EQ(onMain, (std::vector<bool>{true, true}));
    // Strictly greater: the answer belongs to a later frame than the one that sent the request.
    for (auto frame : frames) EXPECT_GT(frame, sentIn);
}

TEST_F(NativeCoreNetworkTest, SendFromAnotherThreadAnswersOffTheMainThread) {
    server_.Route("POST", "/v1/things", Reply(200, R"({"value":"v"})"));
    Network();  // set up on the main thread
    // Carries the answer over from the client's thread. The failure callback sets true, so a
    // failed request fails the final check at once instead of using up the whole wait.
    std::promise<bool> answeredOnMain;
    std::thread worker([&] {
        Network().Send(Request(),
                       ErasedResultCallable(ResultCallable<ThingPtr>(
                           [&](const ThingPtr&) {
                               answeredOnMain.set_value(
                                   platform::Player::Current().MainThread().IsMainThread());
                           },
                           [&](const ServiceError&) { answeredOnMain.set_value(true); })));
    });
    // Waits for Send to return, not for the answer, which may come when the worker is already
    // gone. The future can still be taken afterwards, as the promise keeps its value.
    worker.join();
    auto answer = answeredOnMain.get_future();
    // No frame runs: the answer comes on the client's thread by itself.
    ASSERT_EQ(answer.wait_for(8s), std::future_status::ready);
    // False proves two things: the request succeeded, and its callback did not run on the main
    // thread.
    EXPECT_FALSE(answer.get());
}

// --- The answer-once rule

TEST_F(NativeCoreNetworkTest, ErrorOfTheCallersActionIsLoggedNotAnsweredAgain) {
    // One request that fails and one that succeeds, so that a throwing callback is tried on both
    // paths.
    server_.Route("POST", "/v1/broken", HtmlReply(500, "<html>down</html>"));
    server_.Route("POST", "/v1/things", Reply(200, R"({"value":"v"})"));
    int failures = 0, successes = 0;
    Network().Send(Request("post", "/broken"), ErasedResultCallable(ResultCallable<ThingPtr>(
                                                   [&](const ThingPtr&) { ++successes; },
                                                   [&](const ServiceError&) {
                                                       ++failures;
                                                       // Were this exception treated as a failure of the
                                                       // request, the failure callback would run a second
                                                       // time.
                                                       throw std::runtime_error("caller failed");
                                                   })));
    Network().Send(Request(), ErasedResultCallable(ResultCallable<ThingPtr>(
                                  [&](const ThingPtr&) {
                                      ++successes;
                                      // Here a wrong second answer would go to the failure
                                      // callback and raise failures to 2.
                                      throw std::runtime_error("caller failed too");
                                  },
                                  [&](const ServiceError&) { ++failures; })));
    ASSERT_TRUE(RunUntil([&] { return failures + successes == 2; }));
    // The condition is never true, so frames go on running up to the limit. A second answer that
    // arrives late gets its chance to spoil the counts below.
    RunUntil([] { return false; }, 150);

    EXPECT_EQ(failures, 1);
    EXPECT_EQ(successes, 1);
    // One line for each of the two throwing callbacks: the errors are swallowed but not lost.
    EXPECT_EQ(LinesContaining("ResultCallable - Action error - ").size(), 2u);
}

// --- The wire request

TEST_F(NativeCoreNetworkTest, GetAndDeleteCarryTheQueryInTheAddressAndNoBody) {
    server_.Route("GET", "/v1/items", Reply(200, R"({"value":"g"})"));
    // Lower and mixed case on purpose: the method's spelling must not decide whether the
    // parameters go into the address or the body.
    for (const char* method : {"get", "Delete"}) {
        auto request = std::make_shared<ScriptedRequest>(method, "/items");
        request->parameters->Set("name", "a b&c");
        request->parameters->Set("count", 3);
        request->parameters->Set("on", true);
        request->appId = true;
        request->deviceInfo = true;
        // Set to show that signing leaves the address alone: the expected query has no signature
        // in it.
        request->signature = true;
        const platform::HttpRequest message = Network().CreateRequestMessage(*request);
        // The caller's parameters come first in the order they were set, then the app and device
        // values. "a b&c" becomes a%20b%26c, so the ampersand cannot split the parameter, and a
        // true flag is written as True with a capital.
        EXPECT_EQ(message.url, server_.BaseUrl() +
                                   "/v1/items?name=a%20b%26c&count=3&on=True&app_id=app-42&"
                                   "device_id=dev-1234&device_name=Pixel%208%20Pro");
        EXPECT_FALSE(message.body.has_value());
    }

    // The checks above stop at the message that was built; this one goes over the wire to confirm
    // that the server sees no body either.
    auto get = std::make_shared<ScriptedRequest>("GET", "/items");
    Outcome<ThingPtr> got;
    Send(get, got);
    ASSERT_TRUE(RunUntil([&] { return got.Answers() > 0; }));
    const auto recorded = server_.Requests();
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded.back().method, "GET");
    EXPECT_EQ(recorded.back().body, "");
}

// Inspects the request as the server received it, so headers added late in sending are covered as
// well.
TEST_F(NativeCoreNetworkTest, PostSendsTheJsonBodyAndTheTransportsHeaders) {
    RegisterAccount("tok-1");
    server_.Route("POST", "/v1/things", Reply(200, R"({"value":"v"})"));
    auto request = Request();
    request->parameters->Set("count", 3);
    request->appId = true;
    request->hasToken = true;
    request->signature = true;
    request->headers->Set("X-Extra", "yes");
    // Does not replace the SDK's own language but is appended to it, giving "en, fr" below.
    request->headers->Set("Accept-Language", "fr");
    Outcome<ThingPtr> outcome;
    SendAndWait(request, outcome);

    ASSERT_EQ(outcome.successes, 1);
    const auto sent = server_.RequestsTo("/v1/things");
    ASSERT_EQ(sent.size(), 1u);
    const auto& r = sent[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.query, "");
    // The number stays a number instead of becoming text, and app_id follows the caller's
    // parameters. It is also sent as a header, checked below.
    EXPECT_EQ(r.body, R"({"count":3,"app_id":"app-42"})");
    EXPECT_EQ(r.Header("Content-Type"), "application/json");
    EXPECT_EQ(r.Header("mainland"), "true");
    EXPECT_EQ(r.Header("device_category"), "android");
    EXPECT_EQ(r.Header("app_id"), "app-42");
    EXPECT_EQ(r.Header("Authorization"), "Bearer tok-1");
    EXPECT_EQ(r.Header("X-Extra"), "yes");
    EXPECT_EQ(r.Header("Accept-Language"), "en, fr");
    const std::string timestamp = r.Header("timestamp");
    const std::string nonce = r.Header("nonce");
    ASSERT_EQ(nonce.size(), 32u);
    // Recomputes the signature from what arrived: the hash of timestamp, nonce and body joined in
    // that order. The body must therefore be sent byte for byte as it was signed; serialising it
    // again with another key order would break the match.
    EXPECT_EQ(r.Header("sign"), CryptoHelper::ComputeSHA256Hash(timestamp + nonce + r.body));
}

// An account with a token is registered, and the request asks for the token too, so the caller's
// header has something to win against.
TEST_F(NativeCoreNetworkTest, OwnAuthorizationReplacesTheBearerTokenAndContentTypeTheBodys) {
    RegisterAccount("tok-1");
    auto request = Request();
    request->hasToken = true;
    request->headers->Set("Authorization", "Bearer own-token");
    request->headers->Set("Content-Type", "application/json; charset=utf-8");
    const platform::HttpRequest message = Network().CreateRequestMessage(*request);
    // Returns the first header of that name; the marker for a missing one keeps it apart from an
    // empty value.
    const auto header = [&](const std::string& name) {
        for (const auto& [n, v] : message.headers) {
            if (n == name)
                return v;
        }
        return std::string("<none>");
    };
    EXPECT_EQ(header("Authorization"), "Bearer own-token");
    EXPECT_EQ(header("Content-Type"), "application/json; charset=utf-8");

    auto plain = Request();
    plain->hasToken = true;
    // A value without a scheme gets "Bearer " put in front, while the one above, which already has
    // it, is not given a second.
    plain->headers->Set("Authorization", "their-token");
    const platform::HttpRequest other = Network().CreateRequestMessage(*plain);
    EXPECT_NE(std::find(other.headers.begin(), other.headers.end(),
                        std::pair<std::string, std::string>("Authorization", "Bearer their-token")),
              other.headers.end());
}

TEST_F(NativeCoreNetworkTest, AcceptLanguageIsTakenForEachRequest) {
    // Built before the language changes, so a language read once during initialisation would show
    // up as "en" in all three messages.
    Network();
    auto first = Network().CreateRequestMessage(*Request());
    // Traditional Chinese is sent with its region as zh_TW, simplified as plain zh.
    InternalLocalization::Service()->SetLanguage(PlatformLanguage::ChineseTraditional);
    auto second = Network().CreateRequestMessage(*Request());
    InternalLocalization::Service()->SetLanguage(PlatformLanguage::ChineseSimplified);
    auto third = Network().CreateRequestMessage(*Request());
    const auto language = [](const platform::HttpRequest& m) {
        for (const auto& [n, v] : m.headers) {
            if (n == "Accept-Language")
                return v;
        }
        return std::string();
    };
    EXPECT_EQ(language(first), "en");
    EXPECT_EQ(language(second), "zh_TW");
    EXPECT_EQ(language(third), "zh");
}

// --- Log lines

TEST_F(NativeCoreNetworkTest, LogLinesHaveTheirTextsAndNoSecret) {
    RegisterAccount("tok-secret-1");
    server_.Route("POST", "/v1/login",
                  Reply(200, R"({"value":"v","access_token":"tok-999"})",
                        {{"Set-Cookie", "sid=cookie-secret"}, {"Trace-Id", "tr-1"}}));
    server_.Route("GET", "/v1/check", Reply(200, R"({"value":"c"})"));
    auto login = Request("post", "/login");
    login->hasToken = true;
    // The account stays readable in the log while the password next to it is masked, so the
    // masking goes by field and does not blank the whole body.
    login->parameters->Set("account", "a@b.cn");
    login->parameters->Set("password", "pw-123");
    Outcome<ThingPtr> loggedIn;
    SendAndWait(login, loggedIn);
    auto check = Request("get", "/check");
    // A GET parameter lands in the address, which the response line repeats; there it has to read
    // sms_code=***.
    check->parameters->Set("sms_code", "864209");
    check->headers->Set("Authorization", "Bearer own-secret-2");
    Outcome<ThingPtr> checked;
    SendAndWait(check, checked);
    ASSERT_EQ(loggedIn.successes + checked.successes, 2);

    // The engine log writes the line break as "\n": one record, one line.
    EXPECT_TRUE(
        HasNetworkLine(R"(处理请求 /v1/login 参数 ↓ \n{"account":"a@b.cn","password":"***"})"));
    // The masked header keeps its name and its place and loses just its value. Address() supplies
    // the full server address, as the port belongs to this run's server.
    const std::string request =
        "发起请求: POST -> " + Address("/v1/login") +
        R"( | Headers -> {"mainland":"true","device_category":"android","Accept-Language":"en",)"
        R"("Authorization":"***","Content-Type":"application/json"})";
    EXPECT_TRUE(HasNetworkLine(request));
    EXPECT_TRUE(HasNetworkLine(R"(Response: /v1/login | OK - {"value":"v","access_token":"***"})"));
    EXPECT_TRUE(HasNetworkLine("Response: /v1/check?sms_code=*** | OK - {\"value\":\"c\"}"));
    // The line is matched by its start and one header, since the server may add headers of its own
    // in any order.
    bool headersLine = false;
    for (const auto& line : NetworkLines()) {
        if (line.rfind("ResponseHeaders: {", 0) == 0 &&
            line.find("\"Trace-Id\":\"tr-1\"") != std::string::npos)
            headersLine = true;
    }
    EXPECT_TRUE(headersLine);

    // Goes through every recorded log text and not just the network lines, so a secret that slips
    // out through another line is caught too.
    for (const auto& line : logs_->Texts()) {
        for (const char* secret :
             {"tok-secret-1", "pw-123", "tok-999", "cookie-secret", "864209", "own-secret-2"}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
}

}  // namespace
