// The agreement-version request on a loopback server: address, headers and
// lines, and each outcome as (code, HTTP status) or the parsed object.
#include <gtest/gtest.h>

#include "tests/sdk/player_services/privacy/PrivacyFixture.h"

namespace {

using namespace privacytest;

// Fetch() folds the request's two callbacks into one plain Outcome, so a test that uses it
// compares values and does no waiting of its own.
class VersionRequestTest : public PrivacyFixture {
protected:
    struct Outcome {
        bool done = false;
        bool success = false;
        platform::Json object;
        int code = 0;
        std::int64_t httpCode = 0;
        std::string message;
        // Counts both callbacks together: a request that reports success and then failure shows 2
        // here, which done and success alone would hide.
        int answers = 0;
    };
    Outcome Fetch() {
        // Shared with the callbacks, which may still run after Fetch() gave up at its limit and
        // its locals are gone.
        auto outcome = std::make_shared<Outcome>();
        InnerNetwork::Instance().FetchUpdateAggreement(
            [outcome](const platform::Json& object) {
                outcome->done = outcome->success = true;
                outcome->object = object;
                ++outcome->answers;
            },
            [outcome](int code, std::int64_t httpCode, const std::string& message) {
                outcome->done = true;
                outcome->code = code;
                outcome->httpCode = httpCode;
                outcome->message = message;
                ++outcome->answers;
            });
        EXPECT_TRUE(FramesUntil([&] { return outcome->done; }));
        // A second, unwanted callback gets three frames to show up before the copy is taken.
        P().RunFrames(3);
        return *outcome;
    }
};

TEST_F(VersionRequestTest, AddressHeadersAndLines) {
    InnerDataStorage::Instance().UpdateInfo(std::string("应用 1&x"), "官方 渠道");
    Answer(200, R"({"version": 2})");
    const Outcome outcome = Fetch();
    ASSERT_TRUE(outcome.success);
    const auto requests = server_.RequestsTo("/v1/app/new_agreement");
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.method, "GET");
    // The non-ASCII letters are escaped byte by byte in UTF-8: 应 is E5 BA 94, so %E5%BA%94. The
    // space becomes %20, not +, and & becomes %26, since a bare & would start a new parameter.
    const std::string query =
        "app_id=%E5%BA%94%E7%94%A8%201%26x&channel=%E5%AE%98%E6%96%B9%20%E6%B8%A0%E9%81%93";
    EXPECT_EQ(r.query, query);
    EXPECT_EQ(r.Header("Content-Type"), "application/json");
    EXPECT_EQ(r.Header("app_id"), "应用 1&x");
    EXPECT_EQ(r.Header("device_category"), "android");
    EXPECT_TRUE(HasLine("开始请求用户协议版本信息"));
    EXPECT_TRUE(HasLine("发起请求：" + server_.BaseUrl() + "/v1/app/new_agreement?" + query));
    // The log holds a backslash and an n here, not a line break: the headers are expected escaped,
    // on one line.
    EXPECT_TRUE(HasLineStarting("/v1/app/new_agreement?" + query + " 响应头 -> {\\n"));
    EXPECT_TRUE(HasLine(R"(/v1/app/new_agreement 响应体 -> {"version": 2})"));
}

TEST_F(VersionRequestTest, InfoLinesOnlyWithDebugLog) {
    Logger::SetEnable(false);
    Answer(404, "missing");
    Fetch();
    for (const auto& line : PrivacyLines()) EXPECT_NE(line.find(" 请求失败 -> "), std::string::npos) << line;
    // The loop above also passes on an empty list, so the count is what proves that the error line
    // was written.
    EXPECT_EQ(PrivacyLines().size(), 1u) << "only the error line";
}

TEST_F(VersionRequestTest, Outcomes) {
    // A body that is no JSON object gives -1 for both numbers, even under HTTP 200; a bad status
    // gives 3 with that status; no answer at all gives 2 with 0.
    const struct Case {
        const char* name;
        int status;  // 0: refused; -1: a hang past the time-out
        std::string body;
        bool success;
        int code;
        std::int64_t httpCode;
    } cases[] = {
        {"200 object", 200, R"({"version": 3, "used_url": "https://p.test"})", true, 0, 0},
        {"200 not JSON", 200, "<html>ok</html>", false, -1, -1},
        {"200 JSON but no object", 200, "[1, 2]", false, -1, -1},
        {"302: not followed, a protocol error", 302, "", false, 3, 302},
        {"404", 404, R"({"code": 404})", false, 3, 404},
        {"refused", 0, "", false, 2, 0},
        {"a hang past the time-out", -1, "", false, 2, 0},
    };
    // One second ends the hang row well before its 3000 ms answer, and well inside the 20 seconds
    // that FramesUntil() allows.
    PrivacySettings::SetRequestTimeoutSeconds(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Logs().Clear();
        if (c.status == 0) {
            PrivacySettings::SetBaseURL("http://127.0.0.1:" + std::to_string(testsupport::LoopbackServer::UnusedPort()));
        } else {
            PrivacySettings::SetBaseURL(server_.BaseUrl());
            testsupport::ScriptedResponse response;
            // -1 only marks the row and is not sent. The late answer is a 200 with an empty body,
            // which is no JSON object and would give code -1, so code 2 shows that the time-out
            // came first.
            response.status = c.status < 0 ? 200 : c.status;
            response.body = c.body;
            if (c.status == 302)
                response.headers = {{"Location", "https://elsewhere.test/"}};
            if (c.status < 0)
                response.delay = std::chrono::milliseconds(3000);
            server_.Route("GET", "/v1/app/new_agreement", response);
        }
        const Outcome outcome = Fetch();
        EXPECT_EQ(outcome.answers, 1);
        EXPECT_EQ(outcome.success, c.success);
        if (c.success) {
            EXPECT_EQ(outcome.object["version"], 3);
            continue;
        }
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.httpCode, c.httpCode);
        EXPECT_FALSE(outcome.message.empty());
        // The -1 rows did get an HTTP answer, so the line of a failed request is not asked of
        // them.
        if (c.code != -1) {
            EXPECT_TRUE(HasLineStarting("/v1/app/new_agreement 请求失败 -> "));
        }
    }
}

TEST_F(VersionRequestTest, AFailureIsTheServicesWarningAndChangesNothing) {
    auto service = NewService();
    Store(AgreementService::kZeltoSDKAgreement, "true");
    Store(AgreementService::kZeltoSDKAgreementRemoteVersion, "0");
    Answer(500, "down");
    service->Initialize();
    ASSERT_TRUE(AnswerHandled());
    // The wait can end at the request's own failure line; two more frames leave room for the
    // service's warning.
    P().RunFrames(2);
    EXPECT_TRUE(HasLineStarting("更新隐私协议失败 - code: 3, httpCode: 500, message: "));
    EXPECT_EQ(service->RemoteVersion(), 0);
    EXPECT_TRUE(service->IsAgreementAccepted);
}

TEST_F(VersionRequestTest, TheBaseAddressFollowsTheServerAddressRule) {
    EXPECT_THROW(PrivacySettings::SetBaseURL("http://pages.example.test"), std::invalid_argument);
    PrivacySettings::SetBaseURL("https://gw.example.test");
    EXPECT_EQ(PrivacySettings::BaseURL(), "https://gw.example.test/");
    PrivacySettings::ResetBaseURL();
    EXPECT_EQ(PrivacySettings::BaseURL().rfind("https://", 0), 0u);
    EXPECT_EQ(PrivacySettings::BaseURL().back(), '/');
}

}  // namespace
