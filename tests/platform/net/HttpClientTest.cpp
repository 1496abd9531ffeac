/*
 * Runs the HTTP client against a scripted server on the loopback interface and checks what each
 * request's completion receives. A test sets up routes, sends, and waits in a thread-safe recorder
 * that the client's network thread fills; the server's own record then shows what really went over
 * the wire. Any HTTP status counts as a response, while failures carry an error kind, status 0 and
 * an empty body. Beyond single exchanges, the tests cover time limits, cancellation, size caps,
 * concurrent senders and destroying the client with requests open, where the rule is one
 * completion per request.
 */
#include "platform/net/HttpClient.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/net/detail/CurlExchange.h"
#include "tests/support/LoopbackServer.h"

namespace {

using platform::HttpCancellation;
using platform::HttpClient;
using platform::HttpError;
using platform::HttpRequest;
using platform::HttpResponse;
using testsupport::LoopbackServer;
using testsupport::RecordedRequest;
using testsupport::ScriptedResponse;
using namespace std::chrono_literals;

// Completions by request key, with the thread each ran on. Waits are bounded
// and wait for sockets, not timers.
class Completions {
public:
    // The returned callback holds a plain pointer to this object, so the recorder must outlive
    // every request it was handed to. The key is captured by value, since callers pass
    // temporaries.
    HttpClient::Completion For(std::string key) {
        return [this, key](HttpResponse r) {
            std::lock_guard lock(mutex_);
            calls_[key].push_back(std::move(r));
            threads_[key] = std::this_thread::get_id();
            cv_.notify_all();
        };
    }
    // Counts answers over all keys and returns false at the limit. It does not show that each key
    // was answered once; callers check that per key.
    bool WaitFor(std::size_t count, std::chrono::seconds limit = 20s) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, limit, [&] { return Total() >= count; });
    }
    // The single answer of `key` (fails the test when there are others).
    HttpResponse One(const std::string& key, std::chrono::seconds limit = 20s) {
        std::unique_lock lock(mutex_);
        // Looking up a key creates an empty list for it, which adds nothing to Total().
        EXPECT_TRUE(cv_.wait_for(lock, limit, [&] { return !calls_[key].empty(); })) << key;
        const auto& list = calls_[key];
        EXPECT_EQ(list.size(), 1u) << key;
        // After a time-out the list is empty, and a default response lets the test go on to its
        // other checks.
        return list.empty() ? HttpResponse{} : list.front();
    }
    std::size_t CountOf(const std::string& key) {
        std::lock_guard lock(mutex_);
        return calls_[key].size();
    }
    // Takes no lock: the caller must hold mutex_. WaitFor runs this in its wait predicate with the
    // lock held, and std::mutex must not be locked twice by one thread. Elsewhere use
    // TotalLocked().
    std::size_t Total() const {
        std::size_t n = 0;
        for (const auto& [k, list] : calls_) n += list.size();
        return n;
    }
    std::size_t TotalLocked() {
        std::lock_guard lock(mutex_);
        return Total();
    }
    // A key without an answer gives the default id, which equals no running thread.
    std::thread::id ThreadOf(const std::string& key) {
        std::lock_guard lock(mutex_);
        return threads_[key];
    }

private:
    // Guards both maps, which the network thread writes and the test thread reads.
    std::mutex mutex_;
    std::condition_variable cv_;
    std::map<std::string, std::vector<HttpResponse>> calls_;
    std::map<std::string, std::thread::id> threads_;
};

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Loopback traffic must never go through a proxy from the environment.
        for (const char* var :
             {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
            ::unsetenv(var);
        }
    }

    // Sends and returns the single answer.
    HttpResponse Exchange(HttpRequest request, HttpCancellation cancel = {}) {
        // A fresh key for each call, because done_ keeps all earlier answers and One() expects
        // exactly one per key.
        const std::string key = "exchange" + std::to_string(++sent_);
        client_.SendAsync(std::move(request), done_.For(key), std::move(cancel));
        return done_.One(key);
    }
    HttpRequest Get(const std::string& path) { return HttpRequest{"GET", Url(path), {}, {}, {}}; }
    std::string Url(const std::string& path) const { return server_.BaseUrl() + path; }
    // Polls until the server has recorded a request to `path`, so a test can act while that
    // request is known to be in flight. Returns false after 20 s.
    bool WaitForServer(const std::string& path) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (server_.RequestsTo(path).empty()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // The order matters: members are destroyed in reverse, so client_ goes first and the
    // completions it still runs find done_ and server_ alive.
    LoopbackServer server_;
    Completions done_;
    HttpClient client_;
    int sent_ = 0;
};

TEST_F(HttpClientTest, ResponseCarriesStatusReasonHeadersInOrderAndBody) {
    server_.Route("POST", "/hello", [](const RecordedRequest& r) {
        return ScriptedResponse{
            200,
            std::string("got\0", 4) + r.body,
            "application/octet-stream",
            {{"Set-Cookie", "first=1"}, {"Trace-Id", "t-1"}, {"Set-Cookie", "second=2"}},
            {}};
    });
    client_.SetDefaultHeader("mainland", "false");
    client_.SetDefaultHeader("device_category", "linux");
    client_.SetDefaultHeader("MAINLAND", "true");  // replaces in place
    // Header names match without regard to case. The entry keeps its place and its first spelling
    // and takes only the new value.
    EXPECT_EQ(client_.DefaultHeaders(),
              (platform::HeaderList{{"mainland", "true"}, {"device_category", "linux"}}));

    HttpRequest request{"POST",
                        Url("/hello?a=1"),
                        {{"Device_Category", "own"}, {"Content-Type", "text/plain"}},
                        "payload",
                        {}};
    const HttpResponse r = Exchange(std::move(request));

    ASSERT_TRUE(r.HasResponse()) << r.errorMessage;
    EXPECT_EQ(r.error, HttpError::None);
    EXPECT_EQ(r.statusCode, 200);
    EXPECT_EQ(r.reasonPhrase, "OK");
    EXPECT_EQ(r.body, std::string("got\0payload", 11));
    // Picks out the scripted headers, as the server adds others of its own.
    std::vector<std::pair<std::string, std::string>> picked;
    for (const auto& [name, value] : r.headers) {
        if (name == "Set-Cookie" || name == "Trace-Id") {
            picked.emplace_back(name, value);
        }
    }
    // The server writes its headers sorted by name; same names in their order.
    EXPECT_EQ(picked,
              (platform::HeaderList{
                  {"Set-Cookie", "first=1"}, {"Set-Cookie", "second=2"}, {"Trace-Id", "t-1"}}));
    EXPECT_EQ(r.Header("trace-id"), "t-1");
    EXPECT_EQ(r.Header("content-type"), "application/octet-stream");
    EXPECT_EQ(r.Header("X-Missing"), std::nullopt);

    const auto seen = server_.RequestsTo("/hello");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].query, "a=1");
    EXPECT_EQ(seen[0].body, "payload");
    EXPECT_EQ(seen[0].Header("mainland"), "true");
    EXPECT_EQ(seen[0].Header("device_category"), "own");  // the request's value wins
    EXPECT_EQ(seen[0].Header("Content-Type"), "text/plain");
    // libcurl can add "Expect: 100-continue" to a request with a body; none may reach the server.
    EXPECT_EQ(seen[0].Header("Expect"), "");

    EXPECT_TRUE(client_.RemoveDefaultHeader("Mainland"));
    EXPECT_FALSE(client_.RemoveDefaultHeader("Mainland"));
    // A line break in a value would start a header of its own. A bad default header throws at
    // once, while a bad header in a single request is reported through its completion as
    // InvalidRequest.
    EXPECT_THROW(client_.SetDefaultHeader("X-A", "v\r\nInjected: 1"), std::invalid_argument);
    EXPECT_THROW(client_.SetDefaultHeader("Bad Name", "v"), std::invalid_argument);
}

TEST_F(HttpClientTest, EveryStatusIsAResponseAndRedirectsAreNotFollowed) {
    server_.Route("GET", "/missing", ScriptedResponse{404, "not here", "text/plain", {}, {}});
    server_.Route("GET", "/broken",
                  ScriptedResponse{500, "<html>oops</html>", "text/html", {}, {}});
    server_.Route("GET", "/created", ScriptedResponse{201, "", "text/plain", {}, {}});
    server_.Route("GET", "/redirect",
                  ScriptedResponse{302, "moved", "text/plain", {{"Location", "/target"}}, {}});
    // The target is routed so that a followed redirect would succeed and be recorded. The empty
    // record at the end then proves that nothing was followed.
    server_.Route("GET", "/target", ScriptedResponse{200, "followed", "text/plain", {}, {}});
    struct Case {
        const char* path;
        long status;
        const char* reason;
        const char* body;
    };
    const Case cases[] = {
        {"/missing", 404, "Not Found", "not here"},
        {"/broken", 500, "Internal Server Error", "<html>oops</html>"},
        {"/created", 201, "Created", ""},
        {"/redirect", 302, "Found", "moved"},
    };
    for (const auto& c : cases) {
        const HttpResponse r = Exchange(Get(c.path));
        EXPECT_EQ(r.error, HttpError::None) << c.path << " " << r.errorMessage;
        EXPECT_EQ(r.statusCode, c.status) << c.path;
        EXPECT_EQ(r.reasonPhrase, c.reason) << c.path;
        EXPECT_EQ(r.body, c.body) << c.path;
    }
    const HttpResponse redirect = Exchange(Get("/redirect"));
    EXPECT_EQ(redirect.Header("Location"), "/target");
    EXPECT_TRUE(server_.RequestsTo("/target").empty());
}

TEST_F(HttpClientTest, NoResponseOutcomesCarryTheirKindAndNoStatus) {
    // The route exists so that a request slipping through would be recorded and fail the last
    // check, rather than vanish.
    server_.Route("GET", "/x", ScriptedResponse{200, "x", "text/plain", {}, {}});
    const std::string port = std::to_string(server_.Port());
    // A port with no listener, so the connection is refused instead of timing out.
    const std::string unused = std::to_string(LoopbackServer::UnusedPort());
    struct Case {
        HttpRequest request;
        HttpError error;
    };
    const Case cases[] = {
        {{"GET", "http://127.0.0.1:" + unused + "/x", {}, {}, {}}, HttpError::ConnectFailed},
        // A TLS handshake against a plain HTTP server.
        {{"GET", "https://127.0.0.1:" + port + "/x", {}, {}, {}}, HttpError::Tls},
        {{"GET", "ftp://127.0.0.1:" + port + "/x", {}, {}, {}}, HttpError::UnsupportedScheme},
        {{"GET", "file:///etc/hostname", {}, {}, {}}, HttpError::UnsupportedScheme},
        {{"GET", "127.0.0.1:" + port + "/x", {}, {}, {}}, HttpError::UnsupportedScheme},
        {{"GET", Url("/x"), {{"X-A", "v\r\nInjected: 1"}}, {}, {}}, HttpError::InvalidRequest},
        {{"GET", Url("/x"), {{"Bad Name", "v"}}, {}, {}}, HttpError::InvalidRequest},
        {{"GET /x HTTP/1.1\r\nX:", Url("/x"), {}, {}, {}}, HttpError::InvalidRequest},
        {{"", Url("/x"), {}, {}, {}}, HttpError::InvalidRequest},
        {{"GET", Url("/x\r\nInjected: 1"), {}, {}, {}}, HttpError::InvalidRequest},
    };
    for (const auto& c : cases) {
        // The request is copied, which leaves the table entry intact for the messages below.
        const HttpResponse r = Exchange(c.request);
        EXPECT_EQ(r.error, c.error) << c.request.url << " " << r.errorMessage;
        EXPECT_FALSE(r.HasResponse());
        EXPECT_FALSE(r.errorMessage.empty());
        EXPECT_EQ(r.statusCode, 0);
        EXPECT_TRUE(r.headers.empty());
        EXPECT_EQ(r.body, "");
    }
    // No request got through.
    EXPECT_TRUE(server_.RequestsTo("/x").empty());
}

// Cases that the ThreadSanitizer run picks up (suite names ending in "Threads").
class HttpClientThreads : public HttpClientTest {};

TEST_F(HttpClientTest, TheShorterOfClientAndRequestTimeOutApplies) {
    // The server answers after 5 s; each case must end long before that.
    server_.Route("GET", "/slow", ScriptedResponse{200, "late", "text/plain", {}, 5s});
    EXPECT_EQ(client_.Timeout(), 15000ms);
    struct Case {
        std::chrono::milliseconds client;
        std::chrono::milliseconds request;
    };
    // Zero means no limit from that side. {200, 0} and {200, 20000} end by the client's 200 ms;
    // {15000, 200} and {0, 200} by the request's. A longer or absent limit never relaxes the
    // other.
    const Case cases[] = {{200ms, 0ms}, {200ms, 20000ms}, {15000ms, 200ms}, {0ms, 200ms}};
    for (const auto& c : cases) {
        client_.SetTimeout(c.client);
        HttpRequest request = Get("/slow");
        request.timeout = c.request;
        const HttpResponse r = Exchange(std::move(request));
        EXPECT_EQ(r.error, HttpError::TimedOut) << c.client.count() << "/" << c.request.count();
        EXPECT_EQ(r.statusCode, 0);
        EXPECT_EQ(r.body, "");
    }
}

TEST_F(HttpClientThreads, CancellationEndsTheRequestOnceWhenItIsCancelled) {
    server_.Route("GET", "/hang", ScriptedResponse{200, "late", "text/plain", {}, 60s});
    server_.Route("GET", "/quick", ScriptedResponse{200, "quick", "text/plain", {}, {}});

    // In flight.
    HttpCancellation running;
    client_.SendAsync(Get("/hang"), done_.For("running"), running);
    // Without this wait the cancellation could come before the request is on the wire, which is
    // the next case and not this one.
    ASSERT_TRUE(WaitForServer("/hang"));
    EXPECT_EQ(done_.CountOf("running"), 0u);
    // Cancels through a copy on another thread: copies of a cancellation share one state. The
    // lambda is mutable because its captured copy would otherwise be const.
    std::thread([running]() mutable { running.Cancel(); }).join();
    const HttpResponse r = done_.One("running");
    EXPECT_EQ(r.error, HttpError::Cancelled);
    EXPECT_EQ(r.errorMessage, "Request cancelled");

    // Before it is sent: nothing reaches the server.
    HttpCancellation early;
    early.Cancel();
    EXPECT_EQ(Exchange(Get("/quick"), early).error, HttpError::Cancelled);
    // The request was already cancelled when sent, so it got its answer without any traffic.
    EXPECT_TRUE(server_.RequestsTo("/quick").empty());

    // After the completion: changes nothing.
    HttpCancellation late;
    const HttpResponse ok = Exchange(Get("/quick"), late);
    late.Cancel();
    EXPECT_EQ(ok.statusCode, 200);
    // One answer each for the running, early and late request. The late Cancel() added no second
    // one.
    EXPECT_EQ(done_.TotalLocked(), 3u);
    // Read right after the last answer was recorded, so a request has to leave this count before
    // its completion runs.
    EXPECT_EQ(client_.InFlight(), 0u);
}

TEST_F(HttpClientTest, ResponseCapEndsAsResponseTooLarge) {
    const std::string big(5000, 'x');
    server_.Route("GET", "/sized", ScriptedResponse{200, big, "text/plain", {}, {}});
    // A chunked response announces no length, so the cap has to count bytes as they arrive, while
    // a sized one gives its length up front.
    server_.Route("GET", "/chunked", ScriptedResponse{200, big, "text/plain", {}, {}, true});
    EXPECT_EQ(client_.MaxResponseBytes(), HttpClient::kDefaultMaxResponseBytes);
    for (const char* path : {"/sized", "/chunked"}) {
        // Both sides of the limit for a 5000-byte body: 4999 refuses it and 5000, an exact fit,
        // lets it through.
        for (const std::size_t cap : {std::size_t{4999}, std::size_t{5000}}) {
            client_.SetMaxResponseBytes(cap);
            const HttpResponse r = Exchange(Get(path));
            if (cap < big.size()) {
                EXPECT_EQ(r.error, HttpError::ResponseTooLarge) << path;
                // The status and the part of the body already received are dropped, so a cut
                // response cannot pass for a whole one.
                EXPECT_EQ(r.statusCode, 0) << path;
                EXPECT_EQ(r.body, "") << path;
            } else {
                EXPECT_EQ(r.error, HttpError::None) << path;
                EXPECT_EQ(r.body, big) << path;
            }
        }
    }
}

TEST_F(HttpClientThreads, ManyConcurrentRequestsAreEachAnsweredOnceOffTheCallersThread) {
    server_.Route("GET", "/echo", [](const RecordedRequest& r) {
        // The query comes back as the body, which ties each answer to its request. The 20 ms delay
        // makes the requests overlap.
        return ScriptedResponse{200, r.query, "text/plain", {}, 20ms};
    });
    constexpr int kCount = 64;
    // Sent from several threads at once.
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t) {
        senders.emplace_back([this, t] {
            // Thread t sends t, t + 4, t + 8 and so on: 16 requests each, which together cover 0
            // to 63 once.
            for (int i = t; i < kCount; i += 4) {
                client_.SendAsync(Get("/echo?n=" + std::to_string(i)),
                                  done_.For(std::to_string(i)));
            }
        });
    }
    // Joining only means that everything was sent; the answers are awaited separately.
    for (auto& s : senders) s.join();
    ASSERT_TRUE(done_.WaitFor(kCount));
    std::set<std::thread::id> threads;
    for (int i = 0; i < kCount; ++i) {
        const std::string key = std::to_string(i);
        ASSERT_EQ(done_.CountOf(key), 1u) << key;
        EXPECT_EQ(done_.One(key).body, "n=" + key);
        threads.insert(done_.ThreadOf(key));
    }
    EXPECT_EQ(threads.size(), 1u);  // the client's network thread
    EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
    EXPECT_EQ(server_.RequestsTo("/echo").size(), std::size_t{kCount});
    EXPECT_EQ(client_.InFlight(), 0u);
}

// The scheme could be refused inside SendAsync, but the completion still runs on the network
// thread. Callers can therefore hold a lock while sending without being called back on their own
// stack.
TEST_F(HttpClientThreads, RejectedRequestsAlsoCompleteOnTheNetworkThread) {
    client_.SendAsync(HttpRequest{"GET", "ftp://127.0.0.1/x", {}, {}, {}}, done_.For("rejected"));
    EXPECT_EQ(done_.One("rejected").error, HttpError::UnsupportedScheme);
    EXPECT_NE(done_.ThreadOf("rejected"), std::this_thread::get_id());
}

TEST_F(HttpClientThreads, CompletionsMaySendAgainAndMayThrow) {
    server_.Route("GET", "/first", ScriptedResponse{408, "timeout", "text/plain", {}, {}});
    server_.Route("GET", "/again", ScriptedResponse{200, "again", "text/plain", {}, {}});
    client_.SendAsync(Get("/first"), [this](HttpResponse r) {
        EXPECT_EQ(r.statusCode, 408);
        // Sent from the network thread itself, so SendAsync must not wait for that thread. The
        // exception below must not end it either, or this second request would never be answered.
        client_.SendAsync(Get("/again"), done_.For("again"));
        throw std::runtime_error("dropped on the network thread");
    });
    EXPECT_EQ(done_.One("again").body, "again");
}

TEST(HttpClientLifetimeThreads, DestroyingTheClientAnswersWhatIsInFlightOnce) {
    // The server and the recorder are declared before the client because completions still use
    // both during its destruction.
    LoopbackServer server;
    server.Route("GET", "/hang", ScriptedResponse{200, "late", "text/plain", {}, 60s});
    Completions done;
    auto client = std::make_unique<HttpClient>();
    // unique_ptr::reset() clears the pointer before it runs the destructor, so client.get() would
    // be null inside the completion.
    HttpClient* raw = client.get();  // still usable while its destructor runs
    client->SendAsync(HttpRequest{"GET", server.BaseUrl() + "/hang", {}, {}, {}}, done.For("a"));
    // A completion that sends again while the client shuts down is answered too.
    client->SendAsync(HttpRequest{"GET", server.BaseUrl() + "/hang", {}, {}, {}}, [&](HttpResponse
                                                                                          r) {
        done.For("b")(std::move(r));
        raw->SendAsync(HttpRequest{"GET", server.BaseUrl() + "/hang", {}, {}, {}}, done.For("c"));
    });
    client.reset();
    // "c" is sent by the completion of "b" during the shutdown, which makes three answers from two
    // initial requests.
    ASSERT_TRUE(done.WaitFor(3));
    for (const char* key : {"a", "b", "c"}) {
        const HttpResponse r = done.One(key);
        EXPECT_EQ(r.error, HttpError::Cancelled) << key;
        // The message tells a shutdown from a caller's Cancel(), which has the same error kind but
        // says "Request cancelled".
        EXPECT_EQ(r.errorMessage, "HTTP client shut down") << key;
    }
}

TEST(HttpClientLifetimeThreads, AClientMayBeDestroyedFromItsOwnCompletion) {
    LoopbackServer server;
    server.Route("GET", "/x", ScriptedResponse{200, "x", "text/plain", {}, {}});
    Completions done;
    auto* client = new HttpClient();
    client->SendAsync(HttpRequest{"GET", server.BaseUrl() + "/x", {}, {}, {}}, [&](HttpResponse r) {
        // This runs on the client's own network thread, which cannot join itself, so the
        // destructor has to cope with that. The closure must also outlive the client, as the next
        // line still reads its captures. Recording last keeps the test from ending before the
        // deletion is done.
        delete client;
        done.For("x")(std::move(r));
    });
    EXPECT_EQ(done.One("x").statusCode, 200);
}

// Pins the numbers as well as the names, so inserting or reordering an enumerator fails here.
TEST(HttpErrorValues, AreStableAndNamed) {
    struct Case {
        HttpError error;
        int value;
        const char* name;
    };
    constexpr Case kCases[] = {
        {HttpError::None, 0, "None"},
        {HttpError::InvalidRequest, 1, "InvalidRequest"},
        {HttpError::UnsupportedScheme, 2, "UnsupportedScheme"},
        {HttpError::ConnectFailed, 3, "ConnectFailed"},
        {HttpError::Dns, 4, "Dns"},
        {HttpError::Tls, 5, "Tls"},
        {HttpError::TimedOut, 6, "TimedOut"},
        {HttpError::ResponseTooLarge, 7, "ResponseTooLarge"},
        {HttpError::Cancelled, 8, "Cancelled"},
        {HttpError::ConnectionLost, 9, "ConnectionLost"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(static_cast<int>(c.error), c.value);
        EXPECT_STREQ(platform::ToString(c.error), c.name);
    }
    // libcurl results that the loopback tests cannot produce.
    EXPECT_EQ(platform::detail::ErrorOfCurlResult(CURLE_COULDNT_RESOLVE_HOST), HttpError::Dns);
    EXPECT_EQ(platform::detail::ErrorOfCurlResult(CURLE_PEER_FAILED_VERIFICATION), HttpError::Tls);
    EXPECT_EQ(platform::detail::ErrorOfCurlResult(CURLE_RECV_ERROR), HttpError::ConnectionLost);
    // A connection that breaks while reading and one closed without any reply both count as lost.
    EXPECT_EQ(platform::detail::ErrorOfCurlResult(CURLE_GOT_NOTHING), HttpError::ConnectionLost);
}

}  // namespace
