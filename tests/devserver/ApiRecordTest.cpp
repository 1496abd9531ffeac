// What the backend keeps and prints of an SDK gateway request (secrets
// masked, the Authorization header as its length), a route's injected
// failure, and the control route a running scenario uses.
#include <gtest/gtest.h>

#include <httplib.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devserver/DevServer.h"
#include "tests/support/PlayerFixture.h"

namespace devserver {
namespace {

// Runs a real DevServer on a local port with one test route and talks to it by HTTP. Printed lines
// are collected through the out callback, so a test can compare what was recorded with what was
// printed.
class ApiRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        DevServerOptions options;
        options.contentFolder = content_.Path();
        options.out = [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        };
        server_ = std::make_unique<DevServer>(options);
        // The route is added before Start. It counts as InitInfo whatever its path says, so
        // failures armed for that kind hit it.
        server_->AddRoute("POST", "/v1/test/login_by_password",
                          [this](const httplib::Request&, httplib::Response& res) {
                              // A true result means the failure answer is already in res, so the
                              // handler must leave it alone.
                              if (server_->AnswerInjectedFailure(RequestKind::InitInfo, res))
                                  return;
                              res.set_content(R"({"code":0})", "application/json");
                          });
        server_->Start();
        // The client needs the port of the running server, so it is made after Start.
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
    }
    // Returns a copy made under the lock, so callers can loop over it while the server goes on
    // printing.
    std::vector<std::string> Lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::string AllLines() {
        std::string all;
        for (const auto& line : Lines()) all += line + "\n";
        return all;
    }

    testsupport::TempDir content_;
    std::unique_ptr<DevServer> server_;
    std::unique_ptr<httplib::Client> client_;
    std::mutex mutex_;  // the server's threads print
    std::vector<std::string> lines_;
};

// Puts a secret in each place a request can carry one here: query, headers and JSON body. Ordinary
// values such as app_id and account must stay readable beside them.
TEST_F(ApiRecordTest, RecordsAndPrintsTheRequestWithItsSecretsMasked) {
    const std::string token = "Bearer eyJhbGciOiJIUzI1NiJ9.c2VjcmV0LXRva2Vu.sig";
    auto res = client_->Post(
        "/v1/test/login_by_password?app_id=app-1&sms_code=493817",
        httplib::Headers{{"Authorization", token}, {"app_id", "app-1"}, {"X-Token", "tk-5521"}},
        R"({"account":"13800000000","password":"5f4dcc3b5aa765d61d8327deb882cf99","code":"7731"})",
        "application/json");
    // A failed connection gives an empty result, which must not be dereferenced, so the test stops
    // here.
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);

    const auto requests = server_->ApiRequests();
    ASSERT_EQ(requests.size(), 1u);
    const ReceivedApiRequest& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/v1/test/login_by_password");
    EXPECT_EQ(r.query, "app_id=app-1&sms_code=***");
    // The length covers the whole header value with its "Bearer " prefix: 7 + 41 gives "[masked,
    // 48 characters]".
    EXPECT_EQ(r.Header("Authorization"),
              "[masked, " + std::to_string(token.size()) + " characters]");
    EXPECT_EQ(r.Header("app_id"), "app-1");
    // The header was sent as X-Token, so the lookup must not depend on the case of the name.
    EXPECT_EQ(r.Header("x-token"), "***");
    EXPECT_EQ(r.body, R"({"account":"13800000000","password":"***","code":"***"})");

    const std::string printed = AllLines();
    EXPECT_NE(
        printed.find("POST /v1/test/login_by_password?app_id=app-1&sms_code=*** "
                     "Authorization [masked, " +
                     std::to_string(token.size()) + " characters] body " + r.body + " -> 200"),
        std::string::npos)
        << printed;
    // Searches for fragments of the long secrets, so a value that was only partly masked is caught
    // too.
    for (const char* secret : {"eyJhbGci", "493817", "5f4dcc3b", "7731", "tk-5521"}) {
        EXPECT_EQ(printed.find(secret), std::string::npos) << secret;
        for (const auto& [name, value] : r.headers)
            EXPECT_EQ(value.find(secret), std::string::npos);
    }
}

TEST_F(ApiRecordTest, TheControlRouteMakesTheNextRequestsOfAKindFail) {
    // Arms two failures, so the three posts below must give 500, 500 and 200.
    auto control = client_->Post("/devserver/fail?kind=init_info&count=2", "", "text/plain");
    ASSERT_TRUE(control);
    EXPECT_EQ(control->status, 200);
    std::vector<int> statuses;
    for (int i = 0; i < 3; ++i) {
        auto res = client_->Post("/v1/test/login_by_password", "{}", "application/json");
        ASSERT_TRUE(res);
        statuses.push_back(res->status);
    }
    EXPECT_EQ(statuses, (std::vector<int>{500, 500, 200}));
    EXPECT_EQ(server_->ApiRequests().size(), 3u) << "the control request is not an API request";
    const std::string printed = AllLines();
    EXPECT_NE(printed.find("control: the next 2 init_info request(s) fail"), std::string::npos);
    EXPECT_NE(printed.find("-> 500 (injected init_info failure)"), std::string::npos) << printed;

    // In turn: a kind that does not exist, no count, a negative count, and a number followed by
    // other text. The last must be refused, not read as 1.
    for (const char* bad :
         {"/devserver/fail?kind=login&count=1", "/devserver/fail?kind=init_info",
          "/devserver/fail?kind=init_info&count=-1", "/devserver/fail?kind=report&count=1x"}) {
        auto res = client_->Post(bad, "", "text/plain");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << bad;
    }
    EXPECT_EQ(RequestKindFromString("bundle"), RequestKind::Bundle);
    // Kind names are matched by exact case, and an unknown one gives nullopt.
    EXPECT_EQ(RequestKindFromString("Bundle"), std::nullopt);
}

}  // namespace
}  // namespace devserver
