/*
 * Drives the EngineNetwork component over real HTTP against a loopback server and checks the
 * answer the caller gets, the requests the server recorded and the lines that were logged. The
 * table rows run through the shared RunCase; the remaining tests script server_, build a request,
 * send it and then inspect the outcome. EngineNetworkTest plugs the component into the shared
 * transport fixture by overriding how a request is sent and how sends are counted. The first send
 * creates the component, so a test registers its account and routes before sending anything.
 */
#include "sdk/core/EngineNetwork.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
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

class EngineNetworkTest : public testsupport::DirectTransportFixture {
protected:
    // Attached on first use, after the modules the test registers.
    EngineNetwork& Network() {
        if (!network_) {
            object_ = P().CreateObject("ZeltoEngineNetwork");
            network_ = &object_->AddComponent<EngineNetwork>();
        }
        return *network_;
    }

    // The component is looked up at each send, so the first call here is what creates it.
    void SendErased(std::shared_ptr<ZeltoRequestBase> request,
                    ErasedResultCallable callable) override {
        Network().Send(std::move(request), std::move(callable));
    }
    // Counts attempts by their log lines rather than by what the server saw. A refused connection
    // never reaches the server, yet still counts: ConnectionRefusedResentOnce expects 0 requests
    // and 2 sends.
    std::size_t Sends() const override { return CountNetworkLines(" 请求 url = "); }

    // The shared pointer lets a test still query the object after destroying it. network_ points
    // at the component of that object and is not reset on destruction, so Network() must not be
    // called after that.
    std::shared_ptr<platform::GameObject> object_;
    EngineNetwork* network_ = nullptr;
};

// --- The code table

const std::vector<TransportCase>& CodeCases() {
    // Fields a row leaves out keep the defaults of TransportCase. An error object in the body wins
    // over the status, so a 408 carrying code 3001 gives 3001, while an HTML page gives -1003 with
    // the status line as message. The retry flag brings a second send for a refused connection or
    // a timeout, but a 401 is sent again only in the signedIn rows. Where two requests meet one
    // scripted response, that response has to answer both.
    static const std::vector<TransportCase> cases = {
        {.name = "ConnectionRefusedWithoutResend",
         .refused = true,
         .code = -1000,
         .message = "Couldn't connect to server",
         .messageSuffix = true,
         .requests = 0,
         .lines = {"请求失败: 网络状态异常 <message>"}},
        {.name = "ConnectionRefusedResentOnce",
         .retry = true,
         .refused = true,
         .code = -1000,
         .message = "Couldn't connect to server",
         .messageSuffix = true,
         .requests = 0,
         .sends = 2,
         .lines = {"请求失败: 指定重新发起请求..", "请求失败: 网络状态异常 <message>"}},
        // 1.9 s waits one whole second: the answer at 1.5 s comes too late.
        {.name = "TimeOutInWholeSecondsWithoutResend",
         .responses = {Delayed(Reply(200, R"({"value":"late"})"), 1500ms)},
         .timeout = 1900ms,
         .code = -1001,
         .message = "Timeout was reached",
         .lines = {"请求失败: 超时 Timeout was reached"}},
        {.name = "TimeOutResentOnce",
         .responses = {Delayed(Reply(200, R"({"value":"late"})"), 4s)},
         .retry = true,
         .timeout = 1s,
         .code = -1001,
         .message = "Timeout was reached",
         .requests = 2,
         .sends = 2,
         .lines = {"请求失败: 超时 Timeout was reached"}},
        {.name = "Status408IsNotResent",
         .responses = {HtmlReply(408, "<html>late</html>")},
         .retry = true,
         .code = -1003,
         .message = "408 - HTTP/1.1 408 Request Timeout"},
        {.name = "Status408ErrorObject",
         .responses = {Reply(408, R"({"code":3001,"message":"slow"})")},
         .code = 3001,
         .message = "slow"},
        {.name = "Status500ErrorObject",
         .responses = {Reply(500, R"({"code":1001,"message":"busy"})", {{"TRACE-ID", "tr-500"}})},
         .retry = true,
         .code = 1001,
         .message = "busy",
         .traceId = "tr-500"},
        {.name = "Status500HtmlPage",
         .responses = {HtmlReply(500, "<html>down</html>")},
         .retry = true,
         .code = -1003,
         .message = "500 - HTTP/1.1 500 Internal Server Error",
         .lines = {"请求失败: 服务端返回协议出错: 500- HTTP/1.1 500 Internal Server Error - "
                   "<html>down</html>"}},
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
         .lines = {R"(请求成功：{"value":"made"})"}},
        {.name = "Status204IsSuccess",
         .responses = {Reply(204, "")},
         .retry = true,
         .success = true},
        {.name = "Status404HtmlIsNotResent",
         .responses = {HtmlReply(404, "<html>none</html>")},
         .retry = true,
         .code = -1003,
         .message = "404 - HTTP/1.1 404 Not Found"},
    };
    // The static vector lives until the program ends, so the reference stays valid for the
    // parameter generator and the tests.
    return cases;
}

// Each row runs as a test of its own on a fresh fixture object, so the component attached for one
// row is not carried into the next.
class EngineNetworkCodeTest : public EngineNetworkTest,
                              public ::testing::WithParamInterface<TransportCase> {};

TEST_P(EngineNetworkCodeTest, MapsTheOutcome) {
    RunCase(GetParam());
}

// Row names become test names, so they must be unique and hold only letters, digits and
// underscores; GoogleTest refuses others.
INSTANTIATE_TEST_SUITE_P(CodeTable, EngineNetworkCodeTest, ::testing::ValuesIn(CodeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Outside the table: its answer is made only when this case asks for it.
TEST_F(EngineNetworkTest, AnAnswerOverTheResponseCapIsADataError) {
    // One byte over the limit is the smallest body that must fail, and it follows MaxResponseBytes
    // if that changes. The route has to stand before RunCase sends the request.
    server_.Route("POST", "/v1/things", [](const testsupport::RecordedRequest&) {
        return Reply(200, std::string(platform::WebRequest::MaxResponseBytes + 1, ' '));
    });
    RunCase({.name = "OverTheCap",
             .retry = true,
             .code = -1002,
             .message = "Response too large",
             .lines = {"请求失败：服务端响应数据内容不正确Response too large"}});
}

// --- Resends

TEST_F(EngineNetworkTest, ResendAfterRefreshMayItselfBeResentOnceForTheNetwork) {
    RegisterAccount("old-token");
    // The three answers use up both kinds of resend in turn. The 401 causes a token refresh and a
    // second request, the 4 s delay outlasts the 1 s timeout and causes the network retry, and the
    // third request succeeds.
    server_.RouteSequence("POST", "/v1/things",
                          {Reply(401, "{}"), Delayed(Reply(200, R"({"value":"late"})"), 4s),
                           Reply(200, R"({"value":"third"})")});
    auto request = Request();
    request->hasToken = true;
    request->retry = true;
    request->timeout = 1s;
    Outcome<ThingPtr> outcome;
    SendAndWait(request, outcome);

    ASSERT_EQ(outcome.successes, 1) << outcome.error.Message();
    EXPECT_EQ(outcome.result->value, "third");
    EXPECT_EQ(server_.RequestsTo("/v1/things").size(), 3u);
    // Three requests but one refresh: the retry after the timeout does not refresh the token
    // again.
    EXPECT_EQ(account_->refreshes, 1);
    EXPECT_TRUE(HasNetworkLine("请求失败: 超时，尝试重试请求 - " + Address("/v1/things")));
}

// --- The wire request

TEST_F(EngineNetworkTest, DeleteSendsItsParametersAsJsonBodyAndOnlyGetUsesTheQuery) {
    server_.Route("DELETE", "/v1/things", Reply(204, ""));
    server_.Route("GET", "/v1/things", Reply(200, R"({"value":"g"})"));
    // The methods are given in lower case and must reach the server in upper case. The order
    // matters too, because sent[0] and sent[1] below are read as the DELETE and the GET.
    for (const char* method : {"delete", "get"}) {
        auto request = Request(method);
        request->parameters->Set("id", 7);
        request->parameters->Set("name", "a b");
        request->appId = true;
        request->signature = true;
        Outcome<ThingPtr> outcome;
        SendAndWait(request, outcome);
        EXPECT_EQ(outcome.successes, 1) << method << ": " << outcome.error.Message();
    }

    const auto sent = server_.RequestsTo("/v1/things");
    // An assertion rather than an expectation, since the lines below index both entries.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "DELETE");
    EXPECT_EQ(sent[0].query, "");
    // The body keeps the order in which the parameters were set, with app_id added last. That
    // order counts because the signature is taken over this exact text.
    EXPECT_EQ(sent[0].body, R"({"id":7,"name":"a b","app_id":"app-42"})");
    // The expected signature is the SHA-256 of timestamp, nonce and body joined without
    // separators. It is recomputed from the recorded headers, so the test needs no fixed clock or
    // nonce.
    EXPECT_EQ(sent[0].Header("sign"),
              CryptoHelper::ComputeSHA256Hash(sent[0].Header("timestamp") +
                                              sent[0].Header("nonce") + sent[0].body));
    EXPECT_EQ(sent[1].method, "GET");
    // The space is encoded as %20, not as a plus sign.
    EXPECT_EQ(sent[1].query, "id=7&name=a%20b&app_id=app-42");
    EXPECT_EQ(sent[1].body, "");
    EXPECT_EQ(sent[1].Header("sign"), "");  // a GET is never signed
    EXPECT_TRUE(HasNetworkLine("DELETE 请求 url = " + Address("/v1/things")));
    // The engine log writes the indented text as one line.
    EXPECT_TRUE(
        HasNetworkLine(R"(请求参数 ↓ \n{\n  "id": 7,\n  "name": "a b",\n  "app_id": "app-42"\n})"));
    EXPECT_TRUE(
        HasNetworkLine("GET 请求 url = " + Address("/v1/things?id=7&name=a%20b&app_id=app-42")));
}

TEST_F(EngineNetworkTest, SendsTheTransportsHeadersOverTheRequestsOwn) {
    RegisterAccount("tok-1");
    server_.Route("POST", "/v1/things", Reply(200, R"({"value":"v"})"));
    // The language set here must show up as zh_TW in Accept-Language, which is spelled differently
    // from the zh-hant code used for the string tables.
    InternalLocalization::Service()->SetLanguage(PlatformLanguage::ChineseTraditional);
    auto request = Request();
    request->appId = true;
    request->hasToken = true;
    // X-Extra has no counterpart in the transport and must pass through. The next two names
    // collide with headers the transport sets itself, so their values must be replaced, not sent
    // beside them.
    request->headers->Set("X-Extra", "yes");
    request->headers->Set("app_id", "theirs");
    request->headers->Set("Authorization", "Bearer theirs");
    Outcome<ThingPtr> outcome;
    SendAndWait(request, outcome);

    ASSERT_EQ(outcome.successes, 1);
    const auto sent = server_.RequestsTo("/v1/things");
    ASSERT_EQ(sent.size(), 1u);
    const auto& r = sent[0];
    EXPECT_EQ(r.Header("device_category"), "android");
    EXPECT_EQ(r.Header("mainland"), "true");
    EXPECT_EQ(r.Header("Accept-Language"), "zh_TW");
    EXPECT_EQ(r.Header("Content-Type"), "application/json");
    EXPECT_EQ(r.Header("X-Extra"), "yes");
    EXPECT_EQ(r.Header("app_id"), "app-42");
    EXPECT_EQ(r.Header("Authorization"), "Bearer tok-1");
}

TEST_F(EngineNetworkTest, TimeOutIsInWholeSeconds) {
    EXPECT_EQ(EngineNetwork::TimeoutSeconds(15s), 15);
    // The fraction is cut off, not rounded: 2999 ms gives 2.
    EXPECT_EQ(EngineNetwork::TimeoutSeconds(2999ms), 2);
    EXPECT_EQ(EngineNetwork::TimeoutSeconds(1000ms), 1);
    // Under a second still waits one (0 would be no limit at all).
    EXPECT_EQ(EngineNetwork::TimeoutSeconds(400ms), 1);
    // Zero is passed on as zero and so means no limit, unlike 400 ms, which is raised to 1.
    EXPECT_EQ(EngineNetwork::TimeoutSeconds(0ms), 0);
}

// --- Failures to start and the routine's end

TEST_F(EngineNetworkTest, AnAddressThatIsNotHttpFailsToStart) {
    auto request = Request();
    request->baseUrl = "file:///etc";
    Outcome<ThingPtr> outcome;
    // No frames are pumped after Send, so the failure has to be delivered by the time it returns.
    Send(request, outcome);

    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.error.Code(), -1);
    EXPECT_EQ(outcome.error.Message(), "not an http or https address: file:///etc/v1/things");
    EXPECT_EQ(CoreLines().back(),
              "发送请求失败: not an http or https address: file:///etc/v1/things");
}

TEST_F(EngineNetworkTest, DestroyingTheObjectEndsTheRoutineUnanswered) {
    server_.Route("POST", "/v1/things", Delayed(Reply(200, R"({"value":"late"})"), 4s));
    Outcome<ThingPtr> outcome;
    Send(Request(), outcome);
    // Waits until the server has the request, so the object is destroyed while the answer is still
    // pending behind its 4 s delay.
    ASSERT_TRUE(RunUntil([&] { return server_.RequestsTo("/v1/things").size() == 1; }));
    P().Destroy(*object_);
    P().RunFrames(2, 1);
    // The predicate is never true, so this just keeps things running up to the limit, giving a
    // stray callback the chance to appear. The result is ignored on purpose.
    RunUntil([] { return false; }, 100);

    EXPECT_TRUE(object_->IsDestroyed());
    EXPECT_EQ(outcome.Answers(), 0);
    // The finally callback must stay silent as well, so a caller cannot count on it for cleanup
    // once the object is gone.
    EXPECT_EQ(outcome.finallies, 0);
}

// --- Log lines

TEST_F(EngineNetworkTest, LogLinesOfA401HaveTheirTexts) {
    RegisterAccount("old-token");
    server_.Route("POST", "/v1/things", Reply(401, R"({"message":"expired"})"));
    auto request = Request();
    request->hasToken = true;
    Outcome<ThingPtr> outcome;
    SendAndWait(request, outcome);
    ASSERT_EQ(outcome.failures, 1);

    const std::string protocol =
        "请求失败: 服务端返回协议出错: 401- HTTP/1.1 401 Unauthorized - {\"message\":\"expired\"}";
    // Two matches, because the same 401 answers both the first request and the one sent after the
    // refresh.
    EXPECT_EQ(logs_->Matching(protocol).size(), 2u);
    // The two lines differ only in NotRefreshedToken. It is True on the first 401, which still
    // allows a refresh, and False on the second, after which the failure goes to the caller.
    EXPECT_TRUE(HasNetworkLine(
        "请求失败 401:  HasToken=True, NotRefreshedToken=True, AuthorizationService=True"));
    EXPECT_TRUE(HasNetworkLine(
        "请求失败 401:  HasToken=True, NotRefreshedToken=False, AuthorizationService=True"));
    EXPECT_TRUE(HasNetworkLine("请求失败:  code=401 - message=HTTP/1.1 401 Unauthorized"));
}

// Plants a distinct value in each place a secret can travel: the account token, a body parameter,
// a query parameter, the request's own Authorization header, two response bodies and a response
// cookie. One request succeeds and the other fails, so the logging of both paths is covered.
TEST_F(EngineNetworkTest, NoSecretInAnyLogLine) {
    RegisterAccount("tok-secret-1");
    server_.Route("POST", "/v1/login",
                  Reply(200, R"({"value":"v","access_token":"tok-999"})",
                        {{"Set-Cookie", "sid=cookie-secret"}}));
    server_.Route("GET", "/v1/check", Reply(403, R"({"code":9,"message":"no","token":"tok-888"})"));
    auto login = Request("post", "/login");
    login->hasToken = true;
    login->parameters->Set("account", "a@b.cn");
    login->parameters->Set("password", "pw-123");
    Outcome<ThingPtr> loggedIn;
    SendAndWait(login, loggedIn);
    auto check = Request("get", "/check");
    check->parameters->Set("sms_code", "864209");
    check->headers->Set("Authorization", "Bearer own-secret-2");
    Outcome<ThingPtr> checked;
    SendAndWait(check, checked);
    // Both outcomes are asserted first; otherwise the search below could pass merely because a
    // path was not logged.
    ASSERT_EQ(loggedIn.successes, 1);
    ASSERT_EQ(checked.failures, 1);

    // Masking replaces the value alone. The key and the harmless value beside it stay readable.
    EXPECT_TRUE(HasNetworkLine(R"(请求成功：{"value":"v","access_token":"***"})"));
    EXPECT_TRUE(HasNetworkLine("GET 请求 url = " + Address("/v1/check?sms_code=***")));
    // Searches every captured line, not only those of the network log.
    for (const auto& line : logs_->Texts()) {
        for (const char* secret : {"tok-secret-1", "pw-123", "tok-999", "tok-888", "cookie-secret",
                                   "864209", "own-secret-2"}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
}

}  // namespace
