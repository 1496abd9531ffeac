// The backend's screenshot route: a gzip-compressed JPG in the form part
// "image" is kept inflated as a .jpg named after the (sanitised) file name
// and answered with the JSON string "ok"; no token, no part or a part that
// is not gzip is refused with 400; the token is printed by its length only.
#include "devserver/PerfImageBackend.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <iterator>

#include "perf/report/PerfAnalyzerGZIP.h"
#include "platform/net/HttpClient.h"
#include "platform/net/MultipartForm.h"
#include "tests/support/PlayerFixture.h"

namespace devserver {
namespace {

// Compresses with the same class the analyzer code provides, so the backend is tested against that
// gzip format and not against a stored sample.
std::string Gzip(const std::string& bytes) {
    const auto out = Quorvel::Perf::PerfAnalyzerGZIP::GZipBytes(
        {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
        static_cast<std::int32_t>(bytes.size()));
    return {out.begin(), out.end()};
}

class PerfImageBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        DevServerOptions options;
        options.contentFolder = content_.Path();
        options.keepAliveSeconds = 1;
        options.out = [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            printed_ += line + "\n";
        };
        // The images go to a subfolder of the temporary folder that the test does not create
        // itself.
        backend_ = std::make_unique<PerfImageBackend>(received_.Path() / "images");
        server_ = std::make_unique<DevServer>(options);
        // The route is added before the server starts, so it is in place when the first request
        // comes in.
        backend_->Install(*server_);
        server_->Start();
    }
    // Turns the asynchronous client into a blocking call: the callback fulfils the promise and the
    // function waits on its future. The callback refers to the local promise, so the function must
    // not return before it has run. An empty token leaves the Authorization header out altogether.
    platform::HttpResponse Upload(const std::string& token,
                                  std::vector<platform::FormFilePart> parts) {
        platform::HeaderList headers;
        if (!token.empty())
            headers.emplace_back("Authorization", token);
        std::promise<platform::HttpResponse> answer;
        auto future = answer.get_future();
        client_.SendAsync(
            platform::MultipartPost(server_->BaseUrl() + "/1.0/report/upload_image", headers, parts),
            [&](platform::HttpResponse r) { answer.set_value(std::move(r)); });
        return future.get();
    }
    std::string Printed() {
        std::lock_guard lock(mutex_);
        return printed_;
    }

    testsupport::TempDir content_;
    testsupport::TempDir received_;
    std::mutex mutex_;  // guards printed_; server threads and the test
    std::string printed_;
    // The order of declaration matters. The server is destroyed before the backend whose route it
    // calls, and both go before the mutex and the text that the print callback uses.
    std::unique_ptr<PerfImageBackend> backend_;
    std::unique_ptr<DevServer> server_;
    platform::HttpClient client_;
};

TEST_F(PerfImageBackendTest, KeepsTheInflatedPictureAndAnswersOk) {
    // The length is passed explicitly because the bytes contain a zero, at which construction from
    // a plain C string would stop.
    const std::string jpg("\xFF\xD8\xFF\xE0 picture bytes \x00\x01\xFF\xD9", 22);
    const auto ok = Upload("secret-token", {{"image", "1767225600_p/../1_1_42", Gzip(jpg)}});
    ASSERT_TRUE(ok.HasResponse());
    EXPECT_EQ(ok.statusCode, 200);
    EXPECT_EQ(ok.body, "\"ok\"");
    const auto files = backend_->Received();
    ASSERT_EQ(files.size(), 1u);
    // The file name sent contains "/../". Each slash becomes an underscore while the dots stay, so
    // "1767225600_p/../1_1_42" turns into "1767225600_p_.._1_1_42" and the file cannot leave its
    // folder.
    EXPECT_EQ(files[0].parent_path(), received_.Path() / "images");
    EXPECT_EQ(files[0].filename().string(), "shot-001-1767225600_p_.._1_1_42.jpg");
    std::ifstream in(files[0], std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), jpg);
    // "secret-token" has 12 characters. The next check makes sure that the token itself was not
    // printed anywhere.
    EXPECT_NE(Printed().find("Authorization [masked, 12 characters]"), std::string::npos) << Printed();
    EXPECT_EQ(Printed().find("secret-token"), std::string::npos);

    struct Refused {
        const char* name;
        std::string token;
        std::vector<platform::FormFilePart> parts;
    };
    // Each case breaks one condition and keeps the others valid, so a 400 can be traced to that
    // condition.
    const Refused refused[] = {
        {"no token", "", {{"image", "a", Gzip(jpg)}}},
        {"no image part", "t", {{"picture", "a", Gzip(jpg)}}},
        {"not gzip", "t", {{"image", "a", jpg}}},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        const auto res = Upload(r.token, r.parts);
        ASSERT_TRUE(res.HasResponse());
        EXPECT_EQ(res.statusCode, 400);
    }
    // Still the one file from the accepted upload: a refused request leaves nothing behind.
    EXPECT_EQ(backend_->Received().size(), 1u);
}

}  // namespace
}  // namespace devserver
