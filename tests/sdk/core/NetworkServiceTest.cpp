/*
 * Sends requests through the network service and checks both ends of the exchange: the envelope
 * text handed to the HTTP service, and the answer that reaches the caller's callable. A typical
 * test calls SetUpNetwork, sets fields on a request, sends it, and then plays the server by
 * answering one exchange of http_, picked by its index. Settings read at setup, such as the target
 * or the language, have to be in place before SetUpNetwork, while the account token is read at
 * send time and can be set after it. The tests go from building the envelope to mapping responses,
 * shutdown, token refresh after a 401, and masking of log lines.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/Crypto.h"
#include "sdk/core/ZeltoSdk.h"
#include "tests/support/sdk/NetworkFixture.h"

namespace {

using namespace Quorvel::Sdk::Core;
using platform::OrderedJson;
using testsupport::Outcome;

// Result type with a single text member, so a body such as {"value":5} can show a decode failure
// by type alone.
struct Thing {
    std::string value;
};
// Kept in the same namespace as Thing, where argument-dependent lookup can find it. Unknown keys
// do no harm: {"value":"w","x":1} still decodes to "w".
void from_json(const platform::Json& j, Thing& t) {
    ReadMember(j, "value", t.value);
}
using ThingPtr = std::shared_ptr<Thing>;

// Its member is a 32-bit int on the usual platforms, narrower than the integers JSON text can
// hold, which is what the range test depends on.
struct Counted {
    int n = 0;
};
void from_json(const platform::Json& j, Counted& c) {
    ReadMember(j, "n", c.n);
}
// Overrides just the method and the path, so the other properties of the request come from the
// base class.
class CountedRequest : public ZeltoRequestAbstract<std::shared_ptr<Counted>> {
public:
    std::string Method() const override { return "GET"; }
    std::string Path() const override { return "/counted"; }
};

// A request with its own stored header and parameter maps.
class StoredMapRequest : public ZeltoRequestAbstract<ThingPtr> {
public:
    // The method is stored as written, in whatever case. Turning "pUt" into "PUT" is left to the
    // sending side, and a test below relies on that.
    StoredMapRequest(std::string method, std::string path) : method_(method), path_(path) {}
    std::string Method() const override { return method_; }
    std::string Path() const override { return path_; }
    std::string Version() const override { return version; }
    std::chrono::milliseconds TimeOut() const override { return timeout; }
    // Hands out the same map at each call. Entries that a send adds therefore stay on the request,
    // are met again by a resend, and can be read back by the test afterwards.
    std::shared_ptr<ZeltoHeaders> Headers() override { return headers; }
    std::shared_ptr<ZeltoParameters> Parameters() override { return parameters; }
    bool AppID() const override { return appId; }
    bool Channel() const override { return channel; }
    bool DeviceInfo() const override { return deviceInfo; }
    bool HasToken() const override { return hasToken; }
    bool Signature() const override { return signature; }

    // These public fields are the settings a test changes before Send; the overrides above read
    // them at call time. The version becomes the first path segment, so "v1" and "/x" give
    // "/v1/x".
    std::string version = "v1";
    // Sent as seconds with a fraction: the default appears as 15.0 in the envelope, and 2500 ms
    // appears as 2.5.
    std::chrono::milliseconds timeout = std::chrono::seconds(15);
    std::shared_ptr<ZeltoHeaders> headers = std::make_shared<ZeltoHeaders>();
    std::shared_ptr<ZeltoParameters> parameters = std::make_shared<ZeltoParameters>();
    // Off by default, so a test gets just the extras it switches on. With all five off and no
    // parameters, a GET of /x has no query at all.
    bool appId = false, channel = false, deviceInfo = false, hasToken = false, signature = false;

private:
    std::string method_, path_;
};

// The base's fresh maps.
class PlainRequest : public ZeltoRequestAbstract<> {
public:
    // Uses the base with its default result type. That has to be ZeltoVoid, or these requests
    // would not convert to the pointer that Send<ZeltoVoid> takes.
    explicit PlainRequest(std::string method) : method_(method) {}
    std::string Method() const override { return method_; }
    std::string Path() const override { return "/plain"; }
    bool HasToken() const override { return hasToken; }
    bool hasToken = false;

private:
    std::string method_;
};

// Adds two helpers to the shared fixture. Test classes with parameters derive from this one, so
// they get the helpers too.
class NetworkServiceTest : public testsupport::NetworkFixture {
protected:
    // Callers must name T, because a pointer to a derived request does not match the parameter for
    // deduction; once T is given, the pointer converts. The outcome is filled when the exchange is
    // answered, not when Send returns, so it has to live until the test has given its answer.
    template <class T>
    void Send(std::shared_ptr<ZeltoRequestAbstract<T>> request, Outcome<T>& outcome) {
        Network().Send<T>(std::move(request), outcome.Callable());
    }
    // Returns copies of the matching lines in logged order, so a test can check their number first
    // and then look at lines[0]. The match is a plain substring and takes no account of the log
    // level.
    std::vector<std::string> CoreLinesWith(const std::string& part) const {
        std::vector<std::string> out;
        for (const auto& line : CoreLines()) {
            if (line.find(part) != std::string::npos)
                out.push_back(line);
        }
        return out;
    }
};

TEST_F(NetworkServiceTest, SetupMakesTheHttpServiceOnceAndLogs) {
    // Switched on before setup, since the line looked for below is written during setup itself.
    ZeltoInitializer::SetDebugLog(true);
    SetUpNetwork();
    // Already one before anything is sent: the service is made by setup and not on the first
    // request.
    EXPECT_EQ(http_->Constructions(), 1);
    EXPECT_EQ(CoreLinesWith("网络模块初始化成功").size(), 1u);
    Outcome<ZeltoVoid> a, b;
    Network().Send<ZeltoVoid>(std::make_shared<PlainRequest>("get"), a.Callable());
    Network().Send<ZeltoVoid>(std::make_shared<PlainRequest>("get"), b.Callable());
    // Two sends later the number is unchanged, so both requests went through the same HTTP
    // service.
    EXPECT_EQ(http_->Constructions(), 1);
    EXPECT_EQ(http_->Count(), 2u);
}

TEST_F(NetworkServiceTest, GoldenGetEnvelopeWithEscapedOrderedQueryAndNoSignature) {
    SetUpNetwork();
    auto request = std::make_shared<StoredMapRequest>("get", "/account/profile");
    request->appId = request->channel = request->deviceInfo = true;
    request->signature = true;  // never for GET
    request->headers->Set("X-Request", "r1");
    // Content-Type is forced to application/json, but the entry keeps the second place it was
    // given here, right after X-Request.
    request->headers->Set("Content-Type", "text/plain");
    // Key and value are both percent-encoded as UTF-8 bytes. A space becomes %20 and not "+", and
    // "ë" becomes the two bytes %C3%AB.
    request->parameters->Set("user name", "Zoë & co/?");
    // Booleans are spelled True and False in a query. The POST test below shows the same kind of
    // value as a plain JSON false in a body.
    request->parameters->Set("guest", true);
    request->parameters->Set("bound", false);
    request->parameters->Set("level", 7);
    request->parameters->Set("ratio", 1.5);
    // An empty value keeps its key and is sent as "empty=".
    request->parameters->Set("empty", "");
    request->parameters->Set("channel", "mine");  // keeps its place, takes the configured value
    Outcome<ThingPtr> outcome;
    Send<ThingPtr>(request, outcome);

    ASSERT_EQ(http_->Count(), 1u);
    // The full text is compared, so the order of the keys is part of the check: url, method,
    // timeout, headers. The configured channel replaces "mine" where it stood, and app_id and the
    // device fields are appended behind it. There is no body, nonce, timestamp or sign.
    EXPECT_EQ(
        http_->Last().envelope,
        R"({"url":"http://127.0.0.1:9/v1/account/profile?user%20name=Zo%C3%AB%20%26%20co%2F%3F)"
        R"(&guest=True&bound=False&level=7&ratio=1.5&empty=&channel=official&app_id=app-42)"
        R"(&device_id=dev-1234&device_name=Pixel%208%20Pro","method":"GET","timeout":15.0,)"
        R"("headers":{"X-Request":"r1","Content-Type":"application/json",)"
        R"("device_category":"android","mainland":"true","Accept-Language":"en",)"
        R"("app_id":"app-42"}})");
    // Sending alone answers nothing; the exchange is still open here.
    EXPECT_EQ(outcome.Answers(), 0);
}

TEST_F(NetworkServiceTest, GoldenSignedPostEnvelopeWithRecomputableSignature) {
    SetUpNetwork(/*withAccount=*/true);
    // Set after setup and still used, because the token is looked up when the request is sent.
    account_->token = std::make_shared<testsupport::FakeInnerToken>("tok-1");
    auto request = std::make_shared<StoredMapRequest>("post", "/pay/create_order");
    request->version = "v3";
    request->appId = request->hasToken = request->signature = true;
    request->parameters->Set("product_id", "gem_100");
    request->parameters->Set("amount", 100);
    request->parameters->Set("sandbox", false);
    // A nested object is allowed in a body. Its inner quotes also make the text pass through
    // escaping twice, once in the body and once in the envelope.
    request->parameters->Set("extra", OrderedJson{{"note", "a \"quoted\" text"}});
    Outcome<ThingPtr> outcome;
    Send<ThingPtr>(request, outcome);

    const auto exchange = http_->Last();
    const auto sent = exchange.Json();
    // The body is a string inside the envelope, not a nested object. Reading it out gives the
    // exact bytes that were signed.
    const std::string body = sent["body"];
    const std::string nonce = sent["headers"]["nonce"];
    const std::string timestamp = sent["headers"]["timestamp"];
    const std::string sign = sent["headers"]["sign"];
    EXPECT_EQ(body, R"({"product_id":"gem_100","amount":100,"sandbox":false,)"
                    R"("extra":{"note":"a \"quoted\" text"},"app_id":"app-42"})");
    EXPECT_EQ(timestamp, "1767225600");  // the manual clock's start, in seconds
    // Stops the test here if the length is wrong. The next check then makes sure that the 32
    // characters are lower-case hex digits.
    ASSERT_EQ(nonce.size(), 32u);
    EXPECT_EQ(nonce.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The signature is the hex SHA-256 of timestamp, nonce and body joined in that order with no
    // separator. It covers the body's exact bytes, so writing the same JSON with other spacing or
    // key order would change it.
    EXPECT_EQ(sign, platform::ToHex(platform::Sha256(timestamp + nonce + body)));
    // Nonce and signature are spliced in from the sent message; the rest is literal. The signing
    // headers come last, after app_id. A quote inside the note shows up as three backslashes and a
    // quote, the result of escaping it twice.
    EXPECT_EQ(exchange.envelope,
              R"({"url":"http://127.0.0.1:9/v3/pay/create_order","method":"POST","timeout":15.0,)"
              R"("body":"{\"product_id\":\"gem_100\",\"amount\":100,\"sandbox\":false,)"
              R"(\"extra\":{\"note\":\"a \\\"quoted\\\" text\"},\"app_id\":\"app-42\"}",)"
              R"("headers":{"Content-Type":"application/json","device_category":"android",)"
              R"("mainland":"true","Accept-Language":"en","Authorization":"Bearer tok-1",)"
              R"("app_id":"app-42","nonce":")" +
                  nonce + R"(","timestamp":"1767225600","sign":")" + sign + R"("}})");
}

// The envelope is written as text: it must be exactly the JSON object's own
// dump (parsing it and dumping it again gives the same bytes) for every
// kind of character in the url, the body and the headers.
TEST_F(NetworkServiceTest, EnvelopeTextIsTheDumpOfItsJsonObject) {
    SetUpNetwork();
    const std::vector<std::string> texts = {
        "plain",      "quote \" and backslash \\", "tab\tnewline\ncarriage\rback\bfeed\f",
        "bell\x07 unit\x1f del\x7f", "Zoë 中文 ✓", "", "slash / and < > &"};
    // POST carries the text in the body string, where it is escaped twice; GET carries it
    // percent-encoded in the url. The header holds it in both rounds.
    for (const char* method : {"post", "get"}) {
        for (const std::string& text : texts) {
            auto request = std::make_shared<StoredMapRequest>(method, "/echo");
            request->timeout = std::chrono::milliseconds(2500);
            request->headers->Set("X-Text", text);
            request->parameters->Set("text", text);
            Outcome<ThingPtr> outcome;
            Send<ThingPtr>(request, outcome);
            const std::string envelope = http_->Last().envelope;
            // OrderedJson keeps the key order it parsed, which makes a comparison of bytes
            // possible. A type that sorts its keys would differ even for a correct envelope.
            EXPECT_EQ(envelope, OrderedJson::parse(envelope).dump()) << method << " " << text;
            // The round trip alone would also pass for a text that was altered but well formed, so
            // the value is compared with the input as well.
            EXPECT_EQ(OrderedJson::parse(envelope)["headers"]["X-Text"], text);
        }
    }
}

TEST_F(NetworkServiceTest, MethodCaseTimeOutAndEmptyParameters) {
    SetUpNetwork();
    struct Case {
        const char* method;
        const char* sentMethod;
        bool hasBody;
    };
    // The mixed spellings show that the method is matched without regard to case before the choice
    // between query and body is made.
    for (const Case& c : {Case{"get", "GET", false}, Case{"Delete", "DELETE", false},
                          Case{"post", "POST", true}, Case{"pUt", "PUT", true}}) {
        auto request = std::make_shared<StoredMapRequest>(c.method, "/x");
        request->timeout = std::chrono::milliseconds(2500);
        Outcome<ThingPtr> outcome;
        Send<ThingPtr>(request, outcome);
        const auto sent = http_->Last().Json();
        SCOPED_TRACE(c.method);
        EXPECT_EQ(sent["method"], c.sentMethod);
        EXPECT_EQ(sent["url"], "http://127.0.0.1:9/v1/x");  // no "?" without parameters
        EXPECT_EQ(sent["timeout"].get<double>(), 2.5);
        // Whether there is a body depends on the method and not on the parameters: a POST without
        // parameters still carries "{}", while a GET or DELETE has no body key.
        EXPECT_EQ(sent.contains("body"), c.hasBody);
        if (c.hasBody) {
            EXPECT_EQ(sent["body"], "{}");
        }
    }
    // A DELETE with parameters carries them in its query.
    auto remove = std::make_shared<StoredMapRequest>("delete", "/x");
    remove->parameters->Set("id", 5);
    Outcome<ThingPtr> outcome;
    Send<ThingPtr>(remove, outcome);
    EXPECT_EQ(http_->Last().Json()["url"], "http://127.0.0.1:9/v1/x?id=5");
}

TEST_F(NetworkServiceTest, QueryValueWithoutTextFormRaisesToTheCallerAndNothingIsSent) {
    SetUpNetwork();
    // Null, an object and an array: three kinds of value that have no plain text form for a query.
    for (const OrderedJson& value : {OrderedJson(), OrderedJson{{"a", 1}}, OrderedJson::array()}) {
        auto request = std::make_shared<StoredMapRequest>("get", "/x");
        request->parameters->Set("bad", value);
        Outcome<ThingPtr> outcome;
        // The error is thrown out of Send itself and not passed to the callable. The caller must
        // therefore be ready for both ways of failing.
        EXPECT_THROW(Send<ThingPtr>(request, outcome), std::invalid_argument) << value.dump();
        // Not even the final action runs, since the request never started.
        EXPECT_EQ(outcome.Answers() + outcome.finallies, 0);
    }
    // Checked after the loop, so it covers the three rows together.
    EXPECT_EQ(http_->Count(), 0u);
    // In a body the same values are plain JSON.
    auto post = std::make_shared<StoredMapRequest>("post", "/x");
    post->parameters->Set("none", OrderedJson());
    Outcome<ThingPtr> outcome;
    Send<ThingPtr>(post, outcome);
    EXPECT_EQ(http_->Last().Json()["body"], R"({"none":null})");
}

TEST_F(NetworkServiceTest, StoredMapsGetOneEntryPerKeyAcrossResends) {
    SetUpNetwork(/*withAccount=*/true);
    account_->token = std::make_shared<testsupport::FakeInnerToken>("old");
    auto request = std::make_shared<StoredMapRequest>("post", "/x");
    request->appId = request->channel = request->deviceInfo = request->hasToken = true;
    request->parameters->Set("mine", 1);
    Outcome<ThingPtr> outcome;
    Send<ThingPtr>(request, outcome);
    // With an account module and a token request, the 401 leads to a refresh and a second send of
    // the same request object. Its maps then already hold what the first send added.
    http_->Respond(0, 401, "");
    ASSERT_EQ(http_->Count(), 2u);

    std::vector<std::string> keys;
    for (const auto& [key, value] : *request->parameters) keys.push_back(key);
    // The caller's key stays first and the added keys follow once each. Appending without looking
    // for an existing key would list app_id and the others twice.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"mine", "app_id", "channel", "device_id", "device_name"}));
    std::vector<std::string> names;
    for (const auto& [name, value] : *request->headers) names.push_back(name);
    // Authorization still stands between Accept-Language and app_id, so the resend replaced its
    // value in place and did not add a new entry at the end.
    EXPECT_EQ(names, (std::vector<std::string>{"Content-Type", "device_category", "mainland",
                                               "Accept-Language", "Authorization", "app_id"}));
    EXPECT_EQ(*request->headers->Find("Authorization"), "Bearer fresh-token");
    // Both sends build the same body text. The new token changes a header and nothing in the body.
    EXPECT_EQ(http_->At(0).Json()["body"], http_->At(1).Json()["body"]);
}

TEST_F(NetworkServiceTest, OwnAuthorizationHeaderIsKeptUnlessTheRequestHasToken) {
    SetUpNetwork(/*withAccount=*/true);
    account_->token = std::make_shared<testsupport::FakeInnerToken>("inner");
    for (bool hasToken : {false, true}) {
        auto request = std::make_shared<StoredMapRequest>("post", "/native/verify_limits");
        request->hasToken = hasToken;
        // Set before sending, so it is the first header. The loop checks who wins: without
        // hasToken the caller's value stays, and with it the account's token replaces the value.
        request->headers->Set("Authorization", "Bearer own");
        Outcome<ThingPtr> outcome;
        Send<ThingPtr>(request, outcome);
        const auto headers = http_->Last().Json()["headers"];
        // The first place is kept in both rounds, so a replaced value does not move its key.
        EXPECT_EQ(headers.begin().key(), "Authorization");  // keeps its first place
        EXPECT_EQ(headers["Authorization"], hasToken ? "Bearer inner" : "Bearer own");
    }
}

TEST_F(NetworkServiceTest, TokenHeaderNeedsAnAccountModule) {
    SetUpNetwork(/*withAccount=*/false);
    auto request = std::make_shared<PlainRequest>("post");
    // The request asks for a token but there is no account module to ask for one. The header is
    // then left out, unlike the signed-out case below, where it is sent with an empty token.
    request->hasToken = true;
    Outcome<ZeltoVoid> outcome;
    Send<ZeltoVoid>(request, outcome);
    EXPECT_FALSE(http_->Last().Json()["headers"].contains("Authorization"));
}

// Pairs a language setting with the Accept-Language text expected for it.
struct LanguageCase {
    PlatformLanguage language;
    const char* header;
};

class AcceptLanguageTest : public NetworkServiceTest,
                           public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(AcceptLanguageTest, IsChosenOnceAtSetup) {
    // Must come before setup, which is when the header's value is chosen.
    InternalLocalization::Service()->SetLanguage(GetParam().language);
    SetUpNetwork();
    // A change after setup must have no effect. Japanese is not among the rows, so it serves
    // purely as the later setting.
    InternalLocalization::Service()->SetLanguage(PlatformLanguage::Japanese);
    Outcome<ZeltoVoid> outcome;
    Send<ZeltoVoid>(std::make_shared<PlainRequest>("get"), outcome);
    EXPECT_EQ(http_->Last().Json()["headers"]["Accept-Language"], GetParam().header);
}

// ChineseTraditional has its own value, written with an underscore; the other two Chinese settings
// share "zh". Korean shows that a language without a value of its own falls back to "en".
INSTANTIATE_TEST_SUITE_P(Languages, AcceptLanguageTest,
                         ::testing::Values(LanguageCase{PlatformLanguage::ChineseTraditional,
                                                        "zh_TW"},
                                           LanguageCase{PlatformLanguage::Chinese, "zh"},
                                           LanguageCase{PlatformLanguage::ChineseSimplified, "zh"},
                                           LanguageCase{PlatformLanguage::English, "en"},
                                           LanguageCase{PlatformLanguage::Korean, "en"}));

TEST_F(NetworkServiceTest, OverseasTargetSendsMainlandFalse) {
    // Changed before setup. It decides both the host, here port 10 where the other tests see port
    // 9, and the mainland header, whose value is the text "false" and not a JSON boolean.
    config_->Target = ServiceTarget::Overseas;
    SetUpNetwork();
    Outcome<ZeltoVoid> outcome;
    Send<ZeltoVoid>(std::make_shared<PlainRequest>("get"), outcome);
    const auto sent = http_->Last().Json();
    EXPECT_EQ(sent["headers"]["mainland"], "false");
    EXPECT_EQ(sent["url"], "http://127.0.0.1:10/v1/plain");
}

TEST_F(NetworkServiceTest, SendBeforeSetupRaises) {
    Outcome<ZeltoVoid> outcome;
    // There is deliberately no SetUpNetwork in this test. The mistake is reported by an exception
    // at the call, and the callable stays untouched.
    EXPECT_THROW(
        Network().Send<ZeltoVoid>(std::make_shared<PlainRequest>("get"), outcome.Callable()),
        std::logic_error);
    EXPECT_EQ(outcome.Answers(), 0);
}

// ---- response mapping ---------------------------------------------------

struct ResponseCase {
    // Also becomes the last part of the test's name, so it has to be unique in the table and made
    // of characters valid in an identifier.
    const char* name;
    // 64 bits wide so a row can hold a status beyond 32 bits: 4294967796 is 2^32 + 500 and is
    // expected to come out as 500.
    std::int64_t status;
    // The headers travel as JSON text and not as an object, so rows can also pass an empty string
    // or text that is not JSON.
    const char* headers;
    const char* body;
    // When true, the test returns early, and the code, message, traceId and errorLine of the row
    // are not compared.
    bool success;
    const char* value;  // decoded Thing::value; nullptr: no result object
    int code;
    const char* message;  // nullptr: not checked
    const char* traceId;
    bool errorLine;  // a core Error line about the undecodable error answer
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages in
// place of the raw bytes of the struct.
void PrintTo(const ResponseCase& c, std::ostream* os) {
    *os << c.name;
}

class ResponseMappingTest : public NetworkServiceTest,
                            public ::testing::WithParamInterface<ResponseCase> {};

TEST_P(ResponseMappingTest, MapsTheAnswer) {
    const auto& c = GetParam();
    SetUpNetwork();
    Outcome<ThingPtr> outcome;
    Send<ThingPtr>(std::make_shared<StoredMapRequest>("get", "/x"), outcome);
    // Index 0, because each row runs as its own test and sends one request.
    http_->Respond(0, c.status, c.body, c.headers);

    // Holds for success and failure alike, hence its place before the branch: one answer, then the
    // final action once.
    EXPECT_EQ(outcome.Answers(), 1);
    EXPECT_EQ(outcome.finallies, 1);
    if (c.success) {
        ASSERT_EQ(outcome.successes, 1);
        // A null value stands for a success without an object. The 204 row with an empty body
        // expects this: a success action called with an empty pointer.
        if (c.value) {
            ASSERT_TRUE(outcome.result);
            EXPECT_EQ(outcome.result->value, c.value);
        } else {
            EXPECT_FALSE(outcome.result);
        }
        return;
    }
    ASSERT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.error.Code(), c.code);
    if (c.message) {
        EXPECT_EQ(outcome.error.Message(), c.message);
    }
    EXPECT_EQ(outcome.error.TraceID(), c.traceId);
    // The line is expected exactly in the rows that set errorLine. The negation turns "some line
    // was found" into a bool that can be compared with the flag.
    EXPECT_EQ(!CoreLinesWith("ZeltoResponse - ").empty(), c.errorLine);
}

constexpr const char* kPage = "<html><body>Bad Gateway</body></html>";

// Statuses 200 to 299 decode the body as the result; a failed decode gives -1. Otherwise the
// body's code is used if it is a nonzero integer within 32 bits, else the status. With code 7 and
// no message the message is empty; with neither a usable code nor a message it is the whole body.
// A code of the wrong kind, such as 1001.7, discards the decoded answer: status as code, whole
// body as message, no trace id. A 401 without refresh ignores the body.
INSTANTIATE_TEST_SUITE_P(
    Table, ResponseMappingTest,
    ::testing::Values(
        ResponseCase{"Ok", 200, "{}", R"({"value":"v"})", true, "v", 0, nullptr, "", false},
        ResponseCase{"Ok299", 299, "{}", R"({"value":"w","x":1})", true, "w", 0, nullptr, "",
                     false},
        ResponseCase{"OkEmptyBody", 204, "{}", "", true, nullptr, 0, nullptr, "", false},
        ResponseCase{"OkNotJson", 200, "{}", "not json", false, nullptr, -1, nullptr, "", false},
        ResponseCase{"OkWrongType", 200, "{}", R"({"value":5})", false, nullptr, -1, nullptr, "",
                     false},
        ResponseCase{"Status199", 199, "{}", R"({"code":9,"message":"early"})", false, nullptr, 9,
                     "early", "", false},
        ResponseCase{"Status300", 300, "{}", R"({"value":"v"})", false, nullptr, 300,
                     R"({"value":"v"})", "", false},
        ResponseCase{"HtmlPage502", 502, R"({"Content-Type":"text/html"})", kPage, false, nullptr,
                     502, kPage, "", true},
        ResponseCase{"JsonErrorWithTraceId", 500, R"({"Content-Type":"x","Trace-Id":"abc-123"})",
                     R"({"code":1001,"message":"bad input"})", false, nullptr, 1001, "bad input",
                     "abc-123", false},
        ResponseCase{"TraceIdNotText", 500, R"({"Trace-Id":42})", R"({"code":1,"message":"m"})",
                     false, nullptr, 1, "m", "42", false},
        // Header names are case-insensitive (HTTP/2 sends them in lower case).
        ResponseCase{"TraceIdNameInAnyCase", 500, R"({"trace-id":"t"})",
                     R"({"code":1,"message":"m"})", false, nullptr, 1, "m", "t", false},
        ResponseCase{"TraceIdExactSpellingFirst", 500, R"({"TRACE-ID":"a","Trace-Id":"b"})",
                     R"({"code":1,"message":"m"})", false, nullptr, 1, "m", "b", false},
        // Code 0 would read as success.
        ResponseCase{"CodeZeroFallsBackToTheStatus", 503, R"({"trace-id":"t0"})",
                     R"({"code":0,"message":"down"})", false, nullptr, 503, "down", "t0", false},
        ResponseCase{"CodeZeroWithoutMessage", 400, "{}", R"({"code":0})", false, nullptr, 400,
                     R"({"code":0})", "", false},
        ResponseCase{"NoCodeKeepsMessageAndTrace", 503, R"({"Trace-Id":"t-9"})",
                     R"({"message":"down for maintenance"})", false, nullptr, 503,
                     "down for maintenance", "t-9", false},
        ResponseCase{"NoCodeNoMessageGivesBody", 400, "{}", R"({"error":"x"})", false, nullptr, 400,
                     R"({"error":"x"})", "", false},
        ResponseCase{"CodeWithoutMessage", 409, "{}", R"({"code":7})", false, nullptr, 7, "", "",
                     false},
        // A code is an integer that fits 32 bits exactly.
        ResponseCase{"CodeWholeFloat", 400, "{}", R"({"code":7.0,"message":"m"})", false, nullptr,
                     7, "m", "", false},
        ResponseCase{"CodeWithAFractionIsNoCode", 400, "{}", R"({"code":1001.7,"message":"m"})",
                     false, nullptr, 400, R"({"code":1001.7,"message":"m"})", "", true},
        // Cut to 32 bits this code would read 0, success.
        ResponseCase{"CodeBeyond32Bits", 500, "{}", R"({"code":4294967296,"message":"m"})", false,
                     nullptr, 500, R"({"code":4294967296,"message":"m"})", "", true},
        ResponseCase{"CodeHugeFloat", 500, "{}", R"({"code":1e300,"message":"m"})", false, nullptr,
                     500, R"({"code":1e300,"message":"m"})", "", true},
        ResponseCase{"CodeNotANumber", 500, "{}", R"({"code":true,"message":"m"})", false, nullptr,
                     500, R"({"code":true,"message":"m"})", "", true},
        ResponseCase{"NullBody", 500, "{}", "null", false, nullptr, 500, "null", "", true},
        ResponseCase{"EmptyErrorBody", 404, "{}", "", false, nullptr, 404, "", "", true},
        ResponseCase{"NoHeadersText", 500, "", R"({"code":1001,"message":"busy"})", false,
                     nullptr, 1001, "busy", "", false},
        ResponseCase{"HeadersNotJson", 500, "not json", R"({"code":1,"message":"m"})", false,
                     nullptr, 500, R"({"code":1,"message":"m"})", "", true},
        ResponseCase{"StatusNarrowedTo32Bits", 4294967796LL, "{}", kPage, false, nullptr, 500,
                     kPage, "", true},
        ResponseCase{"Unauthorized", 401, "{}", R"({"code":5})", false, nullptr, 401,
                     "Unauthorized", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// An answer of the Android side without "statusCode" has no HTTP status to
// fall back on: -1, never 0 (success), message and trace id kept.
TEST_F(NetworkServiceTest, AnAnswerWithoutStatusCodeFailsWithMinusOne) {
    SetUpNetwork();
    struct Row {
        const char* body;
        const char* message;
        const char* traceId;
    };
    // In the first and third rows the body decodes, so its message and the trace id survive.
    // "<html>" does not decode: the body itself becomes the message and the trace id is lost,
    // although the headers carry one.
    for (const Row& row : {Row{R"({"code":0,"message":"m"})", "m", "t"},
                           Row{"<html>", "<html>", ""}, Row{R"({"message":"m"})", "m", "t"}}) {
        SCOPED_TRACE(row.body);
        Outcome<ThingPtr> outcome;
        Send<ThingPtr>(std::make_shared<StoredMapRequest>("get", "/x"), outcome);
        // Written by hand and passed on raw, because Respond takes a status and this answer must
        // have none. Headers and body are strings, the headers holding JSON text of their own.
        platform::OrderedJson answer = {{"headers", R"({"trace-id":"t"})"}, {"body", row.body}};
        // Exchanges add up over the rows, so the one just sent is the last, at Count() - 1.
        http_->RespondRaw(http_->Count() - 1, answer.dump());
        ASSERT_EQ(outcome.failures, 1);
        EXPECT_EQ(outcome.error.Code(), -1);
        EXPECT_EQ(outcome.error.Message(), row.message);
        EXPECT_EQ(outcome.error.TraceID(), row.traceId);
    }
}

// About 100 KB nested 50,000 levels: the answer line is masked and the body
// refused as malformed, without running out of stack.
TEST_F(NetworkServiceTest, ADeeplyNestedAnswerIsADecodeErrorNotACrash) {
    ZeltoInitializer::SetDebugLog(true);
    SetUpNetwork();
    std::string deep;
    // Opens one more object per round and leaves it open as the value of "a". Each level has its
    // own token, so masking has work to do at any depth.
    for (int i = 0; i < 50000; ++i) deep += R"({"token":"t","a":)";
    deep += "1";
    // Closes as many objects as were opened. The text is thus complete, and its depth is the sole
    // reason to refuse it.
    deep += std::string(50000, '}');
    for (const std::int64_t status : {200, 500}) {
        SCOPED_TRACE(status);
        Outcome<ThingPtr> outcome;
        Send<ThingPtr>(std::make_shared<StoredMapRequest>("get", "/x"), outcome);
        http_->Respond(http_->Count() - 1, status, deep);
        ASSERT_EQ(outcome.failures, 1);
        // The refused body is a decode error, -1, under status 200. Under 500 the request had
        // already failed, so the status is kept as the code.
        EXPECT_EQ(outcome.error.Code(), status == 200 ? -1 : 500);
    }
    const auto lines = CoreLinesWith("AndroidBridgeCallable - Success - ");
    ASSERT_EQ(lines.size(), 2u);
    // The body is a string inside the logged answer, so its quotes appear with a backslash, and
    // the raw literals search for that form. The check for "***" on the next line is needed too: a
    // line without the body would pass this one.
    EXPECT_EQ(lines[0].find(R"(token\":\"t\")"), std::string::npos);
    EXPECT_NE(lines[0].find(R"(token\":\"***\")"), std::string::npos);
}

// An integer of a success body that does not fit its member is a decode
// error: {"n":4294967297} read into an int would be 1.
TEST_F(NetworkServiceTest, AnIntegerThatDoesNotFitItsMemberIsADecodeError) {
    SetUpNetwork();
    struct Row {
        const char* body;
        int code;  // 0: success
        // Compared in the success rows alone; the 0 in the failing rows is a filler.
        int n;
    };
    // The limits are tested from both sides: -2147483648 is the smallest int and fits, 2147483648
    // is one above the largest and fails. It is written as -2147483647 - 1 because the literal
    // 2147483648 does not fit an int. A whole float such as 7.0 is accepted, while 5.7, true and
    // "7" are refused and not converted.
    for (const Row& row :
         {Row{R"({"n":7})", 0, 7}, Row{R"({"n":7.0})", 0, 7},
          Row{R"({"n":-2147483648})", 0, -2147483647 - 1}, Row{R"({"n":4294967297})", -1, 0},
          Row{R"({"n":2147483648})", -1, 0}, Row{R"({"n":5.7})", -1, 0},
          Row{R"({"n":true})", -1, 0}, Row{R"({"n":"7"})", -1, 0}}) {
        SCOPED_TRACE(row.body);
        Outcome<std::shared_ptr<Counted>> outcome;
        Send<std::shared_ptr<Counted>>(std::make_shared<CountedRequest>(), outcome);
        http_->Respond(http_->Count() - 1, 200, row.body);
        if (row.code == 0) {
            ASSERT_EQ(outcome.successes, 1);
            ASSERT_TRUE(outcome.result);
            EXPECT_EQ(outcome.result->n, row.n);
        } else {
            ASSERT_EQ(outcome.failures, 1);
            EXPECT_EQ(outcome.error.Code(), row.code);
        }
    }
}

// The answer line masks bodies that are not JSON too.
TEST_F(NetworkServiceTest, TheAnswerLineMasksBodiesThatAreNotJson) {
    ZeltoInitializer::SetDebugLog(true);
    SetUpNetwork();
    // Forms that a masker working on parsed JSON alone would let through. The numbered markers
    // tell which value leaked if the test fails.
    const std::vector<std::string> bodies = {
        "\xEF\xBB\xBF{\"access_token\":\"SECRET1\"}",  // a byte order mark first
        R"({"access_token":"SECRET2","n":1)",          // cut short
        "<html><p>upstream: token=SECRET3; password: SECRET4</p></html>",  // a proxy's page
        "ticket=SECRET5&x=1"};
    for (const auto& body : bodies) {
        Outcome<ThingPtr> outcome;
        Send<ThingPtr>(std::make_shared<StoredMapRequest>("get", "/x"), outcome);
        http_->Respond(http_->Count() - 1, 502, body);
        EXPECT_EQ(outcome.failures, 1);
    }
    const auto lines = CoreLinesWith("AndroidBridgeCallable - Success - ");
    // One line per answer. Without this check the loop below could pass with no lines to look at.
    ASSERT_EQ(lines.size(), bodies.size());
    for (const auto& line : lines) {
        // Checked in pairs: the marker must be gone and the mask must be there, so dropping the
        // body from the line would not pass either.
        EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
        EXPECT_NE(line.find("***"), std::string::npos) << line;
    }
}

TEST_F(NetworkServiceTest, DecodeFailureLogsTheNetworkLineWithoutTheBodyText) {
    ZeltoInitializer::SetDebugLog(true);
    SetUpNetwork();
    Outcome<ThingPtr> outcome;
    Send<ThingPtr>(std::make_shared<StoredMapRequest>("get", "/x"), outcome);
    http_->Respond(0, 200, R"({"value":"secret-tok)");  // cut short
    ASSERT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.error.Code(), -1);
    // The error text of a JSON parser can quote the input it stopped at. The message goes on to
    // the caller, so it must not repeat any of the body's value.
    EXPECT_EQ(outcome.error.Message().find("secret-tok"), std::string::npos);
    const auto lines = CoreLinesWith("服务器数据解析失败：");
    // The failure is still logged, exactly once, and that line has to leave the value out as well.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find("secret-tok"), std::string::npos);
}

TEST_F(NetworkServiceTest, ThrowingSuccessActionIsLoggedAndNotAnsweredAgain) {
    SetUpNetwork();
    int failures = 0, finallies = 0;
    // The actions are given in the order success, failure, final. The first throws while the
    // answer is being delivered, the moment this test is about.
    ResultCallable<ThingPtr> callable([](const ThingPtr&) { throw std::runtime_error("boom"); },
                                      [&](const ServiceError&) { ++failures; },
                                      [&] { ++finallies; });
    Network().Send<ThingPtr>(std::make_shared<StoredMapRequest>("get", "/x"), callable);
    // The exception must not come out of this call, or the test would end here.
    http_->Respond(0, 200, R"({"value":"v"})");
    // Calling the failure action now would answer one request twice. The error goes to the log
    // instead, and the final action still runs once.
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(finallies, 1);
    EXPECT_EQ(CoreLinesWith("boom").size(), 1u);
}

TEST_F(NetworkServiceTest, NoResponseAndUnreadableResponseAreFailures) {
    SetUpNetwork();
    Outcome<ThingPtr> refused, garbled;
    Send<ThingPtr>(std::make_shared<StoredMapRequest>("get", "/x"), refused);
    Send<ThingPtr>(std::make_shared<StoredMapRequest>("get", "/y"), garbled);
    // The exchange ended without an HTTP answer. Its code and message reach the caller unchanged,
    // and with no headers there is no trace id.
    http_->FailExchange(0, -2, "connection refused");
    // Valid JSON, but an array where the answer has to be an object, so it counts as unreadable
    // and gives -1.
    http_->RespondRaw(1, "[1,2]");
    EXPECT_EQ(refused.failures, 1);
    EXPECT_EQ(refused.error.Code(), -2);
    EXPECT_EQ(refused.error.Message(), "connection refused");
    EXPECT_EQ(refused.error.TraceID(), "");
    EXPECT_EQ(garbled.failures, 1);
    EXPECT_EQ(garbled.error.Code(), -1);
}

// ---- shutdown -----------------------------------------------------------

TEST_F(NetworkServiceTest, WhileThePlayerShutsDownNothingIsSentAndTheCallableIsNotCalled) {
    SetUpNetwork();
    ZeltoInitializer::SetDebugLog(true);
    // Begins before the send, so the request is dropped at the door and no exchange is created.
    P().BeginShutdown();
    Outcome<ThingPtr> outcome;
    Send<ThingPtr>(std::make_shared<StoredMapRequest>("get", "/v2x"), outcome);
    EXPECT_EQ(http_->Count(), 0u);
    // Even the final action stays silent. Callers cannot count on it for cleanup while the player
    // shuts down.
    EXPECT_EQ(outcome.Answers() + outcome.finallies, 0);
    // The line names the method in upper case and the path with its version in front, "/v1" +
    // "/v2x", but not the host.
    EXPECT_EQ(CoreLinesWith("Request not sent, the player is shutting down: GET /v1/v2x").size(),
              1u);
}

// The Android side's -8: the call ended because the player shut down.
TEST_F(NetworkServiceTest, ShutdownCodeDuringShutdownIsOneInfoLineAndReachesNoAction) {
    const struct {
        const char* name;
        bool shuttingDown;
        int code;
        bool answered;  // the callable's failure action ran
    } cases[] = {
        {"-8 while shutting down", true, -8, false},
        {"-8 while running", false, -8, true},
        {"-3 while shutting down", true, -3, true},
    };
    SetUpNetwork();
    ZeltoInitializer::SetDebugLog(true);
    // Row i answers exchange i. That works because each row sends once and http_ keeps its count
    // when the player is restarted at the end of a row.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        // Empties the log so that the checks below see this row's lines alone.
        Logs().Clear();
        Outcome<ThingPtr> outcome;
        Send<ThingPtr>(std::make_shared<StoredMapRequest>("get", "/x"), outcome);
        // Must follow the send: a request sent during shutdown is dropped, and there would be no
        // exchange left to fail.
        if (c.shuttingDown)
            P().BeginShutdown();
        http_->FailExchange(i, c.code, "Player shut down");
        EXPECT_EQ(outcome.failures, c.answered ? 1 : 0);
        EXPECT_EQ(outcome.finallies, c.answered ? 1 : 0);
        // Takes both conditions, the code -8 and a shutdown in progress. A -8 while running and a
        // -3 during shutdown are ordinary failures that the caller hears about.
        const auto ended = CoreLinesWith("AndroidBridgeCallable - Ended by shutdown - [code = -8");
        EXPECT_EQ(ended.size(), c.answered ? 0u : 1u);
        bool anError = false;
        for (const auto& line : Logs().Lines()) anError |= line.level == platform::LogLevel::Error;
        EXPECT_EQ(anError, c.answered) << "only a real failure is an error line";
        RestartSdkPlayer();  // ends the shutdown for the next row
    }
}

// ---- 401 ----------------------------------------------------------------

TEST_F(NetworkServiceTest, Unauthorized401RefreshesOnceAndResendsWithTheNewToken) {
    SetUpNetwork(/*withAccount=*/true);
    // The token the first send uses. The fixture's refresh replaces it with "fresh-token", the
    // value expected on the resend.
    account_->token = std::make_shared<testsupport::FakeInnerToken>("expired");
    auto request = std::make_shared<StoredMapRequest>("post", "/account/profile");
    request->hasToken = true;
    Outcome<ThingPtr> outcome;
    Send<ThingPtr>(request, outcome);
    EXPECT_EQ(http_->At(0).Json()["headers"]["Authorization"], "Bearer expired");

    // The refresh completes within this call, which is why the second exchange can be checked
    // right afterwards.
    http_->Respond(0, 401, R"({"code":401})");
    EXPECT_EQ(account_->refreshes, 1);
    // The request object itself records that its refresh has been used.
    EXPECT_FALSE(request->NotRefreshedToken());
    ASSERT_EQ(http_->Count(), 2u);
    EXPECT_EQ(http_->At(1).Json()["headers"]["Authorization"], "Bearer fresh-token");
    // The 401 is kept from the caller while the resend is open; the answer to the resend is the
    // one that counts.
    EXPECT_EQ(outcome.Answers(), 0);

    http_->Respond(1, 200, R"({"value":"me"})");
    EXPECT_EQ(outcome.successes, 1);
    EXPECT_EQ(outcome.finallies, 1);
    EXPECT_EQ(outcome.result->value, "me");
}

TEST_F(NetworkServiceTest, A401OnTheResendFailsWithoutASecondRefresh) {
    SetUpNetwork(/*withAccount=*/true);
    account_->token = std::make_shared<testsupport::FakeInnerToken>("expired");
    auto request = std::make_shared<StoredMapRequest>("get", "/x");
    request->hasToken = true;
    Outcome<ThingPtr> outcome;
    Send<ThingPtr>(request, outcome);
    http_->Respond(0, 401, "");
    // This answers the resend. The request has used its one refresh, so the error goes to the
    // caller and the loop of refreshing and resending ends here.
    http_->Respond(1, 401, "");
    EXPECT_EQ(account_->refreshes, 1);
    EXPECT_EQ(http_->Count(), 2u);
    ASSERT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.error.Code(), 401);
    // The text comes from the client: the answer's body was empty.
    EXPECT_EQ(outcome.error.Message(), "Unauthorized");
}

TEST_F(NetworkServiceTest, A401WithoutAnAccountModuleOrWithoutTokenFailsAtOnce) {
    for (bool withAccount : {false, true}) {
        SetUpNetwork(withAccount);
        auto request = std::make_shared<PlainRequest>("post");
        // A refresh needs an account module and a token request. The first round has just the
        // token request, the second just the module, so neither may refresh.
        request->hasToken = !withAccount;  // with an account module: a request without token
        Outcome<ZeltoVoid> outcome;
        Send<ZeltoVoid>(request, outcome);
        http_->Respond(http_->Count() - 1, 401, "");
        EXPECT_EQ(outcome.failures, 1);
        EXPECT_EQ(outcome.error.Code(), 401);
        EXPECT_EQ(outcome.error.Message(), "Unauthorized");
        // Null in the first round, which has no account module.
        if (account_) {
            EXPECT_EQ(account_->refreshes, 0);
        }
        // Clears the registrations so that SetUpNetwork can run again in the second round.
        ModuleRegister::Service().UnRegister(ServiceIdentifier::Configuration);
        ModuleRegister::Service().UnRegister(ServiceIdentifier::NativePlatformInfo);
        ModuleRegister::Service().UnRegister(ServiceIdentifier::AccountService);
    }
    // One exchange per round and no resend in either.
    EXPECT_EQ(http_->Count(), 2u);
}

TEST_F(NetworkServiceTest, SignedOutTokenRequestSendsBearerAloneAndStillRefreshes) {
    SetUpNetwork(/*withAccount=*/true);
    // No token is set on the account here, which is what being signed out means for the send.
    auto request = std::make_shared<PlainRequest>("post");
    request->hasToken = true;
    Outcome<ZeltoVoid> outcome;
    Send<ZeltoVoid>(request, outcome);
    // The prefix is sent with its trailing space and no token behind it. The 401 that follows
    // still starts a refresh and a resend.
    EXPECT_EQ(http_->At(0).Json()["headers"]["Authorization"], "Bearer ");
    http_->Respond(0, 401, "");
    EXPECT_EQ(account_->refreshes, 1);
    EXPECT_EQ(http_->Count(), 2u);
}

TEST_F(NetworkServiceTest, RefreshFailurePassesTheRefreshErrorUnchanged) {
    SetUpNetwork(/*withAccount=*/true);
    account_->token = std::make_shared<testsupport::FakeInnerToken>("expired");
    ServiceError refreshError(2001, "refresh token expired");
    refreshError.SetTraceID("trace-r");
    // Makes the refresh fail. The error carries a trace id as well, so the test can tell whether
    // it is passed on in full.
    account_->refreshError = refreshError;
    auto request = std::make_shared<PlainRequest>("post");
    request->hasToken = true;
    Outcome<ZeltoVoid> outcome;
    Send<ZeltoVoid>(request, outcome);
    http_->Respond(0, 401, "");
    // No resend after a failed refresh.
    EXPECT_EQ(http_->Count(), 1u);
    ASSERT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.finallies, 1);
    // The caller sees 2001 and not 401: the refresh error takes the place of the "Unauthorized"
    // one, with message and trace id kept.
    EXPECT_EQ(outcome.error.Code(), 2001);
    EXPECT_EQ(outcome.error.Message(), "refresh token expired");
    EXPECT_EQ(outcome.error.TraceID(), "trace-r");
}

// ---- log lines ----------------------------------------------------------

TEST_F(NetworkServiceTest, RequestAndResponseLinesCarryNoSecret) {
    ZeltoInitializer::SetDebugLog(true);
    SetUpNetwork(/*withAccount=*/true);
    account_->token = std::make_shared<testsupport::FakeInnerToken>("tok-SECRET1");
    auto get = std::make_shared<StoredMapRequest>("get", "/account/login_by_code");
    get->hasToken = true;
    // The phone number is expected to stay readable in the request line, while sms_code and
    // password are masked.
    get->parameters->Set("phone", "13800000000");
    get->parameters->Set("sms_code", "SECRET2");
    get->parameters->Set("password", "SECRET3");
    Outcome<ThingPtr> outcome;
    Send<ThingPtr>(get, outcome);
    // The answer holds secrets in two places, the body and the Set-Cookie header, and both end up
    // in the answer line.
    http_->Respond(0, 200, R"({"value":"v","access_token":"SECRET4"})",
                   R"({"Set-Cookie":"sid=SECRET5","Trace-Id":"t"})");

    const auto lines = CoreLinesWith("发起请求: GET -> ");
    ASSERT_EQ(lines.size(), 1u);
    // Masking replaces the values and leaves the keys and their order, so the line still shows
    // which parameters were sent.
    EXPECT_NE(lines[0].find("phone=13800000000&sms_code=***&password=***"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find(" | Headers -> {\"Content-Type\":\"application/json\""),
              std::string::npos)
        << lines[0];
    // The Authorization header is left out of the line altogether, name included, and not just
    // masked.
    EXPECT_EQ(lines[0].find("Authorization"), std::string::npos);
    // Makes sure the answer line was written, since the search below proves nothing about a line
    // that does not exist.
    EXPECT_FALSE(CoreLinesWith("AndroidBridgeCallable - Success - ").empty());
    // Goes through the texts of the whole log and not just the core lines. The marker is shared by
    // the token, the parameters, the body and the cookie, so one search covers them.
    for (const auto& line : Logs().Texts())
        EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
    // Masking touches the log alone; the request itself still succeeds.
    EXPECT_EQ(outcome.successes, 1);
}

}  // namespace
