// The backend's real-name routes by plain HTTP: bearer check, minors and
// adults by the birth date in the id, pending fills, the verify-limits
// members, and no identity data in what the backend records or prints.
#include <gtest/gtest.h>

#include <httplib.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "devserver/DevServer.h"
#include "platform/base/Json.h"
#include "tests/support/PlayerFixture.h"

namespace devserver {
namespace {

// Starts a backend for each test and logs a guest in, so the helpers can send requests with a
// valid bearer token. Fill and Query work on that one account, and each test begins with it
// unverified.
class ComplianceRoutesTest : public ::testing::Test {
protected:
    void SetUp() override {
        DevServerOptions options;
        options.contentFolder = content_.Path();
        options.out = [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            printed_.push_back(line);
        };
        server_ = std::make_unique<DevServer>(options);
        server_->Start();
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
        token_ = Post("/v2/account/login_by_guest", {{"guest_id", "g-compliance"}}).second["access_token"];
    }
    // Returns the status with the parsed body. An answer that is not JSON makes the parse throw.
    std::pair<int, platform::Json> Post(const std::string& path, const platform::Json& body,
                                        const std::string& bearer = "") {
        httplib::Headers headers;
        // An empty bearer leaves the header out altogether, which is a different case from sending
        // a wrong token.
        if (!bearer.empty())
            headers.emplace("Authorization", "Bearer " + bearer);
        const auto res = client_->Post(path, headers, body.dump(), "application/json");
        EXPECT_TRUE(res) << path;
        // EXPECT does not stop the function, so a lost connection must return here before res is
        // dereferenced. Status 0 matches no HTTP status a test expects.
        if (!res)
            return {0, nullptr};
        return {res->status, platform::Json::parse(res->body)};
    }
    platform::Json Fill(const std::string& id) {
        const auto [status, body] =
            Post("/v1/native/fill_identity_auth", {{"id_number", id}, {"name", "张小明"}, {"app_id", "a"}}, token_);
        // A refused id also answers 200; the refusal shows in nppa_status, not in the HTTP status.
        EXPECT_EQ(status, 200) << body.dump();
        return body;
    }
    platform::Json Query() { return Post("/v1/native/query_identity_auth", {{"app_id", "a"}}, token_).second; }
    // An 18-character id of someone born `years` years ago today (+ `days`).
    static std::string IdBorn(int years, int days = 0) {
        // The day shift is applied before the years are taken off, so IdBorn(18, 1) is someone who
        // turns 18 tomorrow. The date is the UTC one.
        std::time_t when = std::time(nullptr) + days * 86400;
        std::tm utc{};
        gmtime_r(&when, &utc);
        char date[40];  // room for any int the format could take
        std::snprintf(date, sizeof date, "%04d%02d%02d", utc.tm_year + 1900 - years, utc.tm_mon + 1, utc.tm_mday);
        // Six characters, the eight of the date and four more make 18. On 1 May 2024, IdBorn(12)
        // gives 11010120120501123X.
        return std::string("110101") + date + "123X";
    }
    // In these tests nppa_status is 0 before any fill, 1 once verified, 2 while pending and 3 for
    // an id that cannot be used. A remain_time of -1 goes with adult.
    static platform::Json Result(int status, bool adult, std::int64_t remain) {
        return platform::Json{{"nppa_status", status}, {"adult", adult}, {"remain_time", remain}};
    }

    testsupport::TempDir content_;
    std::unique_ptr<DevServer> server_;
    std::unique_ptr<httplib::Client> client_;
    std::string token_;
    std::mutex mutex_;
    std::vector<std::string> printed_;  // guarded by mutex_ (server threads)
};

TEST_F(ComplianceRoutesTest, MinorsAndAdultsByTheBirthDate) {
    // The first two rows sit on either side of the 18th birthday, one day apart. The last two fail
    // for different reasons: one has the right length but letters where the date belongs, the
    // other is one character short.
    const struct Case {
        const char* name;
        std::string id;
        platform::Json answer;
    } cases[] = {
        {"exactly 18 today", IdBorn(18), Result(1, true, -1)},
        {"18 tomorrow", IdBorn(18, 1), Result(1, false, 70)},
        {"ten years old", IdBorn(10), Result(1, false, 70)},
        {"no date in the id", "110101ABCDEFGH123X", Result(3, false, 0)},
        {"17 characters", "11010120100307123", Result(3, false, 0)},
    };
    // The rows share one account, so each fill must replace the result of the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Fill(c.id), c.answer);
    }
    // Replaces the 70 seen above for minors; the fill, the query and verify_limits must then agree
    // on 3600.
    server_->SetMinorRemainTime(3600);
    EXPECT_EQ(Fill(IdBorn(12)), Result(1, false, 3600));
    EXPECT_EQ(Query(), Result(1, false, 3600));
    const auto limits = Post("/v1/native/verify_limits", platform::Json::object(), token_).second;
    EXPECT_EQ(limits["nppa_status"], 1);
    EXPECT_EQ(limits["adult"], false);
    EXPECT_EQ(limits["remain_time"], 3600);
}

TEST_F(ComplianceRoutesTest, BearerAndMembersAreChecked) {
    // Calls Post directly because Fill expects status 200.
    EXPECT_EQ(Post("/v1/native/fill_identity_auth", {{"id_number", IdBorn(30)}, {"name", "x"}}).first, 401);
    EXPECT_EQ(Post("/v1/native/query_identity_auth", platform::Json::object(), "wrong").first, 401);
    // The token is valid here, so the 400 comes from the missing name.
    EXPECT_EQ(Post("/v1/native/fill_identity_auth", {{"id_number", IdBorn(30)}}, token_).first, 400);
    EXPECT_EQ(Query(), Result(0, true, -1));  // a new account is not verified
}

TEST_F(ComplianceRoutesTest, PendingFillsForNQueries) {
    // The fill answers pending without using up a query: with 2 set, two queries are still pending
    // and the third gives the result.
    server_->SetIdentityPendingQueries(2);
    EXPECT_EQ(Fill(IdBorn(30)), Result(2, false, 0));
    EXPECT_EQ(Query(), Result(2, false, 0));
    EXPECT_EQ(Query(), Result(2, false, 0));
    EXPECT_EQ(Query(), Result(1, true, -1));
}

TEST_F(ComplianceRoutesTest, IdentityDataIsNeitherRecordedNorPrinted) {
    const std::string id = IdBorn(12);
    Fill(id);
    for (const auto& record : server_->ApiRequests()) {
        EXPECT_EQ(record.body.find(id), std::string::npos) << record.body;
        EXPECT_EQ(record.body.find("张小明"), std::string::npos) << record.body;
    }
    // Held to the end of the test, because printed_ is read directly below.
    std::lock_guard lock(mutex_);
    bool fillLine = false;
    for (const auto& line : printed_) {
        EXPECT_EQ(line.find(id), std::string::npos) << line;
        EXPECT_EQ(line.find("张小明"), std::string::npos) << line;
        // Both texts must be in the same line. Without this check the test would also pass if the
        // fill were never printed.
        fillLine |= line.find("fill_identity_auth") != std::string::npos &&
                    line.find("[not recorded, ") != std::string::npos;
    }
    EXPECT_TRUE(fillLine);
}

}  // namespace
}  // namespace devserver
