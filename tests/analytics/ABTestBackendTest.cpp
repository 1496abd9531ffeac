// The client against the development backend's A/B service: live signed
// requests accepted, a changed body refused, injected failures, the
// non-JSON and delayed answers.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "analytics/ZeltoDBSDK.h"
#include "analytics/abtest/ZeltoABTest.h"
#include "analytics/variant/RequestSigning.h"
#include "devserver/ABTestBackend.h"
#include "devserver/DevServer.h"
#include "platform/net/WebRequest.h"
#include "tests/analytics/AnalyticsFixture.h"

namespace {

using namespace Quorvel::Analytics;

// Start signs with this secret and backend_ is built with the same one, so the client's signatures
// verify. The tests also search both logs for it.
constexpr const char* kSecret = "backend-secret";
constexpr const char* kExperiments =
    R"([{"id":"exp_speed","group_id":"fast","variables":[{"name":"speed","value":12}]}])";

// SetUp only prepares options_ and the device id. The server is built in Start, so a test can
// still change options_ before calling it.
class ABTestBackendTest : public testsupport::AnalyticsFixture {
protected:
    void SetUp() override {
        AnalyticsFixture::SetUp();
        bridge_.Answer("getDeviceId", platform::android::AndroidValue("dev-1"));
        options_.keepAliveSeconds = 1;
        options_.out = [this](const std::string& line) {
            std::lock_guard lock(linesMutex_);
            lines_.push_back(line);
        };
    }
    // The address is read after the server has started and only then goes into the config. The
    // user id is set last, and every fetch made after Start carries it in the signed body.
    void Start() {
        server_ = std::make_unique<devserver::DevServer>(options_);
        backend_.Install(*server_);
        server_->Start();
        ZeltoDBConfig config("AK_BACKEND", kSecret, "https://ingest.invalid");
        config.SetABTestEndPoint(server_->BaseUrl());
        ZeltoDBSDK::Initialize(config);
        ZeltoDBSDK::SetUserId("u-1");
    }
    // Runs frames until pred holds and returns false after 10 s of real time. pred is tested
    // before the first frame, so a condition that already holds runs none. The count is added to
    // *frames and not reset, so the caller must start it at 0.
    bool Frames(const std::function<bool()>& pred, int* frames = nullptr) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            P().RunFrame(0);
            if (frames)
                ++*frames;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // A forced fetch of exp_speed; its answer (null: none).
    ABExperimentPtr Fetch(int* frames = nullptr) {
        // The optional tells "no answer yet" from "answered with null"; a bare pointer could not.
        std::optional<ABExperimentPtr> answer;
        ZeltoABTest::ForcedFetchExperiment("exp_speed", [&](ABExperimentPtr e) { answer = e; });
        EXPECT_TRUE(Frames([&] { return answer.has_value(); }, frames));
        // A time-out and a null answer both return null here. The expectation above is what
        // reports the time-out.
        return answer.value_or(nullptr);
    }
    std::vector<std::string> Lines() {
        std::lock_guard lock(linesMutex_);
        return lines_;
    }

    std::mutex linesMutex_;  // the server's threads print
    std::vector<std::string> lines_;
    devserver::DevServerOptions options_;
    devserver::ABTestBackend backend_{"AK_BACKEND", kSecret, kExperiments};
    // Members are destroyed in reverse order of declaration. Keep this one last, so that the
    // server goes before the backend installed in it and before the lines and mutex its output
    // callback uses.
    std::unique_ptr<devserver::DevServer> server_;  // stopped first
};

TEST_F(ABTestBackendTest, LiveRequestsAreAcceptedAndAChangedBodyRefused) {
    Start();
    const auto experiment = Fetch();
    ASSERT_TRUE(experiment);
    EXPECT_EQ(experiment->GroupId(), "fast");
    ASSERT_EQ(backend_.Requests().size(), 1u);
    EXPECT_TRUE(backend_.Requests()[0].accepted);
    EXPECT_EQ(backend_.Requests()[0].deviceId, "dev-1");
    EXPECT_EQ(backend_.Requests()[0].userId, "u-1");

    // The same headers over another body.
    std::optional<platform::HeaderList> headers;
    // Captures the headers of the second genuine request. The lambda refers to a local, so the
    // observer is removed right after the fetch.
    ABTestNetworkComponent::SetRequestObserver([&](const platform::WebRequest& r) { headers = r.RequestHeaders(); });
    Fetch();
    ABTestNetworkComponent::SetRequestObserver(nullptr);
    ASSERT_TRUE(headers);
    platform::WebRequest changed(server_->BaseUrl() + devserver::ABTestBackend::kPath, "POST");
    for (const auto& [name, value] : *headers) changed.SetRequestHeader(name, value);
    // Only user_id differs from what the client signed. The signature covers the body, so the
    // copied headers no longer match and the answer is 401.
    changed.SetUploadBody(R"({"device_id":"dev-1","user_id":"someone-else","account_id":""})");
    changed.SendWebRequest();
    ASSERT_TRUE(Frames([&] { return changed.IsDone(); }));
    EXPECT_EQ(changed.ResponseCode(), 401);
    ASSERT_EQ(backend_.Requests().size(), 3u);
    EXPECT_FALSE(backend_.Requests()[2].accepted);
    // Two fetches and the altered request make three. u-1 was sent twice but is listed once, and
    // the id of the refused request is listed too.
    EXPECT_EQ(backend_.SummaryLine(), "abtest: 3 request(s), 2 accepted; user ids u-1, someone-else");
    for (const auto& line : Lines()) EXPECT_EQ(line.find(kSecret), std::string::npos) << line;
    for (const auto& line : Logs().Texts()) EXPECT_EQ(line.find(kSecret), std::string::npos) << line;
}

TEST_F(ABTestBackendTest, InjectedFailuresNonJsonAndDelayedAnswers) {
    // Must come before Start, which hands options_ to the server's constructor.
    options_.failFirst[devserver::RequestKind::ABTest] = 1;
    Start();
    EXPECT_EQ(Fetch(), nullptr) << "the injected 500";
    EXPECT_EQ(Logs().Matching("Request failure: respCode = 500").size(), 1u);
    ASSERT_TRUE(Fetch()) << "the next one is answered";

    backend_.SetAnswerMode(devserver::ABTestBackend::AnswerMode::NonJson);
    Logs().Clear();
    EXPECT_TRUE(Fetch()) << "non-JSON keeps the list; the forced answer looks it up";
    EXPECT_EQ(Logs().Matching("响应内容解析失败: ").size(), 1u);

    backend_.SetAnswerMode(devserver::ABTestBackend::AnswerMode::Json);
    backend_.SetDelay(std::chrono::milliseconds(300));
    int frames = 0;
    EXPECT_TRUE(Fetch(&frames));
    EXPECT_GT(frames, 1) << "frames ran while the backend held the request";
    // The limit of 1 runs out before the 2500 ms delay does, and well within the 10 s that Frames
    // waits, so the null comes from the client's time-out and not from the test giving up.
    ABTestService::Instance().SetFetchTimeOut(1);
    backend_.SetDelay(std::chrono::milliseconds(2500));
    Logs().Clear();
    EXPECT_EQ(Fetch(), nullptr) << "timed out";
    EXPECT_EQ(Logs().Matching(" - Request error: ").size(), 1u);
}

}  // namespace
