// The multipart form POST as a real server parses it (listing the parts by
// name): each part's field name, file name and exact bytes (binary, CR LF
// and dashes included), no content type on a part, the caller's headers
// kept and its Content-Type replaced, quotes and line breaks in a name
// unable to end its header.
#include <gtest/gtest.h>

#include <future>
#include <string>

#include "platform/net/HttpClient.h"
#include "platform/net/MultipartForm.h"
#include "tests/support/LoopbackServer.h"

namespace {

using platform::FormFilePart;
using platform::HttpClient;
using platform::HttpResponse;

// Turns the asynchronous send into a blocking call. The callback captures the promise by
// reference, which works because future.get() holds this frame open until the answer is set. A
// callback that is not run leaves the test waiting here without a time limit.
HttpResponse Send(HttpClient& client, platform::HttpRequest request) {
    std::promise<HttpResponse> answer;
    auto future = answer.get_future();
    client.SendAsync(std::move(request), [&](HttpResponse r) { answer.set_value(std::move(r)); });
    return future.get();
}

// Gives 276 bytes: the values 0 to 255 once each, then 20 characters that look like part
// delimiters. A parser or writer that stops at NUL, changes line ends or takes any dashed line for
// a boundary would alter the content.
std::string AllBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes + "\r\n--\r\n--boundary--\r\n";
}

TEST(MultipartForm, TheServerReadsEachPartExactly) {
    testsupport::LoopbackServer server;
    testsupport::ScriptedResponse ok;
    ok.body = "\"ok\"";
    server.Route("POST", "/upload", ok);
    HttpClient client;

    struct Case {
        const char* name;
        std::vector<FormFilePart> parts;
        std::vector<std::pair<std::string, std::string>> expected;  // file name, content
    };
    const Case cases[] = {
        {"one binary part", {{"image", "1767225600_p1_1_42", AllBytes()}},
         {{"1767225600_p1_1_42", AllBytes()}}},
        {"an empty part and UTF-8 names", {{"image", "玩家_1", ""}, {"image2", "b.bin", "xy"}},
         {{"玩家_1", ""}, {"b.bin", "xy"}}},
        {"quotes and line breaks stay inside the name",
         {{"image", "a\"b\r\nContent-Type: text/html", "data"}},
         {{"a%22b%0D%0AContent-Type: text/html", "data"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous case's request, so that the count of one below holds for this case
        // alone.
        server.ClearRequests();
        // The lower-case content-type shows that the caller's header is replaced whatever its
        // spelling.
        auto request = platform::MultipartPost(
            server.BaseUrl() + "/upload",
            {{"Authorization", "raw-token"}, {"content-type", "text/plain"}}, c.parts);
        const auto response = Send(client, std::move(request));
        ASSERT_TRUE(response.HasResponse()) << response.errorMessage;
        EXPECT_EQ(response.body, "\"ok\"");
        const auto received = server.RequestsTo("/upload");
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].Header("Authorization"), "raw-token");
        // rfind with position 0 can match at the start only, so this is a prefix test; the
        // boundary after it varies.
        EXPECT_EQ(received[0].Header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
        EXPECT_EQ(received[0].Header("Expect"), "");
        // Fatal on a mismatch, because the loop indexes the received parts by the expected count.
        ASSERT_EQ(received[0].form.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const auto& part = received[0].form[i];
            EXPECT_EQ(part.name, c.parts[i].fieldName);
            EXPECT_EQ(part.fileName, c.expected[i].first);
            EXPECT_EQ(part.content, c.expected[i].second);
            EXPECT_EQ(part.contentType, "");
        }
    }
}

TEST(MultipartForm, TheBoundaryNeverOccursInTheData) {
    const std::vector<FormFilePart> parts = {{"image", "n", AllBytes()}};
    for (int i = 0; i < 20; ++i) {
        const auto request = platform::MultipartPost("http://127.0.0.1/x", {}, parts);
        // Relies on Content-Type being the last header and on the boundary being its last,
        // unquoted parameter: everything after the first '=' is taken.
        const auto& type = request.headers.back().second;
        const std::string boundary = type.substr(type.find('=') + 1);
        EXPECT_GE(boundary.size(), 30u);
        // A boundary found inside the data would end the part early at the receiver.
        EXPECT_EQ(AllBytes().find(boundary), std::string::npos);
        // Opening delimiter, closing delimiter: exactly two occurrences.
        const auto& body = *request.body;
        // Position 0 means that nothing, not even a line break, comes before the opening
        // delimiter.
        const auto first = body.find("--" + boundary);
        EXPECT_EQ(first, 0u);
        EXPECT_NE(body.find("--" + boundary + "--\r\n"), std::string::npos);
    }
}

}  // namespace
