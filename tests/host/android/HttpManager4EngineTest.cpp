/*
 * Drives the HTTP manager object end to end over real loopback sockets. A test scripts routes on
 * the local server, sends a JSON envelope through the manager, then runs player frames until the
 * recording callback holds an answer, which it checks together with what the server saw. Answers
 * arrive in frames run by the test, so nothing can be expected of a callback until frames have run
 * or the player is destroyed. HttpService is a single shared instance, so its pending count and
 * its response cap are state that outlives one request and has to be left as it was found.
 */
#include "host/android/HttpManager4Engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "host/android/ClassNames.h"
#include "host/android/CoreClasses.h"
#include "platform/android/AndroidBridge.h"
#include "platform/base/Json.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/PlayerFixture.h"
#include "tests/support/RecordingCallBack.h"

namespace {

namespace failure = host::android::http_failure;
using host::android::HttpService;
using platform::OrderedJson;
using platform::android::AndroidException;
using platform::android::AndroidObject;
using platform::android::AndroidProxy;
using testsupport::LoopbackServer;
using testsupport::RecordingCallBack;
using testsupport::RecordedRequest;
using testsupport::ScriptedResponse;
using namespace std::chrono_literals;

// Builds the envelope text. The body member is written only when one is given, so leaving it out
// differs from passing an empty string; headers are written even when empty. Values are
// JSON-escaped by the dump, so a line break in a header value or method still gives a well-formed
// document.
std::string Envelope(const std::string& url, const std::string& method = "GET",
                     double timeout = 15.0, OrderedJson headers = OrderedJson::object(),
                     std::optional<std::string> body = std::nullopt) {
    OrderedJson e = OrderedJson::object();
    e["url"] = url;
    e["method"] = method;
    e["timeout"] = timeout;
    if (body) {
        e["body"] = *body;
    }
    e["headers"] = std::move(headers);
    return e.dump();
}

class HttpManager4EngineTest : public testsupport::PlayerFixture {
protected:
    // Real time: the exchanges run on sockets.
    platform::PlayerOptions MakeOptions() override {
        auto options = PlayerFixture::MakeOptions();
        options.manualClock = false;
        return options;
    }
    void SetUp() override {
        // A proxy set in the environment of the test run could draw the loopback requests away
        // from the local server. The variables are cleared in both spellings before the player is
        // set up.
        for (const char* var :
             {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
            ::unsetenv(var);
        }
        PlayerFixture::SetUp();
        // The manager is created by its class name, so the classes have to be registered before it
        // is constructed.
        host::android::RegisterCoreClasses();
        manager_.emplace(host::android::kHttpManager4Engine);
    }

    std::shared_ptr<RecordingCallBack> Send(const std::string& envelope, bool throws = false) {
        auto callback = std::make_shared<RecordingCallBack>(throws);
        manager_->Call("SendRequest", envelope, callback);
        // Never answered inside the call.
        EXPECT_EQ(callback->Count(), 0u);
        return callback;
    }
    // Frames until every callback has an answer (bounded: waits for sockets).
    bool RunUntilAnswered(const std::vector<std::shared_ptr<RecordingCallBack>>& callbacks) {
        // Waits on the whole list at once, so the requests may finish in any order. Each pointer
        // must already be set, since it is dereferenced without a check. The result has to be
        // tested by the caller: false means that some callback is still without an answer.
        return P().RunUntil(
            [&] {
                for (auto& c : callbacks) {
                    if (c->Count() == 0) {
                        return false;
                    }
                }
                return true;
            },
            20000, 5);
    }
    // The single answer, after a few more frames show that no other follows.
    RecordingCallBack::Call Answer(const std::shared_ptr<RecordingCallBack>& callback) {
        // Uses EXPECT, because a fatal ASSERT cannot be used in a function that returns a value.
        // The code therefore goes on after a timeout.
        EXPECT_TRUE(RunUntilAnswered({callback}));
        P().RunFrames(3, 5);
        const auto calls = callback->Calls();
        EXPECT_EQ(calls.size(), 1u);
        // Without an answer a default Call is returned, so that a timed-out request shows up as
        // failed expectations and not as an access past the end of an empty vector.
        if (calls.empty()) {
            return {};
        }
        EXPECT_TRUE(calls[0].onMainThread);
        return calls[0];
    }
    std::string Url(const std::string& path) const { return server_.BaseUrl() + path; }

    // Constructed before SetUp and destroyed after TearDown, so the server is there for the whole
    // life of a test's player.
    LoopbackServer server_;
    // Optional because the object cannot be made together with the fixture: it has to wait for the
    // registration in SetUp.
    std::optional<AndroidObject> manager_;
};

TEST_F(HttpManager4EngineTest, SuccessAnswerHasTheExactShape) {
    // The request body is pasted in unquoted, so the posted {"a":1} comes back as a nested object.
    // That shows the body reached the server unchanged, and the Chinese text shows that UTF-8
    // passes through.
    server_.Route("POST", "/v2/app/x", [](const RecordedRequest& r) {
        return ScriptedResponse{200,
                                "{\"code\":0,\"echo\":" + r.body + ",\"text\":\"中文\"}",
                                "application/json",
                                {{"Trace-Id", "trace-1"}, {"X-Dup", "a"}, {"x-dup", "b"}},
                                {}};
    });
    OrderedJson headers = {{"Content-Type", "application/json"}, {"mainland", "true"}};
    const auto callback =
        Send(Envelope(Url("/v2/app/x"), "POST", 15.0, headers, std::string("{\"a\":1}")));
    // Read after sending but before any frame runs, so the answer's frame number must be strictly
    // greater.
    const std::int64_t sentInFrame = P().FrameCount();
    const auto answer = Answer(callback);

    ASSERT_TRUE(answer.success) << answer.code << " " << answer.message;
    EXPECT_GT(answer.frame, sentInFrame);  // delivered by a later frame's dispatcher drain
    const OrderedJson json = OrderedJson::parse(answer.json);
    ASSERT_TRUE(json.is_object());
    // OrderedJson keeps members in document order, so this comparison fixes their order in the
    // text as well as their names.
    std::vector<std::string> members;
    for (const auto& item : json.items()) members.push_back(item.key());
    EXPECT_EQ(members, (std::vector<std::string>{"statusCode", "headers", "body"}));
    EXPECT_EQ(json["statusCode"], 200);
    EXPECT_EQ(json["body"], "{\"code\":0,\"echo\":{\"a\":1},\"text\":\"中文\"}");
    // Parsing and dumping again gives the same text only if the answer had no extra spaces or line
    // breaks.
    EXPECT_EQ(json.dump(), answer.json);  // compact

    // The headers member is a string that itself holds JSON, not a nested object, so it takes a
    // second parse.
    ASSERT_TRUE(json["headers"].is_string());
    const std::string headersText = json["headers"];
    const OrderedJson responseHeaders = OrderedJson::parse(headersText);
    EXPECT_EQ(responseHeaders.dump(), headersText);  // compact
    EXPECT_EQ(responseHeaders["Trace-Id"], "trace-1");
    EXPECT_EQ(responseHeaders["X-Dup"], "a, b");  // joined under the first spelling
    EXPECT_FALSE(responseHeaders.contains("x-dup"));
    EXPECT_EQ(responseHeaders["Content-Type"], "application/json");

    // The other direction: the envelope's method, body and headers must have arrived as they were
    // given, in exactly one request.
    const auto seen = server_.RequestsTo("/v2/app/x");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, "{\"a\":1}");
    EXPECT_EQ(seen[0].Header("mainland"), "true");
    EXPECT_EQ(seen[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(HttpService::Instance().PendingCount(), 0u);
}

// Texts the answer must escape or replace: its bytes are still those of the
// JSON object's compact dump, with U+FFFD for what is not UTF-8.
TEST_F(HttpManager4EngineTest, AnswerTextsAreEscapedAndInvalidUtf8Replaced) {
    const std::string body = std::string("q\"b\\s/\b\f\n\r\t\x01\x1f\x7f \xe4\xb8\xad") + "\xff!";
    server_.Route("GET", "/v2/app/t", [body](const RecordedRequest&) {
        return ScriptedResponse{200, body, "text/plain",
                                {{"X-Text", "caf\xc3\xa9 \xff" "end"}, {"X-Quote", "a\"b\\c"}},
                                {}};
    });
    const auto answer = Answer(Send(Envelope(Url("/v2/app/t"))));
    ASSERT_TRUE(answer.success) << answer.code << " " << answer.message;
    const OrderedJson json = OrderedJson::parse(answer.json);
    EXPECT_EQ(json.dump(), answer.json);
    // Valid text and control characters come back unchanged after parsing; the lone byte 0xFF
    // becomes the three bytes EF BF BD, the UTF-8 form of U+FFFD.
    EXPECT_EQ(json["body"],
              std::string("q\"b\\s/\b\f\n\r\t\x01\x1f\x7f \xe4\xb8\xad") + "\xef\xbf\xbd!");
    const std::string headersText = json["headers"];
    const OrderedJson headers = OrderedJson::parse(headersText);
    EXPECT_EQ(headers.dump(), headersText);
    EXPECT_EQ(headers["X-Text"], "caf\xc3\xa9 \xef\xbf\xbd" "end");
    EXPECT_EQ(headers["X-Quote"], "a\"b\\c");
}

TEST_F(HttpManager4EngineTest, EveryHttpStatusIsASuccessAnswer) {
    server_.Route("GET", "/e", [](const RecordedRequest& r) {
        // The query is "s=302" or the like; dropping its first two characters leaves the status to
        // answer with.
        const int status = std::stoi(r.query.substr(2));
        std::vector<std::pair<std::string, std::string>> headers;
        // The redirect gets a real target, so that a client following it would reach the /target
        // route and be noticed at the end of the test.
        if (status == 302) {
            headers.emplace_back("Location", "/target");
        }
        // A 204 carries no body (one would be read as the next response).
        return ScriptedResponse{
            status, status == 204 ? "" : "body " + r.query, "text/html", headers, {}};
    });
    server_.Route("GET", "/target", ScriptedResponse{200, "followed", "text/plain", {}, {}});
    // Success means that a response arrived, whatever its status; it is left to the receiver to
    // read statusCode.
    for (const int status : {201, 204, 302, 401, 404, 408, 500, 502}) {
        const auto answer = Answer(Send(Envelope(Url("/e?s=" + std::to_string(status)))));
        ASSERT_TRUE(answer.success) << status << " " << answer.message;
        const OrderedJson json = OrderedJson::parse(answer.json);
        EXPECT_EQ(json["statusCode"], status);
        EXPECT_EQ(json["body"], status == 204 ? "" : "body s=" + std::to_string(status));
    }
    EXPECT_TRUE(server_.RequestsTo("/target").empty());  // redirects are not followed
}

TEST_F(HttpManager4EngineTest, NoResponseFailsOnceWithItsCode) {
    server_.Route("GET", "/x", ScriptedResponse{200, "x", "text/plain", {}, {}});
    // Lets the https and ftp cases point at the running plain-HTTP server. A TLS handshake cannot
    // succeed there, which is told apart from a port where nothing listens.
    const std::string port = std::to_string(server_.Port());
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(LoopbackServer::UnusedPort()) + "/x";
    struct Case {
        std::string envelope;
        int code;
    };
    // Failures after a valid envelope come first, then the rejected envelopes. The header value
    // with a line break and the method with a request line inside are escaped in the JSON, so they
    // are refused for their decoded content and not as broken documents. In the last case 257
    // arrays inside the envelope object make 258 levels.
    const Case cases[] = {
        {Envelope(refused), failure::kConnectFailed},
        {Envelope("https://127.0.0.1:" + port + "/x"), failure::kTls},
        {Envelope("ftp://127.0.0.1:" + port + "/x"), failure::kUnsupportedScheme},
        {Envelope("file:///etc/passwd"), failure::kUnsupportedScheme},
        {Envelope(Url("/x"), "GET", 15.0, {{"X-A", "v\r\nInjected: 1"}}), failure::kBadEnvelope},
        {Envelope(Url("/x"), "GET /x HTTP/1.1\r\n"), failure::kBadEnvelope},
        {Envelope(Url("/x"), "GET", -1.0), failure::kBadEnvelope},
        {"not json", failure::kBadEnvelope},
        {"", failure::kBadEnvelope},
        {"[]", failure::kBadEnvelope},
        {R"({"method":"GET","timeout":15.0})", failure::kBadEnvelope},
        {R"({"url":5,"method":"GET"})", failure::kBadEnvelope},
        {R"({"url":"http://127.0.0.1/","timeout":15.0})", failure::kBadEnvelope},
        {R"({"url":"http://127.0.0.1/","method":"GET","timeout":"15"})", failure::kBadEnvelope},
        {R"({"url":"http://127.0.0.1/","method":"GET","headers":[]})", failure::kBadEnvelope},
        {R"({"url":"http://127.0.0.1/","method":"GET","headers":{"a":1}})", failure::kBadEnvelope},
        {R"({"url":"http://127.0.0.1/","method":"POST","body":{"a":1}})", failure::kBadEnvelope},
        // Nested deeper than JSON from outside may be.
        {R"({"url":")" + Url("/x") + R"(","method":"GET","x":)" + std::string(257, '[') +
             std::string(257, ']') + "}",
         failure::kBadEnvelope},
    };
    for (const auto& c : cases) {
        // Even an unreadable envelope is reported through the callback, with a code and a text,
        // and not by an exception from SendRequest.
        const auto answer = Answer(Send(c.envelope));
        EXPECT_FALSE(answer.success) << c.envelope;
        EXPECT_EQ(answer.code, c.code) << c.envelope << " " << answer.message;
        EXPECT_FALSE(answer.message.empty()) << c.envelope;
    }
    // The /x route would have answered, so an empty list shows that none of the rejected envelopes
    // was sent anyway.
    EXPECT_TRUE(server_.RequestsTo("/x").empty());
    EXPECT_EQ(HttpService::Instance().PendingCount(), 0u);
}

TEST_F(HttpManager4EngineTest, TheEnvelopesTimeoutIsEnforced) {
    server_.Route("GET", "/slow", ScriptedResponse{200, "late", "text/plain", {}, 5s});
    server_.Route("GET", "/quick", ScriptedResponse{200, "quick", "text/plain", {}, 100ms});
    // The limit of 0.2 s runs out long before the server's 5 s delay ends.
    const auto late = Answer(Send(Envelope(Url("/slow"), "GET", 0.2)));
    EXPECT_FALSE(late.success);
    EXPECT_EQ(late.code, failure::kTimedOut) << late.message;

    // Missing or zero: the default 15 s, time enough for a slow answer.
    for (const std::string& envelope :
         {Envelope(Url("/quick"), "GET", 0.0),
          std::string(R"({"url":")" + Url("/quick") + R"(","method":"GET"})")}) {
        const auto answer = Answer(Send(envelope));
        EXPECT_TRUE(answer.success) << envelope << " " << answer.message;
    }
}

TEST_F(HttpManager4EngineTest, ResponseOverTheCapFails) {
    // The body is one byte over the cap of 4999 set below, so the test also catches an off-by-one
    // in the limit.
    server_.Route("GET", "/big",
                  ScriptedResponse{200, std::string(5000, 'x'), "text/plain", {}, {}});
    HttpService::Instance().SetMaxResponseBytes(4999);
    const auto answer = Answer(Send(Envelope(Url("/big"))));
    // The cap belongs to the shared service and would carry over into later tests. It is put back
    // before the checks, once the answer is in.
    HttpService::Instance().SetMaxResponseBytes(HttpService::kDefaultMaxResponseBytes);
    EXPECT_FALSE(answer.success);
    EXPECT_EQ(answer.code, failure::kResponseTooLarge);
}

TEST_F(HttpManager4EngineTest, SdkAnswersAreCappedAtEightMebibytesByDefault) {
    constexpr std::size_t kCap = 8u * 1024u * 1024u;
    // Reads the cap without setting it, so this also fails if an earlier test in the same process
    // left another value behind.
    EXPECT_EQ(HttpService::Instance().MaxResponseBytes(), kCap);
    server_.Route("GET", "/at-cap",
                  ScriptedResponse{200, std::string(kCap, 'x'), "text/plain", {}, {}});
    server_.Route("GET", "/over-cap",
                  ScriptedResponse{200, std::string(kCap + 1, 'x'), "text/plain", {}, {}});
    // The limit is inclusive: 8388608 bytes pass and one more fails.
    const auto atCap = Answer(Send(Envelope(Url("/at-cap"))));
    ASSERT_TRUE(atCap.success) << atCap.message;
    EXPECT_EQ(platform::ParseJson(atCap.json)["body"].get_ref<const std::string&>().size(), kCap);
    const auto over = Answer(Send(Envelope(Url("/over-cap"))));
    EXPECT_FALSE(over.success);
    EXPECT_EQ(over.code, failure::kResponseTooLarge);
}

// Picked up by the ThreadSanitizer run (suite names ending in "Threads").
class HttpManager4EngineThreads : public HttpManager4EngineTest {};

TEST_F(HttpManager4EngineThreads, ManyConcurrentRequestsAreEachAnsweredOnceOnTheMainThread) {
    server_.Route("GET", "/echo", [](const RecordedRequest& r) {
        return ScriptedResponse{200, r.query, "text/plain", {}, 20ms};
    });
    // Split into four lanes of 12 by index modulo 4. Worker 0 takes 0, 4, up to 44, and the main
    // thread takes 3, 7, up to 47.
    constexpr int kCount = 48;
    // Sized in full beforehand. Each thread then writes to its own elements and the vector never
    // reallocates, so no lock is needed.
    std::vector<std::shared_ptr<RecordingCallBack>> callbacks(kCount);
    // Sent from worker threads as well as the main thread.
    std::vector<std::thread> senders;
    for (int t = 0; t < 3; ++t) {
        senders.emplace_back([&, t] {
            for (int i = t; i < kCount; i += 4) {
                callbacks[i] = std::make_shared<RecordingCallBack>();
                manager_->Call("SendRequest", Envelope(Url("/echo?n=" + std::to_string(i))),
                               callbacks[i]);
            }
        });
    }
    for (int i = 3; i < kCount; i += 4) {
        callbacks[i] = Send(Envelope(Url("/echo?n=" + std::to_string(i))));
    }
    // The join must come before the wait: RunUntilAnswered reads every element, and the workers
    // may still be filling them until then.
    for (auto& s : senders) s.join();
    ASSERT_TRUE(RunUntilAnswered(callbacks));
    P().RunFrames(3, 5);
    for (int i = 0; i < kCount; ++i) {
        const auto calls = callbacks[i]->Calls();
        ASSERT_EQ(calls.size(), 1u) << i;
        EXPECT_TRUE(calls[0].onMainThread) << i;
        ASSERT_TRUE(calls[0].success) << i << " " << calls[0].message;
        // The server echoes the query, so request 7 must get "n=7". This catches answers that were
        // handed to the wrong callback.
        EXPECT_EQ(OrderedJson::parse(calls[0].json)["body"], "n=" + std::to_string(i));
    }
    EXPECT_EQ(server_.RequestsTo("/echo").size(), std::size_t{kCount});
    EXPECT_EQ(HttpService::Instance().PendingCount(), 0u);
}

TEST_F(HttpManager4EngineThreads, ShutdownFailsWhatIsPendingOnceOnTheMainThread) {
    // The delay of 60 s keeps both exchanges open, so the shutdown and not the server ends them.
    server_.Route("GET", "/hang", ScriptedResponse{200, "late", "text/plain", {}, 60s});
    // The first callback throws: the second is answered all the same.
    const auto first = Send(Envelope(Url("/hang")), true);
    const auto second = Send(Envelope(Url("/hang")));
    // Waits until the server has seen both requests, so that the shutdown meets exchanges already
    // under way on their sockets.
    ASSERT_TRUE(P().RunUntil([&] { return server_.RequestsTo("/hang").size() == 2; }, 20000, 5));
    EXPECT_EQ(HttpService::Instance().PendingCount(), 2u);

    // No frames run after this, so both failure answers must have been delivered by the time it
    // returns.
    DestroyPlayer();
    for (const auto& callback : {first, second}) {
        const auto calls = callback->Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_FALSE(calls[0].success);
        EXPECT_EQ(calls[0].code, failure::kShutDown);
        EXPECT_EQ(calls[0].message, "Player shut down");
        EXPECT_TRUE(calls[0].onMainThread);
    }
    // The exception from the first callback is not passed on to the code that destroys the player;
    // it leaves this log entry.
    EXPECT_TRUE(Logs().Contains("HttpManager4Engine callback failed"));
    EXPECT_EQ(HttpService::Instance().PendingCount(), 0u);

    // No player: nothing could answer, so the caller hears it at once.
    try {
        // The exception takes the place of a callback answer here. Reaching the next statement
        // means that the call was accepted, which counts as a failure.
        manager_->Call("SendRequest", Envelope(Url("/hang")),
                       std::make_shared<RecordingCallBack>());
        ADD_FAILURE() << "SendRequest without a player";
    } catch (const AndroidException& e) {
        EXPECT_EQ(e.JavaType(), "java.lang.IllegalStateException");
    }

    // After a restart the same object works again; the cancelled exchanges
    // never answer a second time.
    RestartPlayer();
    // Registered again for the new player, as SetUp did for the first one. The manager is
    // deliberately not recreated, since the object made before the shutdown is the one under test.
    host::android::RegisterCoreClasses();
    server_.Route("GET", "/ok", ScriptedResponse{200, "ok", "text/plain", {}, {}});
    EXPECT_TRUE(Answer(Send(Envelope(Url("/ok")))).success);
    // Checked after the new request has been answered, so frames of the restarted player have run
    // and a late second answer would have been counted.
    EXPECT_EQ(first->Count(), 1u);
    EXPECT_EQ(second->Count(), 1u);
}

TEST_F(HttpManager4EngineTest, CallbackMustBeAnEngineCallBack) {
    // Three bad calls: a null callback, a proxy for another interface, and no callback argument.
    // With no callback to report to, the error has to reach the caller as an exception.
    EXPECT_THROW(manager_->Call("SendRequest", Envelope(Url("/x")), nullptr), AndroidException);
    // A valid proxy object that implements a different interface, so the refusal must come from
    // the interface and not from the argument being no proxy.
    class Other : public AndroidProxy {
    public:
        Other() : AndroidProxy(platform::android::kEngineListenerInterface) {}
    };
    EXPECT_THROW(manager_->Call("SendRequest", Envelope(Url("/x")), std::make_shared<Other>()),
                 AndroidException);
    EXPECT_THROW(manager_->Call("SendRequest", Envelope(Url("/x"))), AndroidException);
    // The refusal comes before any work starts: nothing is left pending and the server has seen no
    // request at all.
    EXPECT_EQ(HttpService::Instance().PendingCount(), 0u);
    EXPECT_TRUE(server_.Requests().empty());
}

}  // namespace
