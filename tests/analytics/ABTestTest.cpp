// The A/B-test client: the signature, the request at the seam, the cache on
// the manual clock, the answers, the experiment reads, the runner.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <optional>
#include <string>
#include <vector>

#include "analytics/ZeltoDBAgent.h"
#include "analytics/ZeltoDBSDK.h"
#include "analytics/abtest/ZeltoABTest.h"
#include "platform/net/WebRequest.h"
#include "tests/analytics/AnalyticsFixture.h"
#include "tests/support/LoopbackServer.h"

namespace {

using namespace Quorvel::Analytics;
using platform::OrderedJson;
using testsupport::ScriptedResponse;

constexpr const char* kPath = "/api/v1/abtest/client/experiments";
// Two experiments, so a list size of 2 shows that this list is in place. Both have a variable
// called speed, a number in exp1 and a string in exp2, and exp2 has no group_id.
constexpr const char* kList =
    R"({"data":[{"id":"exp1","group_id":"g1","variables":[{"name":"speed","value":12},{"name":"title","value":"Hi"}]},{"id":"exp2","variables":[{"name":"speed","value":"fast"}]}]})";

// Pins the signature to fixed results, so a change in the parts, their order or the encoding shows
// up here without a server.
TEST(ABSignatureTest, KnownVectorsAndTheOrderOfNonceAndTimestamp) {
    const std::string secret = "test-secret";
    // The signed parts are the method, the path, the key id and two values whose order is under
    // test, followed by the body.
    const auto sign = [&](const std::string& first, const std::string& second, const std::string& body) {
        return ABTestNetworkComponent::GenSignature({"POST", kPath, "AK_TEST", first, second}, secret, &body);
    };
    const std::string ids = R"({"device_id":"dev-1","user_id":"u-1","account_id":"a-1"})";
    EXPECT_EQ(sign("123456", "1700000000000", ids), "0b9ejPuJH9IFFHRrfEr8t+sR8QeWLgKvN5daMsxjCRo=");
    // Empty ids are still written out as empty strings in the body, and that text is what gets
    // signed.
    EXPECT_EQ(sign("123456", "1700000000000", R"({"device_id":"","user_id":"","account_id":""})"),
              "iyiIhL68LAX50v89wkrzjD2pbeauNINVuDDHEvmN+nU=");
    // The same two values swapped give another signature: the nonce has to come before the
    // timestamp.
    EXPECT_EQ(sign("1700000000000", "123456", ids), "dS1iG4t/G97CuEqrDkpGQKQ7eAxeKNgc0FKKtIpkgpA=");
    // The parts are joined with no separator, so "a" and "b" sign the same as "ab". A null body
    // pointer is accepted and stands for no body.
    EXPECT_EQ(ABTestNetworkComponent::GenSignature({"a", "b"}, secret, nullptr),
              ABTestNetworkComponent::GenSignature({"ab"}, secret, nullptr));
}

// Makes the signed request repeatable. The nonce and the clock are fixed to the values of the
// known vectors, the observer records what the client is about to send, and server_ shows what
// arrived.
class ABTestTest : public testsupport::AnalyticsFixture {
protected:
    void SetUp() override {
        AnalyticsFixture::SetUp();
        bridge_.Answer("getDeviceId", platform::android::AndroidValue("dev-1"));
        ABTestNetworkComponent::SetNonceSource([] { return std::string("123456"); });
        ABTestNetworkComponent::SetRequestObserver([this](const platform::WebRequest& r) {
            seen_.push_back({r.Url(), r.RequestHeaders()});
        });
        Clock().SetUtcMs(1700000000000);
    }
    // The nonce source and the observer are static and outlast the test. The observer captures
    // this fixture, so it must be removed before the fixture is destroyed.
    void TearDown() override {
        ABTestNetworkComponent::SetRequestObserver(nullptr);
        ABTestNetworkComponent::SetNonceSource(nullptr);
        AnalyticsFixture::TearDown();
    }
    // The key id and secret are those of the known vectors, so a request with the same ids, nonce
    // and time must carry the same signature.
    void Configure(const std::string& abHost) {
        ZeltoDBConfig config("AK_TEST", "test-secret", "https://ingest.invalid");
        config.SetABTestEndPoint(abHost);
        ZeltoDBSDK::Initialize(config);
    }
    // Frames that keep the manual clock still until pred holds (the web
    // request runs on its own thread); false after 10 s of real time.
    bool Frames(const std::function<bool()>& pred) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            P().RunFrame(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Copies of the URL and headers, so they can be read after the request itself is gone.
    struct Seen {
        std::string url;
        platform::HeaderList headers;
    };
    std::vector<Seen> seen_;
    testsupport::LoopbackServer server_;
};

TEST_F(ABTestTest, TheRequestIsSignedOverTheFixedPathWithHeadersInOrder) {
    server_.Route("POST", "/pre" + std::string(kPath), testsupport::Reply(200, kList));
    ZeltoDBSDK::SetUserId("u-1");
    ZeltoDBSDK::SetAccountId("a-1");
    // The host has a path prefix and a trailing slash. The slash is cut, so the URL below has a
    // single slash between /pre and the fixed path.
    Configure(server_.BaseUrl() + "/pre/");
    std::optional<std::string> title;
    ZeltoABTest::FetchVariable("exp1", "title", [&](const std::string& v) { title = v; });
    ASSERT_TRUE(Frames([&] { return title.has_value(); }));
    EXPECT_EQ(*title, "Hi");
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].url, server_.BaseUrl() + "/pre" + kPath);
    std::vector<std::string> names;
    // Collected in the order they were set, because the comparison covers the order as well as the
    // names.
    for (const auto& [name, value] : seen_[0].headers) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Content-Type", "X-Timestamp", "X-Nonce", "X-AccessKeyID",
                                               "X-Signature"}));
    const auto request = server_.Requests().at(0);
    EXPECT_EQ(request.body, R"({"device_id":"dev-1","user_id":"u-1","account_id":"a-1"})");
    EXPECT_EQ(request.Header("X-Timestamp"), "1700000000000");
    // This equals the vector computed over the bare path, which shows that the /pre prefix is sent
    // but not signed.
    EXPECT_EQ(request.Header("X-Signature"), "0b9ejPuJH9IFFHRrfEr8t+sR8QeWLgKvN5daMsxjCRo=");
    for (const auto& line : Logs().Texts()) EXPECT_EQ(line.find("test-secret"), std::string::npos) << line;
}

TEST_F(ABTestTest, TheCacheAnswersWithin600SecondsAndForcedFetchesAlwaysSend) {
    server_.Route("POST", kPath, testsupport::Reply(200, kList));
    Configure(server_.BaseUrl());
    int answers = 0;
    // Reports whether the callback ran inside the call. A cached answer is given synchronously,
    // while a fetched one needs frames, so the return value tells the two apart.
    const auto fetch = [&] {
        const int before = answers;
        ZeltoABTest::FetchExperiment("exp1", [&](ABExperimentPtr e) {
            EXPECT_TRUE(e);
            ++answers;
        });
        return answers > before;  // true: answered before returning
    };
    // Nothing has been fetched yet, so the first call has to go to the server.
    EXPECT_FALSE(fetch());
    ASSERT_TRUE(Frames([&] { return answers == 1; }));
    // The limit is inclusive: at exactly 600 s the list still answers, at 601 s a request is sent.
    const struct {
        std::int64_t after;
        bool cached;
    } steps[] = {{599, true}, {600, true}, {601, false}};
    // Frames does not move the manual clock, so this is still the time of the first fetch and the
    // offsets below count from it.
    const auto base = Clock().UtcNowMs();
    for (const auto& s : steps) {
        SCOPED_TRACE(s.after);
        Clock().SetUtcMs(base + s.after * 1000);
        const auto sent = server_.Requests().size();
        EXPECT_EQ(fetch(), s.cached);
        if (!s.cached) {
            // The first fetch gave answer 1, the steps at 599 s and 600 s gave 2 and 3, so the
            // fetch at 601 s must bring the count to 4.
            ASSERT_TRUE(Frames([&] { return server_.Requests().size() == sent + 1 && answers == 4; }));
        } else {
            EXPECT_EQ(server_.Requests().size(), sent);
        }
    }
    // Forced: always a request; two overlapping fetches send two.
    const auto sent = server_.Requests().size();
    int forced = 0;
    // The list was refreshed a moment ago, so an ordinary fetch would be served from the cache. A
    // null adds 100, so the sum reaches exactly 2 only if both callbacks received an experiment.
    ZeltoABTest::ForcedFetchExperiment("exp2", [&](ABExperimentPtr e) { forced += e ? 1 : 100; });
    ZeltoABTest::ForcedFetchExperiment("exp2", [&](ABExperimentPtr e) { forced += e ? 1 : 100; });
    ASSERT_TRUE(Frames([&] { return forced == 2; }));
    EXPECT_EQ(server_.Requests().size(), sent + 2);
}

// How the second request reaches the server.
enum class Transport { Answered, Refused, TimedOut };

// One server behaviour and its expected effects. found describes the forced form; what the other
// form answers is worked out from found and listKept.
struct AnswerCase {
    const char* name;
    ScriptedResponse response;
    Transport transport;
    bool found;         // the forced fetch answers exp1
    bool listKept;      // the earlier list stays
    bool timeAdvanced;  // the 600 s interval restarts
    // Text that must be logged exactly once; null skips the check.
    const char* warning;
};

ScriptedResponse Slow(ScriptedResponse r, int ms) {
    r.delay = std::chrono::milliseconds(ms);
    return r;
}

// Runs each case through the forced and the ordinary fetch. A JSON object or an empty body
// replaces the list and restarts the interval. Text that is not a JSON object keeps both, yet
// counts as an answered request, so a forced fetch still finds the old exp1. An error status, a
// refusal or a time-out keeps both and gives the forced fetch null.
TEST_F(ABTestTest, AnswersDecideTheListTheTimeAndTheWarnings) {
    using T = Transport;
    // Two rows are easy to misread. "[]" is valid JSON but not an object, so it is handled like
    // "<html>" and the old list stays. An empty body is handled like an empty list and clears it.
    const AnswerCase cases[] = {
        {"data array", testsupport::Reply(200, R"({"data":[{"id":"exp1"}]})"), T::Answered, true, false, true, nullptr},
        {"empty data", testsupport::Reply(200, R"({"data":[]})"), T::Answered, false, false, true, nullptr},
        {"no data", testsupport::Reply(200, R"({"other":1})"), T::Answered, false, false, true, nullptr},
        {"empty body", testsupport::Reply(200, ""), T::Answered, false, false, true, "A/B 测试响应数据为空"},
        {"not JSON", testsupport::Reply(200, "<html>"), T::Answered, true, true, false, "响应内容解析失败: "},
        {"a JSON array", testsupport::Reply(200, "[]"), T::Answered, true, true, false, "响应内容解析失败: "},
        {"500 with a body", testsupport::Reply(500, R"({"code":500})"), T::Answered, false, true, false,
         "127.0.0.1 - Request failure: respCode = 500 - {\"code\":500}"},
        {"302", testsupport::Reply(302, ""), T::Answered, false, true, false, "Request failure: respCode = 302"},
        {"401", testsupport::Reply(401, "no"), T::Answered, false, true, false, "Request failure: respCode = 401 - no"},
        {"a slow server", Slow(testsupport::Reply(200, R"({"data":[{"id":"exp1"}]})"), 300), T::Answered, true,
         false, true, nullptr},
        {"a refused connection", {}, T::Refused, false, true, false, "127.0.0.1 - Request failure: respCode = 0 - "},
        {"a time-out", Slow(testsupport::Reply(200, kList), 4000), T::TimedOut, false, true, false,
         "127.0.0.1 - Request error: "},
    };
    Configure(server_.BaseUrl());
    const std::thread::id mainThread = std::this_thread::get_id();
    for (const auto& c : cases) {
        for (const bool forced : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (forced ? ", forced" : ", not forced"));
            // Start from the known list.
            ABTestService::Instance().SetServerHost(server_.BaseUrl());
            // Undoes the short limit a time-out case leaves behind, so the fetch that loads the
            // known list cannot be cut off.
            ABTestService::Instance().SetFetchTimeOut(30);
            server_.RouteSequence("POST", kPath, {testsupport::Reply(200, kList)});
            bool done = false;
            ABTestService::Instance().ForcedUpdateExperiments([&](bool) { done = true; });
            ASSERT_TRUE(Frames([&] { return done; }));
            Clock().Advance(601 * 1000);  // the cache is out of date: the non-forced form sends too
            // Read after the clock has moved 601 s. A fetch that records its time must now store a
            // different value; without the move, the old and new times would be equal and
            // timeAdvanced could not be checked.
            const auto before = ABTestService::Instance().LastFetchTime();
            server_.RouteSequence("POST", kPath, {c.response});
            if (c.transport == Transport::Refused)
                ABTestService::Instance().SetServerHost("http://127.0.0.1:" +
                                                        std::to_string(testsupport::LoopbackServer::UnusedPort()));
            // Set only after the known list has been loaded. The server holds its reply for 4000
            // ms, so the limit of 1 expires first.
            if (c.transport == Transport::TimedOut)
                ABTestService::Instance().SetFetchTimeOut(1);
            // The counts below must cover this one fetch and nothing from loading the list.
            Logs().Clear();
            const auto sent = server_.Requests().size();
            std::optional<ABExperimentPtr> answer;
            std::thread::id answeredOn;
            // Records the thread as well, because the web request runs on its own thread while
            // callbacks are expected on the one that runs the frames.
            const auto callback = [&](ABExperimentPtr e) {
                answer = e;
                answeredOn = std::this_thread::get_id();
            };
            if (forced)
                ZeltoABTest::ForcedFetchExperiment("exp1", callback);
            else
                ZeltoABTest::FetchExperiment("exp1", callback);
            if (c.transport != Transport::Refused) {  // a refusal may be known before the call returns
                EXPECT_FALSE(answer.has_value()) << "not from the cache";
            }
            int frames = 0;
            // Frames tests the predicate once before each frame, so the comma expression counts
            // the frames run while no answer was there, and then yields false.
            ASSERT_TRUE(Frames([&] { return answer.has_value() || (++frames, false); }));
            EXPECT_EQ(answeredOn, mainThread);
            // Failed fetches: the forced form answers null, the other looks up the old list.
            EXPECT_EQ(*answer != nullptr, c.found || (!forced && c.listKept)) << "the answer";
            // Only the earlier list has two entries; the replies that replace it bring one or
            // none.
            EXPECT_EQ(ABTestService::Instance().GetExperiments().size() == 2, c.listKept);
            EXPECT_EQ(ABTestService::Instance().LastFetchTime() != before, c.timeAdvanced);
            // A refused connection never reaches the server. A timed-out one does, so it still
            // counts as one request.
            EXPECT_EQ(server_.Requests().size(), sent + (c.transport == Transport::Refused ? 0 : 1));
            if (c.response.delay.count() > 0) {
                EXPECT_GT(frames, 1) << "frames ran while the server held the request";
            }
            if (c.warning) {
                EXPECT_EQ(Logs().Matching(c.warning).size(), 1u) << c.warning;
            }
            // True only when the old list and time stay and the forced fetch finds nothing: the
            // error statuses, the refusal and the time-out. For "not JSON" found is true, so no
            // request error is expected; for "empty data" the list was replaced, which gives false
            // at once.
            const bool failed = !c.listKept || c.timeAdvanced ? false : !c.found;
            EXPECT_EQ(Logs().Matching(" - Request error: ").size(), failed ? 1u : 0u);
        }
    }
}

// The config sets no A/B address. Both calls answer before they return, the plain one with an
// empty string and the typed one with its default of 7, and each logs one warning. No request is
// attempted, so no request error appears.
TEST_F(ABTestTest, NoAddressAnswersOnceWithFailure) {
    ZeltoDBConfig config("AK_TEST", "test-secret", "https://ingest.invalid");
    ZeltoDBSDK::Initialize(config);
    std::vector<std::string> calls;
    ZeltoABTest::FetchVariable("exp1", "speed", [&](const std::string& v) { calls.push_back("v:" + v); });
    ZeltoABTest::ForcedFetchVariable<std::int32_t>("exp1", "speed", 7, [&](std::int32_t v) {
        calls.push_back("i:" + std::to_string(v));
    });
    EXPECT_EQ(calls, (std::vector<std::string>{"v:", "i:7"}));
    EXPECT_EQ(Logs().Matching("[ ZeltoDB ] - <ABTest> 请先设置 A/B 测试服务器地址").size(), 2u);
    EXPECT_TRUE(Logs().Matching("Request error").empty());
    // This has a scheme but no host, so it is accepted as an address and the failure appears only
    // when the URL is used. The full URL then has three slashes.
    ABTestService::Instance().SetServerHost("http://");
    calls.clear();
    ZeltoABTest::ForcedFetchExperiment("exp1", [&](ABExperimentPtr e) { calls.push_back(e ? "e" : "null"); });
    ASSERT_TRUE(Frames([&] { return !calls.empty(); }));
    EXPECT_EQ(calls, (std::vector<std::string>{"null"}));
    EXPECT_EQ(Logs().Matching("Invalid URL: http:///api/v1/abtest/client/experiments").size(), 1u);
}

TEST_F(ABTestTest, EmptyIdsAnswerFirstThenWarn) {
    std::vector<std::string> order;
    Logs().Clear();
    ZeltoABTest::FetchExperiment("", [&](ABExperimentPtr e) {
        // Counts the warnings at the moment the callback runs. Zero here and one afterwards prove
        // that the callback comes before the warning.
        order.push_back(std::string("callback ") + (e ? "e" : "null") + " warnings " +
                        std::to_string(Logs().Matching("实验 ID 为空").size()));
    });
    ZeltoABTest::FetchExperimentsByVariable("", [&](std::vector<ABExperimentPtr> list) {
        order.push_back("list " + std::to_string(list.size()));
    });
    // No frame was run, so both callbacks were made inside their calls.
    EXPECT_EQ(order, (std::vector<std::string>{"callback null warnings 0", "list 0"}));
    EXPECT_EQ(Logs().Matching("FetchExperiment 实验 ID 为空").size(), 1u);
    EXPECT_EQ(Logs().Matching("FetchExperimentsByVariable 变量 Key 为空").size(), 1u);
}

TEST_F(ABTestTest, AThrowingCallbackIsContainedAndTheListIsAlreadyUpdated) {
    server_.Route("POST", kPath, testsupport::Reply(200, kList));
    Configure(server_.BaseUrl());
    bool thrown = false;
    // The test has no catch of its own: an exception that got out of RunFrame would fail it.
    ZeltoABTest::FetchExperiment("exp1", [&](ABExperimentPtr) {
        thrown = true;
        throw std::runtime_error("game callback failed");
    });
    ASSERT_TRUE(Frames([&] { return thrown; }));
    EXPECT_EQ(Logs().Matching("game callback failed").size(), 1u);
    // The list is stored before the callbacks run, so a callback that throws cannot lose the
    // update.
    EXPECT_EQ(ABTestService::Instance().GetExperiments().size(), 2u);
}

TEST_F(ABTestTest, ADestroyedRunnerIsRemadeAndAnInFlightRequestAnswersFailure) {
    auto slow = testsupport::Reply(200, kList);
    // Far longer than the test waits, so the request is certain to be unfinished when the runner
    // is destroyed.
    slow.delay = std::chrono::milliseconds(30000);
    server_.Route("POST", kPath, slow);
    Configure(server_.BaseUrl());
    auto runner = P().Find(ABTestNetworkComponent::kObjectName);
    ASSERT_TRUE(runner);
    std::vector<std::string> answers;
    ZeltoABTest::ForcedFetchExperiment("exp1", [&](ABExperimentPtr e) { answers.push_back(e ? "e" : "null"); });
    // Waits until the server has the request. Destroying the runner earlier would not test a
    // request in flight.
    ASSERT_TRUE(Frames([&] { return server_.Requests().size() == 1; }));
    for (int i = 0; i < 5; ++i) P().RunFrame(16);  // frames go on while the server holds it
    EXPECT_TRUE(answers.empty());
    P().Destroy(*runner);
    // One frame after the destruction is enough for the pending callback to be answered with null;
    // it is not left waiting for the server.
    P().RunFrame(16);
    EXPECT_EQ(answers, (std::vector<std::string>{"null"}));
    EXPECT_FALSE(ABTestNetworkComponent::IsPrefabSetup());
    server_.Route("POST", kPath, testsupport::Reply(200, kList));
    ZeltoABTest::ForcedFetchExperiment("exp1", [&](ABExperimentPtr e) { answers.push_back(e ? "e" : "null"); });
    // Checked before any frame runs: the fetch call itself puts the runner back.
    EXPECT_TRUE(P().Find(ABTestNetworkComponent::kObjectName));
    ASSERT_TRUE(Frames([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers[1], "e");
}

TEST(ABServerHostTest, TrimsAddsHttpsAndRefusesBlank) {
    const struct {
        const char* given;
        const char* stored;
    } cases[] = {{"ab.example.com", "https://ab.example.com"},
                 {"  http://127.0.0.1:8 ", "http://127.0.0.1:8"},
                 {"HTTPS://AB.example", "HTTPS://AB.example"},
                 {"HtTp://x", "HtTp://x"},
                 {"   ", "HtTp://x"},
                 {"", "HtTp://x"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        ABTestService::Instance().SetServerHost(c.given);
        EXPECT_EQ(ABTestService::Instance().ServerHost(), c.stored);
    }
}

// The variables hold repeated names, a null value, a bare string and an entry without a name. The
// reads below show which entry wins; the malformed ones are passed over without an error.
TEST(ABExperimentTest, ReadsAsTheTableSays) {
    const auto e = ABExperiment(OrderedJson::parse(
        R"({"id":42,"group_id":"g","flag":true,"n":null,"variables":[{"name":"a","value":null},{"name":"a","value":"abc"},{"name":"a","value":"12"},{"name":"b","value":5},{"name":"b","value":6},{"name":"c","value":"true"},"junk",{"value":1}]})"));
    // Values that are not strings read as their JSON text, so 42 gives "42" and the flag below
    // gives "true".
    EXPECT_EQ(e.Id(), "42");
    EXPECT_EQ(e.GroupId(), "g");
    EXPECT_EQ(e.GetProperty("flag"), "true");
    EXPECT_EQ(e.GetProperty("missing"), "");
    // A null property gives the default, but one that cannot be converted throws, as the next line
    // shows. Variables differ: a value that fails to convert is skipped.
    EXPECT_EQ(e.GetProperty<int>("n", 3), 3);
    EXPECT_THROW(e.GetProperty<int>("group_id", 0), std::exception);
    EXPECT_TRUE(e.HasVariable("a"));
    EXPECT_FALSE(e.HasVariable("zz"));
    // The first entry for "a" is null and is skipped, so the next one answers.
    EXPECT_EQ(e.GetVariable("a"), "abc");
    EXPECT_EQ(e.GetVariable<std::int32_t>("a", -1), 12);  // "abc" warns, "12" converts
    EXPECT_EQ(e.GetVariable<std::string>("b", ""), "5");
    EXPECT_EQ(e.GetVariable<bool>("c", false), true);
    EXPECT_EQ(e.GetVariable<std::int32_t>("zz", -1), -1);
    const auto all = e.GetAllVariable();
    // Single reads take the first usable entry, but here a later entry overwrites an earlier one:
    // "a" ends as "12" and "b" as 6, while GetVariable gives "abc" and "5".
    EXPECT_EQ(all.at("a"), "12");
    EXPECT_EQ(all.at("b"), 6);
    // Anything but an object is treated as an empty object.
    EXPECT_EQ(ABExperiment(OrderedJson::array()).ToString(), "{}");
    EXPECT_EQ(ABExperiment(OrderedJson::object()).Variables(), nullptr);
    EXPECT_EQ(ABExperiment(OrderedJson::object()).Id(), "");
}

}  // namespace
