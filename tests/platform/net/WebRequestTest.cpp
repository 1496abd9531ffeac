/*
 * Runs WebRequest against a loopback HTTP server and against local files, and checks what a caller
 * sees when the exchange is over. The usual path is to build a request, set its headers, body,
 * timeout or cap, and pass it to Run, which sends it, polls until it is done and hands it back.
 * That order matters, because setters throw after sending. Outcomes are success, a protocol error
 * that keeps status and body, a connection error with code 0, or a data processing error without a
 * body. The server records what arrived, so both ends can be compared.
 */
#include "platform/net/WebRequest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/base/Text.h"
#include "tests/support/LoopbackServer.h"

namespace {

using platform::WebRequest;
using platform::WebRequestResult;
using testsupport::LoopbackServer;
using testsupport::ScriptedResponse;
using namespace std::chrono_literals;

// Waits for the worker (real I/O, not a timer); fails after a generous bound.
bool WaitDone(const WebRequest& request, std::chrono::seconds limit = 20s) {
    // The steady clock keeps the bound right even if the system time is changed during the wait.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!request.IsDone()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The framework builds a new fixture for each test, so routes and recorded requests in server_ do
// not carry over from one test to the next. Within a test they add up until ClearRequests.
class WebRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Loopback traffic must never go through a proxy from the environment.
        for (const char* var :
             {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
            ::unsetenv(var);
        }
    }

    // Takes ownership and returns it, so the caller can go on reading the same request. The wait
    // uses EXPECT because ASSERT cannot be used in a function that returns a value; after a
    // timeout the caller therefore still gets a request that is not done.
    std::unique_ptr<WebRequest> Run(std::unique_ptr<WebRequest> request) {
        request->SendWebRequest();
        EXPECT_TRUE(WaitDone(*request));
        return request;
    }

    LoopbackServer server_;
};

TEST_F(WebRequestTest, SuccessCarriesHeadersAndBodyBothWays) {
    // The explicit length 11 (6 + 1 + 4) keeps the NUL in the body; without it the string would
    // end after "binary". The repeated Set-Cookie checks that equal names are not merged.
    server_.Route("GET", "/hello",
                  ScriptedResponse{200,
                                   std::string("binary\0body", 11),
                                   "application/octet-stream",
                                   {{"Set-Cookie", "first=1"}, {"Set-Cookie", "second=2"}},
                                   {}});
    auto request = WebRequest::Get(server_.BaseUrl() + "/hello?a=1&b=x%20y");
    request->SetRequestHeader("X-First", "one");
    request->SetRequestHeader("X-Second", "two");
    // Matches X-First regardless of case and replaces its value in place: the list below keeps the
    // first spelling and the first position, and has three entries, not four.
    request->SetRequestHeader("x-first", "replaced");
    // An empty value is kept as a header of its own and does not remove the name.
    request->SetRequestHeader("X-Empty", "");
    EXPECT_EQ(
        request->RequestHeaders(),
        (platform::HeaderList{{"X-First", "replaced"}, {"X-Second", "two"}, {"X-Empty", ""}}));
    request = Run(std::move(request));

    EXPECT_EQ(request->Result(), WebRequestResult::Success);
    EXPECT_EQ(request->ResponseCode(), 200);
    EXPECT_EQ(request->Error(), "");
    EXPECT_EQ(request->DownloadedBytes(), std::string("binary\0body", 11));
    EXPECT_EQ(request->GetResponseHeader("content-type"), "application/octet-stream");
    // A lookup by name ignores case and gives the first of several equal headers; the full list is
    // needed to see the second cookie.
    EXPECT_EQ(request->GetResponseHeader("SET-COOKIE"), "first=1");
    EXPECT_EQ(request->GetResponseHeader("X-Missing"), "");
    std::vector<std::string> cookies;
    for (const auto& [name, value] : request->ResponseHeaders()) {
        // The status line must not turn up as a header.
        EXPECT_FALSE(platform::StartsWith(name, "HTTP/")) << name;
        if (name == "Set-Cookie") {
            cookies.push_back(value);
        }
    }
    EXPECT_EQ(cookies, (std::vector<std::string>{"first=1", "second=2"}));

    const auto seen = server_.RequestsTo("/hello");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    // The query arrives as written: %20 is neither decoded nor escaped a second time.
    EXPECT_EQ(seen[0].query, "a=1&b=x%20y");
    EXPECT_EQ(seen[0].Header("X-First"), "replaced");
    EXPECT_EQ(seen[0].Header("X-Second"), "two");
    EXPECT_EQ(seen[0].Header("Expect"), "");
}

// Covers bodies with and without a content type, and methods without a body. A POST with an empty
// body still goes through SetUploadBody, while DELETE and OPTIONS skip it, and all must reach the
// server with the right method. The PUT body holds a NUL and 0xff to show that the length is not
// taken from a C string.
TEST_F(WebRequestTest, MethodsSendTheirBodies) {
    struct Case {
        const char* method;
        bool hasBody;
        std::string body;
        const char* contentType;
    };
    const Case cases[] = {
        {"POST", true, "{\"a\":1}", "application/json"},
        {"POST", true, "", ""},
        {"PUT", true, std::string("\0\x01\xff", 3), "application/octet-stream"},
        {"PATCH", true, "patch", "text/plain"},
        {"DELETE", false, "", ""},
        {"OPTIONS", false, "", ""},
    };
    for (const auto& c : cases) {
        // Needed for the size check below, which counts the requests of every path since the last
        // clearing.
        server_.ClearRequests();
        server_.Route(c.method, "/m", ScriptedResponse{204, "", "text/plain", {}, {}});
        auto request = std::make_unique<WebRequest>(server_.BaseUrl() + "/m", c.method);
        if (c.hasBody) {
            request->SetUploadBody(c.body, c.contentType);
        }
        request = Run(std::move(request));
        EXPECT_EQ(request->Result(), WebRequestResult::Success) << c.method << request->Error();
        EXPECT_EQ(request->ResponseCode(), 204);
        const auto seen = server_.Requests();
        ASSERT_EQ(seen.size(), 1u) << c.method;
        EXPECT_EQ(seen[0].method, c.method);
        EXPECT_EQ(seen[0].body, c.body) << c.method;
        // Without a content type none is invented.
        EXPECT_EQ(seen[0].Header("Content-Type"), c.contentType) << c.method;
    }
}

TEST_F(WebRequestTest, PostFactorySetsBodyAndType) {
    // The handler builds its reply from the received body, so "got payload" proves the upload and
    // the download in one exchange.
    server_.Route("POST", "/p", [](const testsupport::RecordedRequest& r) {
        return ScriptedResponse{201, "got " + r.body, "text/plain", {}, {}};
    });
    auto request = Run(WebRequest::Post(server_.BaseUrl() + "/p", "payload", "text/plain"));
    EXPECT_EQ(request->Result(), WebRequestResult::Success);
    EXPECT_EQ(request->ResponseCode(), 201);
    EXPECT_EQ(request->DownloadedBytes(), "got payload");
    // at(0) throws if nothing was recorded, which fails the test instead of reading past the end.
    EXPECT_EQ(server_.Requests().at(0).Header("content-type"), "text/plain");
}

// A complete reply with a status such as 302, 404 or 503 is a ProtocolError, but code and body
// stay readable, and the error text is the status line.
TEST_F(WebRequestTest, NonSuccessStatusIsProtocolErrorWithCodeAndBody) {
    server_.Route("GET", "/redirect",
                  ScriptedResponse{302, "", "text/plain", {{"Location", "/target"}}, {}});
    server_.Route("GET", "/target", ScriptedResponse{200, "followed", "text/plain", {}, {}});
    // Replies are given in order and the last one repeats: three requests to /flaky get 503, 500
    // and 500 again. The cases below depend on running in this order.
    server_.RouteSequence("GET", "/flaky",
                          {ScriptedResponse{503, "busy", "text/plain", {}, {}},
                           ScriptedResponse{500, "broken", "text/plain", {}, {}}});
    struct Case {
        const char* path;
        long code;
        const char* body;
        const char* error;
    };
    const Case cases[] = {
        {"/nowhere", 404, "no route", "HTTP/1.1 404 Not Found"},
        {"/redirect", 302, "", "HTTP/1.1 302 Found"},
        {"/flaky", 503, "busy", "HTTP/1.1 503 Service Unavailable"},
        {"/flaky", 500, "broken", "HTTP/1.1 500 Internal Server Error"},
        {"/flaky", 500, "broken", "HTTP/1.1 500 Internal Server Error"},
    };
    for (const auto& c : cases) {
        auto request = Run(WebRequest::Get(server_.BaseUrl() + c.path));
        EXPECT_EQ(request->Result(), WebRequestResult::ProtocolError) << c.path;
        EXPECT_EQ(request->ResponseCode(), c.code) << c.path;
        EXPECT_EQ(request->DownloadedBytes(), c.body) << c.path;
        EXPECT_EQ(request->Error(), c.error) << c.path;
    }
    EXPECT_TRUE(server_.RequestsTo("/target").empty());  // redirects are not followed
}

TEST_F(WebRequestTest, NoResponseIsConnectionErrorWithCodeZero) {
    // The delay of 30 s lies above both the request's timeout of 1 s and the 20 s limit of
    // WaitDone, so only the timeout can end this request in time.
    server_.Route("GET", "/slow", ScriptedResponse{200, "late", "text/plain", {}, 30s});
    auto slow = WebRequest::Get(server_.BaseUrl() + "/slow");
    slow->SetTimeoutSeconds(1);
    EXPECT_EQ(slow->TimeoutSeconds(), 1);
    slow = Run(std::move(slow));
    EXPECT_EQ(slow->Result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(slow->Error(), "Timeout was reached");
    EXPECT_EQ(slow->ResponseCode(), 0);
    // Code and body are both empty because the reply had not begun when the time ran out.
    EXPECT_EQ(slow->DownloadedBytes(), "");

    // Nothing listens on this port, so the connection is refused; this is the same result as the
    // timeout, told apart by the error text only.
    auto refused = Run(
        WebRequest::Get("http://127.0.0.1:" + std::to_string(LoopbackServer::UnusedPort()) + "/x"));
    EXPECT_EQ(refused->Result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(refused->Error(), "Couldn't connect to server");
    EXPECT_EQ(refused->ResponseCode(), 0);
}

// The cap is inclusive: with a body of 5000 bytes, a cap of 4999 fails and a cap of 5000 succeeds.
TEST_F(WebRequestTest, ResponseCapEndsAsDataProcessingError) {
    const std::string big(5000, 'x');
    server_.Route("GET", "/sized", ScriptedResponse{200, big, "text/plain", {}, {}});
    // A chunked reply does not announce its length, so the cap has to be applied to the bytes as
    // they come in. The sized route covers a reply whose length is known beforehand.
    server_.Route("GET", "/chunked", ScriptedResponse{200, big, "text/plain", {}, {}, true});
    for (const char* path : {"/sized", "/chunked"}) {
        for (const std::size_t cap : {std::size_t{4999}, std::size_t{5000}}) {
            auto request = WebRequest::Get(server_.BaseUrl() + path);
            request->SetMaxResponseBytes(cap);
            request = Run(std::move(request));
            if (cap < big.size()) {
                EXPECT_EQ(request->Result(), WebRequestResult::DataProcessingError) << path;
                EXPECT_EQ(request->Error(), "Response too large") << path;
                // What had arrived before the cap was passed is dropped, so a caller cannot take a
                // cut body for a whole one.
                EXPECT_EQ(request->DownloadedBytes(), "") << path;
            } else {
                EXPECT_EQ(request->Result(), WebRequestResult::Success) << path;
                EXPECT_EQ(request->DownloadedBytes(), big) << path;
            }
        }
    }
}

TEST_F(WebRequestTest, AbortEndsARunningExchange) {
    // The reply is held back for 60 s, so the request is surely still running at the checks after
    // sending.
    server_.Route("GET", "/hang", ScriptedResponse{200, "late", "text/plain", {}, 60s});
    auto request = WebRequest::Get(server_.BaseUrl() + "/hang");
    request->SendWebRequest();
    EXPECT_FALSE(request->IsDone());
    EXPECT_EQ(request->Result(), WebRequestResult::InProgress);
    // Reading the body of a running request is allowed and gives an empty string.
    EXPECT_EQ(request->DownloadedBytes(), "");
    request->Abort();
    // Abort only asks the worker to stop; the result may be read once IsDone is true.
    ASSERT_TRUE(WaitDone(*request));
    EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(request->Error(), "Request aborted");

    // Destroying a running request aborts and joins it.
    auto running = WebRequest::Get(server_.BaseUrl() + "/hang");
    running->SendWebRequest();
    // There is no check after this: a destructor that waited for the reply would hold the test for
    // up to a minute.
    running.reset();
}

TEST_F(WebRequestTest, LocalFilesAreReadOnTheWorker) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    const auto dir =
        std::filesystem::temp_directory_path() / ("webrequest-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "asset bundle.bin";
    const std::string bytes("asset\0data\xff", 11);
    // The temporary stream is closed at the end of this statement, so the bytes are on file before
    // the first request reads them.
    std::ofstream(file, std::ios::binary) << bytes;

    const std::string path = file.string();
    const std::string escaped = dir.string() + "/asset%20bundle.bin";
    // The same file as a plain path, as a file URL with a raw space, with the space escaped, and
    // with an upper-case scheme and the host localhost. Each must report code 200 as if a server
    // had answered.
    for (const std::string& url :
         {path, "file://" + path, "file://" + escaped, "FILE://localhost" + escaped}) {
        auto request = Run(WebRequest::Get(url));
        EXPECT_EQ(request->Result(), WebRequestResult::Success) << url;
        EXPECT_EQ(request->ResponseCode(), 200) << url;
        EXPECT_EQ(request->DownloadedBytes(), bytes) << url;
    }

    const std::string missing = (dir / "missing.bin").string();
    // The message names the path taken from the URL. For a foreign host no local path applies, so
    // the whole URL is shown, even though the file exists here. A folder fails like a missing
    // file.
    const std::pair<std::string, std::string> failures[] = {
        {missing, "Cannot read file: " + missing},
        {"file://" + missing, "Cannot read file: " + missing},
        {dir.string(), "Cannot read file: " + dir.string()},
        {"file://otherhost" + path, "Cannot read file: file://otherhost" + path},
    };
    for (const auto& [url, error] : failures) {
        auto request = Run(WebRequest::Get(url));
        EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError) << url;
        EXPECT_EQ(request->Error(), error);
        EXPECT_EQ(request->ResponseCode(), 0);
    }

    auto capped = WebRequest::Get(path);
    // One byte below the file's 11, so the response cap is shown to hold for local reads too.
    capped->SetMaxResponseBytes(bytes.size() - 1);
    capped = Run(std::move(capped));
    EXPECT_EQ(capped->Result(), WebRequestResult::DataProcessingError);
    EXPECT_EQ(capped->DownloadedBytes(), "");
    std::filesystem::remove_all(dir);
}

// Besides foreign schemes, this covers a relative path, a host and port without a scheme, and an
// empty URL: none is completed to http or read as a file.
TEST_F(WebRequestTest, OtherSchemesAreUnsupported) {
    for (const std::string& url :
         {"ftp://127.0.0.1:" + std::to_string(server_.Port()) + "/x",
          std::string("gopher://127.0.0.1/"), std::string("relative/path.txt"),
          "127.0.0.1:" + std::to_string(server_.Port()) + "/x", std::string()}) {
        auto request = Run(WebRequest::Get(url));
        EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError) << url;
        EXPECT_EQ(request->Error(), "Unsupported protocol") << url;
        EXPECT_EQ(request->ResponseCode(), 0);
    }
    // Two of the URLs name this server's own port, so an empty record shows that they were refused
    // before any HTTP request was made.
    EXPECT_TRUE(server_.Requests().empty());
}

// A line break in a value would start a new header on the wire, so setting it throws at once. The
// same holds for NUL in a value and for an empty name or one with a colon or a space. The request
// is never sent.
TEST_F(WebRequestTest, HeaderInjectionIsRejected) {
    WebRequest request(server_.BaseUrl() + "/", "GET");
    EXPECT_THROW(request.SetRequestHeader("X-A", "v\r\nInjected: 1"), std::invalid_argument);
    EXPECT_THROW(request.SetRequestHeader("X-A", "v\nx"), std::invalid_argument);
    // The length 3 is needed to get the NUL into the string; a plain literal would arrive as "v".
    EXPECT_THROW(request.SetRequestHeader("X-A", std::string("v\0x", 3)), std::invalid_argument);
    EXPECT_THROW(request.SetRequestHeader("X-A: b", "v"), std::invalid_argument);
    EXPECT_THROW(request.SetRequestHeader("", "v"), std::invalid_argument);
    EXPECT_THROW(request.SetRequestHeader("Bad Name", "v"), std::invalid_argument);
    // A refused header leaves no trace in the list. Spaces and tabs inside a value are accepted,
    // as the next line shows.
    EXPECT_TRUE(request.RequestHeaders().empty());
    EXPECT_NO_THROW(request.SetRequestHeader("Authorization", "token with spaces\tand tab"));
}

// The request has already finished here, so the freeze outlasts the exchange: an object serves for
// one send.
TEST_F(WebRequestTest, ConfigurationIsFrozenOnceSent) {
    server_.Route("GET", "/once", ScriptedResponse{200, "ok", "text/plain", {}, {}});
    auto request = Run(WebRequest::Get(server_.BaseUrl() + "/once"));
    EXPECT_THROW(request->SendWebRequest(), std::logic_error);
    EXPECT_THROW(request->SetRequestHeader("X-Late", "1"), std::logic_error);
    EXPECT_THROW(request->SetUploadBody("late"), std::logic_error);
    EXPECT_THROW(request->SetTimeoutSeconds(3), std::logic_error);
    // The refused second send caused no traffic.
    EXPECT_EQ(server_.Requests().size(), 1u);
    EXPECT_STREQ(platform::ToString(request->Result()), "Success");
}

}  // namespace
