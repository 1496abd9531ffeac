/*
 * Uploads reports to /1.0/report/upload2 on a running DevServer and checks what PerfReportBackend
 * answers, keeps and prints. Start() installs the backend into the server before the server
 * starts, and the test then posts through a client on that server's port. Lines printed by the
 * server are collected under a mutex, since they can come from other threads than the test's.
 * Uploads held by the backend stay open until Release() is called, so Release() has to come before
 * the server is torn down.
 */
#include "devserver/PerfReportBackend.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/FileFaults.h"
#include "tests/support/PlayerFixture.h"

namespace devserver {
namespace {

class PerfReportBackendTest : public ::testing::Test {
protected:
    void Start(DevServerOptions options, PerfReportOptions reports = {}) {
        options.contentFolder = content_.Path();
        options.out = [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            printed_.push_back(line);
        };
        // Set here whatever the caller passed, so that reports land in the temporary folder.
        reports.folder = received_.Path() / "perf-received";
        backend_ = std::make_unique<PerfReportBackend>(reports);
        server_ = std::make_unique<DevServer>(options);
        backend_->Install(*server_);
        server_->Start();
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
        client_->set_read_timeout(5, 0);
    }
    // Release() comes first to let go of an upload that is still held, which the server could
    // otherwise be left waiting for. The backend is null if the test never got as far as Start().
    void TearDown() override {
        if (backend_)
            backend_->Release();
        client_.reset();
        server_.reset();
    }
    // The defaults make a valid upload, so a test names just what it wants to change. An empty
    // token sends no Authorization header.
    httplib::Result Post(const std::string& body, const std::string& type = "application/octet-stream",
                         const std::string& token = "tok-123") {
        httplib::Headers headers;
        if (!token.empty())
            headers.emplace("Authorization", token);
        return client_->Post("/1.0/report/upload2", headers, body, type);
    }
    std::string Printed() {
        std::lock_guard lock(mutex_);
        std::string all;
        for (const auto& l : printed_) all += l + "\n";
        return all;
    }

    testsupport::TempDir content_;
    testsupport::TempDir received_;
    std::mutex mutex_;
    std::vector<std::string> printed_;
    std::unique_ptr<PerfReportBackend> backend_;
    std::unique_ptr<DevServer> server_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(PerfReportBackendTest, KeepsEachReportAndChecksItsHeaders) {
    Start({});
    // The literal is split because "abc" are hex digits and would otherwise be read as part of the
    // escape before them. The explicit length keeps the zero bytes inside the report.
    const std::string report("\x03\x00\x00\x00" "abc\x01\x00v\x00", 12);
    auto ok = Post(report);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(ok->body, R"({"code":0})");
    struct Refused {
        const char* name;
        std::string type;
        std::string token;
        std::string body;
    };
    // One condition is broken per case, with the rest left valid.
    const Refused refused[] = {{"no token", "application/octet-stream", "", "x"},
                               {"form type", "application/x-www-form-urlencoded", "t", "x"},
                               {"empty body", "application/octet-stream", "t", ""}};
    for (const auto& r : refused) {
        auto res = Post(r.body, r.type, r.token);
        ASSERT_TRUE(res) << r.name;
        EXPECT_EQ(res->status, 400) << r.name;
    }
    const auto files = backend_->Received();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename(), "report-001.json");
    // Compared byte by byte, so a report cut at its first zero byte would be noticed.
    EXPECT_EQ(testsupport::ReadBytes(files[0]), report);
    const std::string printed = Printed();
    EXPECT_NE(printed.find("Authorization [masked, 7 characters]"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("tok-123"), std::string::npos) << printed;
}

TEST_F(PerfReportBackendTest, InjectedFailuresAnswer500AndHungUploadsWaitForRelease) {
    DevServerOptions options;
    options.failFirst[RequestKind::PerfUpload] = 1;
    PerfReportOptions reports;
    reports.hangFirst = 1;
    Start(options, reports);
    // The held upload blocks its caller, so it needs a thread and a client of its own. Its read
    // timeout is 60 seconds, as it must outlast the other two uploads.
    std::thread hung([this] {
        httplib::Client c("127.0.0.1", server_->Port());
        c.set_read_timeout(60, 0);
        auto res = c.Post("/1.0/report/upload2", httplib::Headers{{"Authorization", "t"}}, "held",
                          "application/octet-stream");
        EXPECT_TRUE(res && res->status == 503);
    });
    while (backend_->Uploads() < 1) std::this_thread::yield();
    // The loop above made sure that the held upload came first. It does not use up the failure
    // count, so this upload gets the 500 and the next one the 200.
    auto failed = Post("r");
    auto ok = Post("r");
    ASSERT_TRUE(failed && ok);
    EXPECT_EQ(failed->status, 500);
    EXPECT_EQ(ok->status, 200);
    // Release() ends the held upload with a 503, which lets the thread finish and be joined.
    backend_->Release();
    hung.join();
    // Three uploads reached the server, but just the one answered with 200 was kept.
    EXPECT_EQ(backend_->Received().size(), 1u);
    EXPECT_EQ(RequestKindFromString("perf_upload"), RequestKind::PerfUpload);
}

}  // namespace
}  // namespace devserver
