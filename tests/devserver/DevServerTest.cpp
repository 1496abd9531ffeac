/*
 * Runs the DevServer on a local port and checks it from the client's side: content files, injected
 * failures, stage reports, added routes and a port already in use. The fixture writes a small
 * package to a temporary folder, starts a server on it and collects the printed lines under a
 * mutex. Tests send requests through Get and Post, then compare the answers with what the server
 * counted, recorded or printed. Routes and options are set before Start, while failures can also
 * be armed on a running server.
 */
#include "devserver/DevServer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "devserver/ContentPacker.h"
#include "platform/base/Crypto.h"
#include "platform/base/Json.h"
#include "tests/support/PlayerFixture.h"

namespace devserver {
namespace {

class DevServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The content folder is a subfolder of the temporary one, so it has to be made before the
        // package is written into it.
        std::filesystem::create_directory(content_);
        bundles_ = WriteContentFolder(content_, "DefaultPackage", "2024",
                                      {{"GameLogic.dll", "module bytes"}});
        DevServerOptions options;
        options.contentFolder = content_;
        options.assetsFolderName = "Assets";
        options.assetSystemFolderName = "pkg";
        // Applies to each test of this fixture: the first manifest request gets a 500.
        options.failFirst[RequestKind::Manifest] = 1;
        options.out = [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        };
        server_ = std::make_unique<DevServer>(options);
        server_->Start();
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
    }

    // Returns -1 when no answer came at all, so a lost connection fails the status check instead
    // of dereferencing an empty result. The body is left as it was in that case.
    int Get(const std::string& path, std::string* body = nullptr) {
        auto res = client_->Get(path.c_str());
        if (!res)
            return -1;
        if (body)
            *body = res->body;
        return res->status;
    }
    int Post(const std::string& path, const std::string& body) {
        auto res = client_->Post(path.c_str(), body, "application/json");
        return res ? res->status : -1;
    }
    // Copies under the lock, since the server may print from its own threads.
    std::vector<std::string> Lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

    // The content folder sits in a folder of the test's own, beside a secret.
    testsupport::TempDir root_;
    // Built from root_, so root_ must stay declared above it.
    std::filesystem::path content_ = root_.Path() / "content";
    std::vector<PackedBundle> bundles_;
    std::unique_ptr<DevServer> server_;
    std::unique_ptr<httplib::Client> client_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// The two folder names from the options end the package path. The version file is found although
// the request adds a query, and its text ends with a newline.
TEST_F(DevServerTest, ServesTheContentFolderUnderThePackagePath) {
    EXPECT_GT(server_->Port(), 0);
    EXPECT_EQ(server_->ContentPath(), "/Thornlark_App/CHANNEL_OFFICIAL/9/Android/Assets/pkg/");
    EXPECT_EQ(server_->ContentUrl(), server_->BaseUrl() + server_->ContentPath());
    std::string body;
    EXPECT_EQ(Get(server_->ContentPath() + "DefaultPackage.version?t=123", &body), 200);
    EXPECT_EQ(body, "2024\n");
    // The file name is taken from the packer's result, so the test does not depend on how bundles
    // are named.
    EXPECT_EQ(Get(server_->ContentPath() + bundles_[0].name, &body), 200);
    EXPECT_EQ(body, "module bytes");
    EXPECT_EQ(bundles_[0].sha256, platform::ToHex(platform::Sha256("module bytes")));

    EXPECT_EQ(Get(server_->ContentPath() + "missing.bundle"), 404);
    EXPECT_EQ(Get("/DefaultPackage.version"), 404);  // outside the package path
}

TEST_F(DevServerTest, RefusesNamesThatLeaveTheContentFolder) {
    // The file really exists beside the content folder, so a 404 shows that the name was refused,
    // not that there was nothing to find.
    std::ofstream(root_.Path() / "secret.txt") << "secret";
    // The names climb out plainly, with an encoded slash, after first going down a folder, and
    // with encoded dots. Checking only the raw text for "../" would miss the encoded ones.
    for (const std::string name :
         {"../secret.txt", "..%2Fsecret.txt", "a/../../secret.txt", "%2e%2e/secret.txt"}) {
        EXPECT_EQ(Get(server_->ContentPath() + name), 404) << name;
    }
}

TEST_F(DevServerTest, FailsTheFirstRequestsOfAKind) {
    const std::string manifest = server_->ContentPath() + "DefaultPackage_2024.json";
    EXPECT_EQ(Get(manifest), 500);  // from the options
    EXPECT_EQ(Get(manifest), 200);

    // Failures are counted per kind. The version request between the two bundle failures must
    // neither fail nor use one up.
    server_->SetFailFirst(RequestKind::Bundle, 2);
    const std::string bundle = server_->ContentPath() + bundles_[0].name;
    EXPECT_EQ(Get(bundle), 500);
    EXPECT_EQ(Get(server_->ContentPath() + "DefaultPackage.version"),
              200);  // other kinds unaffected
    EXPECT_EQ(Get(bundle), 500);
    EXPECT_EQ(Get(bundle), 200);
    // Failed requests count as well: 500, 500 and 200 make 3.
    EXPECT_EQ(server_->RequestCount(RequestKind::Bundle), 3);

    server_->SetFailFirst(RequestKind::Report, 1);
    EXPECT_EQ(Post("/prod/v1/report", R"({"type":"stage_failed"})"), 500);
    EXPECT_EQ(Post("/prod/v1/report", R"({"type":"stage_failed"})"), 200);
    EXPECT_EQ(server_->Reports().size(), 1u);  // the failed one is not recorded
}

// Sends one report alone and two in a batch, which must end up as three records in order of
// arrival. The env of each record comes from the first part of the path, so dev and review tell
// the two posts apart.
TEST_F(DevServerTest, RecordsAndPrintsSingleAndBatchReports) {
    platform::Json event = {{"type", "stage_failed"},
                            {"stage", "request_package_version"},
                            {"code", "package_version_failed"},
                            {"message", "Request package version failed"}};
    platform::Json other = {
        {"type", "previous_unfinished"}, {"stage", "update_manifest"}, {"code", "unfinished"}};
    EXPECT_EQ(Post("/dev/v1/report", event.dump()), 200);
    EXPECT_EQ(Post("/review/v1/report/batch",
                   platform::Json{{"ver", 1}, {"items", {event, other}}}.dump()),
              200);

    const auto reports = server_->Reports();
    // Stops the test here if a record is missing, since the lines below index up to 2.
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].env, "dev");
    EXPECT_FALSE(reports[0].batch);
    EXPECT_EQ(reports[0].stage, "request_package_version");
    EXPECT_EQ(reports[2].env, "review");
    EXPECT_TRUE(reports[2].batch);
    EXPECT_EQ(reports[2].type, "previous_unfinished");
    EXPECT_EQ(reports[2].code, "unfinished");
    // Compares parsed JSON, so spacing and member order in the kept text do not matter.
    EXPECT_EQ(platform::Json::parse(reports[1].json), event);

    // The printed line names the env and then the members as key=value, with the message last and
    // unquoted.
    auto lines = Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "report dev: type=stage_failed stage=request_package_version "
                        "code=package_version_failed "
                        "message=Request package version failed"),
              lines.end());
}

TEST_F(DevServerTest, RefusesBadReports) {
    // A body the server cannot use gives 400, while an unknown environment in the path gives 404.
    EXPECT_EQ(Post("/dev/v1/report", "not json"), 400);
    EXPECT_EQ(Post("/dev/v1/report/batch", R"({"ver":1})"), 400);
    EXPECT_EQ(Post("/staging/v1/report", "{}"), 404);  // unknown environment
    // Nested deeper than JSON from outside may be: malformed, not a crash.
    const std::string deep = R"({"type":"stage_failed","x":)" + std::string(50000, '[') +
                             std::string(50000, ']') + "}";
    EXPECT_EQ(Post("/dev/v1/report", deep), 400);
    EXPECT_EQ(Post("/dev/v1/report/batch", R"({"items":[)" + deep + "]}"), 400);
    // No refused report may leave a record, not even in part.
    EXPECT_TRUE(server_->Reports().empty());
}

TEST(DevServerRoutes, AddedRoutesAreServed) {
    DevServerOptions options;
    options.out = [](const std::string&) {};
    DevServer server(options);
    // The route is added before Start, then served beside the built-in ones.
    server.AddRoute("GET", "/gateway/ping", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("pong", "text/plain");
    });
    server.Start();
    httplib::Client client("127.0.0.1", server.Port());
    auto res = client.Get("/gateway/ping");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "pong");
}

// The second server asks for the port the first one is listening on. The first stays alive to the
// end of the test, so the port cannot become free in between.
TEST(DevServerRoutes, ABusyPortIsReported) {
    DevServerOptions options;
    options.out = [](const std::string&) {};
    DevServer first(options);
    first.Start();
    options.port = first.Port();
    DevServer second(options);
    // The error comes from Start; constructing a server with a busy port is not expected to throw.
    EXPECT_THROW(second.Start(), std::runtime_error);
}

}  // namespace
}  // namespace devserver
