/*
 * Starts a DevServer on the loopback address and sends real HTTP requests to its /v2/app/init_info
 * route. A test first hands its options to StartServer, which puts the server on a temporary
 * content folder and opens a client on the server's port. The answers are then compared with the
 * options, and the request is looked up again in the server's own record.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <memory>
#include <string>

#include "devserver/DevServer.h"
#include "platform/base/Json.h"
#include "tests/support/PlayerFixture.h"

namespace devserver {
namespace {

class InitInfoRouteTest : public ::testing::Test {
protected:
    void StartServer(DevServerOptions options) {
        options.contentFolder = content_.Path();
        options.out = [](const std::string&) {};
        server_ = std::make_unique<DevServer>(options);
        server_->Start();
        // The client is built after Start(), as it needs the port of the running server.
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
    }

    // Members are destroyed in reverse order: the client goes first, then the server, then the
    // folder the server was given.
    testsupport::TempDir content_;
    std::unique_ptr<DevServer> server_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(InitInfoRouteTest, AnswersTheServerConfigurationAndRecordsTheRequest) {
    StartServer({});
    auto res = client_->Get("/v2/app/init_info?device_category=android&app_id=app-1",
                            httplib::Headers{{"app_id", "app-1"}, {"mainland", "true"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    const auto config = platform::Json::parse(res->body);
    EXPECT_TRUE(config["app_auth_item"].is_array());
    EXPECT_TRUE(config["app_pay_item"].is_array());

    const auto requests = server_->ApiRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/v2/app/init_info");
    EXPECT_EQ(requests[0].query, "device_category=android&app_id=app-1");
    // The header was sent as "app_id", so this also checks that the lookup ignores case.
    EXPECT_EQ(requests[0].Header("APP_ID"), "app-1");
    EXPECT_EQ(requests[0].Header("mainland"), "true");
    EXPECT_EQ(server_->RequestCount(RequestKind::InitInfo), 1);
}

TEST_F(InitInfoRouteTest, CanBeToldToFailAndToAnswerAnotherConfiguration) {
    DevServerOptions options;
    // A count of 1 fails the first request with 500 and lets the second through with 200.
    options.failFirst[RequestKind::InitInfo] = 1;
    options.appServerConfig = R"({"app_pay_item":[]})";
    StartServer(options);
    auto first = client_->Get("/v2/app/init_info");
    auto second = client_->Get("/v2/app/init_info");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->status, 500);
    EXPECT_EQ(platform::Json::parse(first->body)["code"], 500);
    EXPECT_EQ(second->status, 200);
    EXPECT_EQ(second->body, R"({"app_pay_item":[]})");
    // The request that was made to fail is recorded as well.
    EXPECT_EQ(server_->ApiRequests().size(), 2u);
    EXPECT_STREQ(ToString(RequestKind::InitInfo), "init_info");
}

}  // namespace
}  // namespace devserver
